#!/usr/bin/env bash
# A player with a saved profile plays level 1 to its end: "mode1" leads to the
# story map, "play" starts level 1, Esc pauses it and the pause menu shows,
# "resume" goes on, the level runs to the end of its music and the results
# window shows, the profile on disk has moved to level 2, and "menu" returns
# to the map with level 2 unlocked. All along a scripted hand (ri-hand) plays
# the chart through X input events alone, relative motion and clicks, from the
# song start the game logs: it must catch at least 95 % of the notes, and its
# clicks on starred notes must count as clicks.
source "$(dirname "$0")/lib.sh"
begin_test "$@"
# The profile and options the first-run test proves the game writes: "Ann" at
# level 1, volume 0.25 in a window.
write_profile_ann
write_options_windowed

# Level points are drawn centred; the current level's marker is partly
# covered by its three small stars, so only its lower part is compared.
marker_at() { shows_ref "$IMG" "$GFX/story/current.png" $(($1 + 12 - 18)) $(($2 + 12 - 18)) 0.1 '36 14 0 22'; }
locked_at() { shows_ref "$IMG" "$GFX/story/locked.png" "$1" "$2" 0.1; }
point_at() { shows_ref "$IMG" "$GFX/story/point.png" "$1" "$2" 0.1 '24 10 0 14'; }
# Level play: the wooden edges of the neck (the middle is covered by notes and lights).
level_play() {
  shows_ref "$IMG" "$GFX/skins/dusk/neck.png" 100 208 0.06 '140 200 0 190' &&
    shows_ref "$IMG" "$GFX/skins/dusk/neck.png" 100 208 0.06 '140 200 462 190'
}
no_dialog() {
  ! shows_ref "$IMG" "$GFX/ui/dialog_up.png" 340 80 0.1 && LAST="no window over the level ($LAST)"
}
level_running() { level_play && no_dialog; }
pause_menu() {
  shows_ref "$IMG" "$GFX/ui/dialog_up.png" 340 80 0.1 &&
    shows_button "$IMG" "$GFX/ui/button.png" 315 206 0.1 '24 48 0 0' &&
    shows_button "$IMG" "$GFX/ui/button.png" 315 334 0.1 '24 48 0 0' &&
    shows_button "$IMG" "$GFX/ui/button.png" 315 398 0.1 '24 48 0 0'
}
results_window() {
  shows_ref "$IMG" "$GFX/ui/label_result.png" 200 64 0.08 &&
    shows_button "$IMG" "$GFX/ui/result_next.png" 665 450 0.1
}

HAND="$(dirname "$BIN")/ri-hand"
[ -x "$HAND" ] || fail "ri-hand is missing next to the game"
LOG="$OUT/play.log"
export RI_PLAY_LOG="$LOG"
rm -f "$LOG"
"$HAND" play media/songs/palm_harbour/notes.mid 1 "$LOG" > "$OUT/hand.log" 2>&1 &
HAND_PID=$!
trap 'kill "$HAND_PID" 2>/dev/null || true; cleanup_game; rm -rf "$WORK"' EXIT

start_game
focus_game
wait_screen 01_main_menu 40 "the main menu (saved profile, no name box)" main_menu
[ "$SHOT_SIZE" = "800x600" ] || fail "the saved options say windowed, the window is $SHOT_SIZE"

click_at $MENU_MODE1
wait_screen 02_story_map 15 "the story map" story_map
expect "level 1 carries the current-level marker" marker_at 274 364
expect "level 2 is locked" locked_at 305 353

click_at $MAP_PLAY
wait_screen 03_level 20 "level 1 playing" level_running
expect "not blank" not_blank
started="$(date +%s)"
sleep 2
# A catch's sparks can cover the wooden edges for a moment: look again then.
wait_screen 04_level_later 5 "level 1 goes on" level_running

focus_game
key Escape
wait_screen 05_pause_menu 10 "the pause menu" pause_menu
sleep 0.5
snap 06_still_paused
expect "the pause menu stays" pause_menu

click_at $PAUSE_RESUME
wait_screen 07_resumed 10 "level 1 playing again" level_running

# The level lasts as long as its music (about 2.5 minutes).
POLL=2 wait_screen 08_results 240 "the results window at the end of the level" results_window
note "the level ended $(($(date +%s) - started)) s after it started"
sleep 4
snap 09_results_counted
expect "the results window stays" results_window

# Level 1 is done: the profile moved to level 2 and keeps its result.
for _ in $(seq 1 20); do
  [ "$(i32_at User.dat 22)" = 2 ] && break
  sleep 0.25
done
check_profile_after_level_1 User.dat

# The hand's play, as the game judged it.
wait "$HAND_PID" || fail "the hand failed: $(cat "$OUT/hand.log")"
note "$(cat "$OUT/hand.log")"
result="$(grep '^result ' "$LOG" | tail -1)"
note "the game's result: $result"
accuracy="$(sed -n 's/.*accuracy=\([0-9]*\).*/\1/p' <<< "$result")"
expect "the hand caught at least 95 % of the notes" fcmp "${accuracy:-0} >= 95"
# A star caught without a click is worth 100, with one 100 x (3 - distance) x 1.5.
clicked="$(awk -F'points=' '/^catch kind=star/ && $2 + 0 > 100 { n++ } END { print n + 0 }' "$LOG")"
stars="$(grep -c '^catch kind=star' "$LOG" || true)"
LAST="$clicked of $stars caught stars scored more than a plain note"
expect "starred notes clicked as they arrived score as clicked" fcmp "$stars > 0 && $clicked >= $stars * 0.95"

click_at $RESULTS_MENU
wait_screen 10_story_map_after 15 "the story map after the level" story_map
expect "level 1 no longer carries the marker" point_at 274 364
expect "level 2 carries the marker" marker_at 305 353
expect "level 3 is locked" locked_at 345 327

close_game
rm -rf "$CHK"
echo "level 1 played to its results, paused and resumed on the way"
