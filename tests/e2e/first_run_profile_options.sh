#!/usr/bin/env bash
# First start in an empty folder, driven like a player would: the two splash
# pictures and the loading screen show in that order, the name box opens over
# the main menu, typing "Ann" and Enter creates the profile (User.dat checked
# byte for byte), and the options window switches full screen off and sets the
# volume (options.dat checked byte for byte after each OK).
source "$(dirname "$0")/lib.sh"
begin_test "$@"
[ ! -e User.dat ] && [ ! -e options.dat ] || fail "the fresh folder already holds saved files"

# ------------------------------------------------ splashes and loading screen
# Small copies of the three full-screen pictures; the screen is compared with
# them at the same small size, which is quick enough to catch the loading
# screen, and blind to the scaling of the full-screen picture.
mkdir -p "$CHK"
for p in orv/splash_team orv/splash_game init/loading_back; do
  convert "$GFX/$p.png" -resize '200x150!' "$CHK/ref_$(basename "$p").png"
done
# One quick look: the window, shrunk, against the three small pictures.
# Sets TEAM, GAME and LOAD to the differences (0 same .. 1).
probe() {
  if command -v xwd > /dev/null; then
    xwd -id "$WIN" -silent -out "$CHK/probe.xwd" 2>/dev/null || return 1
    PROBE="xwd:$CHK/probe.xwd"
  else
    import -window "$WIN" "$CHK/probe.png" 2>/dev/null || return 1
    PROBE="$CHK/probe.png"
  fi
  read -r TEAM GAME LOAD < <(convert "$PROBE" -resize '200x150!' -alpha off -write mpr:probe +delete \
    \( mpr:probe "$CHK/ref_splash_team.png" -compose difference -composite -evaluate pow 2 \) \
    \( mpr:probe "$CHK/ref_splash_game.png" -compose difference -composite -evaluate pow 2 \) \
    \( mpr:probe "$CHK/ref_loading_back.png" -compose difference -composite -evaluate pow 2 \) \
    -format "%[fx:sqrt(mean)] " info:; echo) || return 1
}
keep_probe() {
  convert "$PROBE" "$OUT/$1.png"
  convert "$OUT/$1.png" -resize '800x600!' "$CHK/$1.png"
  IMG="$CHK/$1.png"
}

# The loading screen lasts well under a second on an idle machine, less than
# one look takes; from the second splash on the game is therefore run in short
# slices and held (SIGSTOP) while the screen is looked at. Every picture seen
# is one the game really presented; only the wall-clock pace changes.
step_game() {
  kill -CONT "$PID"
  sleep 0.05
  kill -STOP "$PID"
}

# The turning stone shows one of its 12 frames at (360, 225).
for f in $(seq 0 11); do
  convert "$GFX/init/loading_stone.png" -crop "80x80+$((f * 80))+0" +repage "$CHK/stone_$f.png"
done
stone_shown() {
  local best=1 d f
  for f in $(seq 0 11); do
    d="$(ref_diff "$IMG" "$CHK/stone_$f.png" 360 225)"
    fcmp "$d < $best" && best="$d"
  done
  LAST="${LAST:+$LAST; }loading stone: best frame differs by $best"
  fcmp "$best <= 0.1"
}
# The loading bar at (190, 480): every pixel is the empty or the full bar
# picture (the full one is clipped to the part loaded, whatever that is when
# the screenshot is taken).
bar_shown() {
  local tmp="$CHK/bar" d
  mkdir -p "$tmp"
  convert "$IMG" -crop 420x30+190+480 +repage "$tmp/screen.png"
  convert "$tmp/screen.png" "$GFX/init/loading_empty.png" -compose over -composite "$tmp/empty.png"
  convert "$tmp/screen.png" "$GFX/init/loading_full.png" -compose over -composite "$tmp/full.png"
  convert "$tmp/screen.png" "$tmp/empty.png" -compose difference -composite "$tmp/d_empty.png"
  convert "$tmp/screen.png" "$tmp/full.png" -compose difference -composite "$tmp/d_full.png"
  d="$(convert "$tmp/d_empty.png" "$tmp/d_full.png" -compose darken -composite -colorspace Gray -format "%[fx:mean]" info:)"
  LAST="${LAST:+$LAST; }loading bar: mean difference to the nearer bar picture $d"
  fcmp "$d <= 0.04"
}
# The loading screen: its picture above the stone, the stone and the bar.
loading_ok() {
  shows_ref "$IMG" "$GFX/init/loading_back.png" 0 0 0.06 '800 220 0 0' && stone_shown && bar_shown
}

start_game
sleep 0.3
window_geometry
note "window ${WW}x${WH} at $WX,$WY"
[ -f options.dat ] || fail "options.dat was not created at start-up"
# No options yet: volume 0.5, full screen.
expect_file_hex options.dat "00 00 00 3f 01"
[ "$(xdotool getdisplaygeometry | tr ' ' x)" = "${WW}x${WH}" ] ||
  fail "the first start is not full screen: window ${WW}x${WH}"

