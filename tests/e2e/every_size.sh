#!/usr/bin/env bash
# The game on screens of the sizes players own, each an X server of its own:
# 1280x720 (16:9), 1280x1024 (5:4) and 2560x1440. On each, full screen covers
# the whole screen with the picture centred, the bars beside it (or above and
# below it) carry the scene on instead of staying black, and the real pointer
# clicks through the menus where the buttons are drawn. F11 leaves full screen
# and comes back, and options.dat follows each switch. At 1280x720 the window
# is resized by hand, clicks still land, and settings.ini keeps its size. At
# 2560x1440 level 1 is played with the real mouse path (relative motion
# through XTest, ri-hand) for 25 s of song: the pick follows and catches.
#
# every_size.sh <game> <data folder> <output folder> <pack pictures>
# Screenshots of every step go to <output folder>/<size>/.
source "$(dirname "$0")/lib.sh"

if [ "${5:-}" != "--on" ]; then
  need_display
  command -v xvfb-run >/dev/null || fail "xvfb-run is missing"
  rm -rf "$3"
  mkdir -p "$3"
  for size in 1280x720 1280x1024 2560x1440; do
    echo "== $size"
    xvfb-run -a -s "-screen 0 ${size}x24" bash "$0" "$1" "$2" "$3/$size" "$4" --on "$size" ||
      { echo "FAIL: on the $size screen" >&2; exit 1; }
  done
  echo "sharp, whole and clickable at every size"
  exit 0
fi

SIZE="$6"
begin_test "$1" "$2" "$3" "$4"
HAND="$(dirname "$BIN")/ri-hand"
[ -x "$HAND" ] || fail "ri-hand is missing next to the game"
write_profile_ann
write_hex options.dat "00 00 80 3e 01"  # volume 0.25, full screen
LOG="$OUT/play.log"
export RI_PLAY_LOG="$LOG"

# Brightness of the bars: the strip of the screenshot beside the picture on a
# wide screen, above it on a tall one.
bar_mean() {
  local shot="$OUT/$1.png" w h
  IFS=x read -r w h <<<"$(size_of "$shot")"
  awk -v w="$w" -v h="$h" 'BEGIN { s = w / 800; if (h / 600 < s) s = h / 600
      bx = int((w - 800 * s) / 2); by = int((h - 600 * s) / 2)
      if (bx >= 8) printf "%dx%d+0+0\n", bx, h; else if (by >= 8) printf "%dx%d+0+0\n", w, by; else print "" }' |
    { read -r crop; [ -z "$crop" ] && echo none && return
      convert "$shot" -crop "$crop" +repage -colorspace Gray -format "%[fx:mean] %[fx:standard_deviation]" info:; }
}

full_screen_menu() {
  local name="$1"
  wait_screen "$name" 90 "the main menu" main_menu
  [ "$SHOT_SIZE" = "$SIZE" ] || fail "full screen, the window is $SHOT_SIZE on a $SIZE screen"
  local bars
  bars="$(bar_mean "$name")"
  LAST="bars: mean and spread $bars"
  # The sky, sea and sand run on into the bars, shaded: neither black nor flat.
  [ "$bars" = none ] || expect "the bars beside the picture show the scene" fcmp "${bars% *} > 0.04 && ${bars#* } > 0.01"
}

start_game
focus_game
full_screen_menu 01_menu

# Through the menus by the real pointer: the map and back, the options and back.
click_at $MENU_MODE1
wait_screen 02_map 15 "the story map" story_map
click_at $MAP_BACK
wait_screen 03_menu_again 15 "the main menu again" main_menu
click_at $MENU_OPTIONS
sleep 1
snap 04_options
click_at $OPTIONS_OK
wait_screen 05_menu_after_options 15 "the main menu after the options" main_menu

# F11 leaves full screen for the window and comes back; options.dat follows.
focus_game
key F11
for _ in $(seq 1 40); do
  [ "$(od -An -tx1 -j 4 -N 1 options.dat | tr -d ' ')" = 00 ] && break
  sleep 0.1
done
expect_file_hex options.dat "00 00 80 3e 00"
wait_screen 06_windowed 15 "the main menu in the window" main_menu
[ "$SHOT_SIZE" = 800x600 ] || fail "after F11 the window is $SHOT_SIZE, expected the 800x600 window"

if [ "$SIZE" = 1280x720 ]; then
  # The window resized by its edges (as a window manager does it): the picture
  # keeps its shape in the new size, the pointer still lands on the buttons,
  # and the size is kept in settings.ini once the window stands still.
  xdotool windowsize "$WIN" 1000 500
  sleep 1.5
  wait_screen 07_resized 15 "the main menu in the resized window" main_menu
  [ "$SHOT_SIZE" = 1000x500 ] || fail "the resized window is $SHOT_SIZE, expected 1000x500"
  click_at $MENU_MODE1
  wait_screen 08_map_resized 15 "the story map in the resized window" story_map
  click_at $MAP_BACK
  wait_screen 09_menu_resized 15 "the main menu in the resized window" main_menu
  for _ in $(seq 1 30); do grep -q '^window_size=1000x500$' settings.ini 2>/dev/null && break; sleep 0.1; done
  grep -q '^window_size=1000x500$' settings.ini || fail "settings.ini does not keep the window's size: $(cat settings.ini 2>/dev/null)"
  note "ok: settings.ini keeps window_size=1000x500"
fi

focus_game
key F11
wait_screen 10_full_again 15 "the main menu full screen again" main_menu
[ "$SHOT_SIZE" = "$SIZE" ] || fail "after F11 again the window is $SHOT_SIZE on a $SIZE screen"
expect_file_hex options.dat "00 00 80 3e 01"

if [ "$SIZE" = 2560x1440 ]; then
  rm -f "$LOG"
  click_at $MENU_MODE1
  wait_screen 11_map 15 "the story map" story_map
  click_at $MAP_PLAY
  for _ in $(seq 1 100); do grep -q '^start ' "$LOG" 2>/dev/null && break; sleep 0.1; done
  grep -q '^start ' "$LOG" || fail "level 1 did not start"
  "$HAND" play media/songs/palm_harbour/notes.mid 1 "$LOG" 1.2 25000 >"$OUT/hand.log" 2>&1 ||
    fail "the hand failed: $(cat "$OUT/hand.log")"
  snap 12_level_after_25s
  played="$(sed -n 's/^ri-hand: played \([0-9]*\) events.*/\1/p' "$OUT/hand.log")"
  caught="$(grep -c '^catch kind=\(note\|star\|fret\)' "$LOG" || true)"
  lines="$(grep -c '^pick line=' "$LOG" || true)"
  LAST="${played:-?} notes played, $caught caught, the pick moved $lines times"
  # Software OpenGL draws a 2560x1440 level at a dozen frames a second or
  # less on a busy machine, and the pick reaches a line a frame or two after
  # the hand moved: some notes go by first. What is proven here is that the
  # motion reaches the pick at this size and catches (a pick that did not
  # follow catches next to nothing); the real-mouse test holds every catch.
  expect "the pick follows the hand at 2560x1440 and catches" fcmp "${played:-0} > 0 && $lines >= 5 && 2 * $caught >= ${played:-0}"
fi
close_game
rm -rf "$CHK"
note "the game was whole and clickable on the $SIZE screen"
