#!/usr/bin/env bash
# Practice from the song list with the real mouse: "Practice" on the first
# story song, its intro chosen on the strip, the speed-up ramp switched on
# with its box, "Play". A scripted hand (ri-hand) plays three passes cleanly
# by the play log's pass lines: the speed rises after each (75, 80, 85 %),
# the pass lines on the practice screen say so, the best speed is kept in
# PracticeBest.dat, and neither User.dat nor SongScores.dat changes.
#   practice_ramp.sh GAME DATA OUT GFX
source "$(dirname "$0")/lib.sh"
begin_test "$@"
write_profile_ann
write_options_windowed
printf 'practice_speed=75\npractice_ramp=0\n' > settings.ini

HAND="$(dirname "$BIN")/ri-hand"
[ -x "$HAND" ] || fail "ri-hand is missing next to the game"
user_before="$(md5sum < User.dat)"

FREE_PLAY="405 392"      # the "Free play" link on the panel, under the help text
LIST_PRACTICE="690 46"   # song list at (10, 10): "practice" 170x48 at (680 centred, 12)
STRIP_INTRO="55 150"     # practice window at (10, 10): the strip from x 40; the intro is its first 12.6 of 157 s
RAMP_BOX="51 313"        # the ramp's box, 22x22 at (30, 292)
PRACTICE_PLAY="690 544"  # "play" 170x48 at (680 centred, 510)
PRACTICE_SONG="media/songs/palm_harbour"

song_list() {
  local spread
  ! main_menu || { LAST="the main menu still shows"; return 1; }
  spread="$(region_spread "$IMG" 40 140 700 60)"
  LAST="spread of the first rows $spread"
  fcmp "$spread > 0.05"
}
# The practice screen: its strip of sections, sand and orange boxes, across the window.
practice_screen() {
  local spread
  spread="$(region_spread "$IMG" 40 130 720 56)"
  LAST="spread of the strip $spread"
  fcmp "$spread > 0.05"
}

LOG="$OUT/play.log"
export RI_PLAY_LOG="$LOG"
rm -f "$LOG"
"$HAND" practice "$PRACTICE_SONG/notes.mid" 1 "$LOG" 3 > "$OUT/hand.log" 2>&1 &
HAND_PID=$!
trap 'kill "$HAND_PID" 2>/dev/null || true; cleanup_game; rm -rf "$WORK"' EXIT

start_game
focus_game
wait_screen 01_main_menu 40 "the main menu" main_menu
click_at $FREE_PLAY
wait_screen 02_song_list 15 "the song list" song_list
click_at $LIST_PRACTICE
wait_screen 03_practice 15 "the practice screen" practice_screen
click_at $STRIP_INTRO
click_at $RAMP_BOX
snap 04_intro_ramp_on
click_at $PRACTICE_PLAY

passes=0
for _ in $(seq 1 600); do
  passes="$(grep -c '^practice_pass ' "$LOG" 2>/dev/null || true)"
  [ "${passes:-0}" -ge 3 ] && break
  game_running || fail "the game ended during practice"
  [ "${passes:-0}" -eq 1 ] && [ ! -f "$OUT/05_second_pass.png" ] && snap 05_second_pass
  sleep 0.2
done
[ "${passes:-0}" -ge 3 ] || { snap 05_no_passes; fail "three passes were not played: $(cat "$LOG" 2>/dev/null)"; }
snap 06_fourth_pass
grep '^practice_pass ' "$LOG" | head -3 > "$OUT/passes.txt"
note "the passes: $(tr '\n' ';' < "$OUT/passes.txt")"
wait "$HAND_PID" || note "the hand: $(cat "$OUT/hand.log")"

n=0
for want in "75 80" "80 85" "85 90"; do
  n=$((n + 1))
  read -r speed next <<< "$want"
  line="$(sed -n "${n}p" "$OUT/passes.txt")"
  grep -q "speed=$speed " <<< "$line" || fail "pass $n was not at $speed %: $line"
  grep -q "accuracy=100 " <<< "$line" || fail "pass $n was not clean: $line"
  grep -q "next_speed=$next$" <<< "$line" || fail "after pass $n the speed did not rise to $next %: $line"
done
# Each pass really played at its speed: the game's own pass lines.
grep '^pass ' "$LOG" | head -3 | awk '{print $5}' | tr '\n' ' ' | grep -q "rate=0.750 rate=0.800 rate=0.850" ||
  fail "the passes' rates: $(grep '^pass ' "$LOG" | head -3)"

# Back to the practice screen through the pause menu: the pass lines are there.
xdotool key Escape
sleep 1
PAUSE_PRACTISE="400 486"  # pause menu at (240, 110): "practise" 170x48 at (160 centred, 352)
click_at $PAUSE_PRACTISE
wait_screen 07_practice_after 15 "the practice screen after the passes" practice_screen

[ "$(md5sum < User.dat)" = "$user_before" ] || fail "practice changed the story's User.dat"
[ ! -e SongScores.dat ] || fail "practice wrote free play's scores: $(cat SongScores.dat)"
grep -qP '^Ann\tstory/palm_harbour\t0:intro\t85$' PracticeBest.dat ||
  fail "PracticeBest.dat lacks the intro's best speed: $(cat PracticeBest.dat 2>/dev/null)"
grep -q '^practice_ramp=1$' settings.ini || fail "the ramp's box was not kept: $(cat settings.ini)"
close_game
echo "practice looped the intro three times, each pass faster, and kept the best speed"