stage=0
loading_seen=0
start="$(date +%s)"
while [ "$stage" -lt 3 ]; do
  game_running || fail "the game ended during start-up"
  [ $(($(date +%s) - start)) -lt 60 ] || fail "start-up screens: stuck at stage $stage"
  [ "$stage" -lt 2 ] || step_game
  probe || continue
  team="$TEAM" game="$GAME" load="$LOAD"
  case "$stage" in
    0)
      if fcmp "$team < 0.06"; then
        keep_probe 01_splash_team
        note "ok: first splash (the team) shown, difference $team"
        stage=1
      elif fcmp "$game < 0.06 || $load < 0.12"; then
        keep_probe 01_splash_team
        fail "the team splash was not shown first"
      fi
      ;;
    1)
      if fcmp "$game < 0.06"; then
        keep_probe 02_splash_game
        note "ok: second splash (the game) shown, difference $game"
        stage=2
        stage2="$(date +%s)"
      elif fcmp "$load < 0.12"; then
        keep_probe 02_splash_game
        fail "the game splash was not shown before the loading screen"
      fi
      ;;
    2)
      if fcmp "$load < 0.12"; then
        loading_seen=$((loading_seen + 1))
        keep_probe 03_loading
        if loading_ok; then
          note "ok: loading screen ($LAST)"
          stage=3
        fi
      elif [ "$loading_seen" -gt 0 ]; then
        fail "the loading screen did not show the loading picture, the stone and the bar: $LAST"
      elif [ $(($(date +%s) - stage2)) -gt 40 ]; then
        keep_probe 03_loading
        fail "no loading screen after the splashes"
      fi
      ;;
  esac
done
kill -CONT "$PID"
rm -f "$CHK/probe.xwd" "$CHK/probe.png"

# ------------------------------------------------------------ name box
name_box() {
  shows_ref "$IMG" "$GFX/ui/dialog_up.png" 340 140 0.1 &&
    shows_button "$IMG" "$GFX/ui/button.png" 315 354 0.1 '24 48 0 0'
}
wait_screen 04_name_box 30 "the name box over the main menu" name_box
[ ! -e User.dat ] || fail "User.dat exists before a name was entered"
focus_game
type_text Ann
snap 05_name_typed
# The typed name shows in the middle of the box: that strip now has text in it.
before="$(region_spread "$CHK/04_name_box.png" 300 285 200 30)"
after="$(region_spread "$IMG" 300 285 200 30)"
LAST="spread of the name strip $before before typing, $after after"
expect "the name box shows the typed name" fcmp "$after > $before + 0.03"
key Return
for _ in $(seq 1 50); do
  [ -f User.dat ] && break
  sleep 0.1
done
# One profile "Ann", current, at level 1, no prizes, one score and one star count.
expect_file_hex User.dat "$ANN_USER_DAT"

wait_screen 06_main_menu 20 "the main menu with its logo and buttons" main_menu
expect "not blank" not_blank

# ------------------------------------------------------------ options: full screen off
options_window() {
  shows_ref "$IMG" "$GFX/ui/label_options.png" 250 36 0.1 &&
    shows_button "$IMG" "$GFX/ui/button.png" 185 510 0.1 '24 48 0 0'
}
click_at $MENU_OPTIONS
wait_screen 07_options 10 "the options window" options_window
expect "full screen is ticked" shows_ref "$IMG" "$GFX/ui/checkbox_on.png" 440 100 0.1
# The slider's marker stands at 0.5 of the 260-pixel track that starts at x 76.
expect "the volume slider shows 0.5" shows_ref "$IMG" "$GFX/ui/scroll_marker.png" 190 118 0.1
click_at $OPTIONS_FULL
snap 08_options_unticked
expect "full screen is no longer ticked" shows_ref "$IMG" "$GFX/ui/checkbox_off.png" 440 100 0.1
click_at $OPTIONS_OK
for _ in $(seq 1 50); do
  window_geometry
  [ "${WW}x${WH}" = "800x600" ] && break
  sleep 0.1
done
[ "${WW}x${WH}" = "800x600" ] || fail "after OK the game is not an 800x600 window but ${WW}x${WH}"
note "ok: the game switched to an 800x600 window"
# Volume 0.5 kept, windowed.
expect_file_hex options.dat "00 00 00 3f 00"
focus_game
wait_screen 09_main_menu_windowed 10 "the main menu in the window" main_menu
[ "$SHOT_SIZE" = "800x600" ] || fail "the screenshot is $SHOT_SIZE"

# ------------------------------------------------------------ options: volume
click_at $MENU_OPTIONS
wait_screen 10_options_windowed 10 "the options window again" options_window
expect "full screen is not ticked" shows_ref "$IMG" "$GFX/ui/checkbox_off.png" 440 100 0.1
# Drag the marker to x 133: the slider reads (133 - 76 + 8) / 260 = 0.25
# (the track starts half a marker left of 76 and the value is taken a
# quarter marker to the left of the pointer).
drag 206 134 133 134
snap 11_volume_set
expect "the marker stands at a quarter of the track" shows_ref "$IMG" "$GFX/ui/scroll_marker.png" 125 118 0.1
click_at $OPTIONS_OK
sleep 0.5
# Volume 0.25 (0x3e800000), windowed.
expect_file_hex options.dat "00 00 80 3e 00"
snap 12_options_closed
expect "back to the main menu" main_menu
# ------------------------------------------------------------ options: the timing page
timing_window() {
  shows_button "$IMG" "$GFX/ui/button.png" 125 426 0.1 '24 48 0 0' &&
    shows_button "$IMG" "$GFX/ui/button.png" 505 426 0.1 '24 48 0 0' &&
    ! shows_ref "$IMG" "$GFX/ui/label_options.png" 250 36 0.1
}
click_at $MENU_OPTIONS
wait_screen 13_options_again 10 "the options window" options_window
click_at $OPTIONS_TIMING
wait_screen 14_timing 10 "the timing page over the options" timing_window
key Escape
wait_screen 15_options_after_timing 10 "the options window after the timing page" options_window
key Escape
[ ! -e settings.ini ] || fail "closing the timing page without OK wrote settings.ini"

# The profile was not touched by the options.
expect_file_hex User.dat "$ANN_USER_DAT"

close_game
rm -rf "$CHK"
echo "first run: splashes, loading, name box, profile and options checked"
