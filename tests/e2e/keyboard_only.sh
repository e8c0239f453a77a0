#!/usr/bin/env bash
# The whole road by the keyboard alone, as a player without a mouse takes it:
# the first start's name box (typed, Return), the main menu (Return on its big
# button, where the focus starts), the story map (Return plays the level the
# focus starts on: level 1), level 1 played with the line keys X C V N M and
# Space by a hand that sends only key presses (ri-hand keys), Esc to pause and
# Return to resume, the results window, Esc back to the map (level 2 now
# open), Esc to the main menu, Esc for the quit question and Return for "yes".
# The mouse is never touched.
source "$(dirname "$0")/lib.sh"
begin_test "$@"

name_box() {
  shows_ref "$IMG" "$GFX/ui/dialog_up.png" 340 140 0.1 &&
    shows_button "$IMG" "$GFX/ui/button.png" 315 354 0.1 '24 48 0 0'
}
marker_at() { shows_ref "$IMG" "$GFX/story/current.png" $(($1 + 12 - 18)) $(($2 + 12 - 18)) 0.1 '36 14 0 22'; }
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
    shows_button "$IMG" "$GFX/ui/button.png" 315 334 0.1 '24 48 0 0'
}
results_window() {
  shows_ref "$IMG" "$GFX/ui/label_result.png" 200 64 0.08 &&
    shows_button "$IMG" "$GFX/ui/result_next.png" 665 450 0.1
}
quit_question() {
  shows_ref "$IMG" "$GFX/ui/label_quit.png" 280 158 0.08 &&
    shows_button "$IMG" "$GFX/ui/button.png" 225 319 0.1 '24 48 0 0'
}
# The focus ring (gold, 3 pixels) around the main menu's big button: 240x66 at
# (280, 192); the ring stands 4 pixels outside it, over the grey stone of the
# frame. Gold there (red well above blue) is the ring.
focus_on_play() {
  local c
  c="$(convert "$IMG" -crop 3x1+299+189 -scale 1x1! -format '%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]' info:)"
  LAST="the pixel above the big button is $c"
  read -r r g b <<< "$c"
  [ "$r" -ge 180 ] && [ "$g" -ge 140 ] && [ "$b" -le 150 ] && [ $((r - b)) -ge 80 ]
}

HAND="$(dirname "$BIN")/ri-hand"
[ -x "$HAND" ] || fail "ri-hand is missing next to the game"
LOG="$OUT/play.log"
export RI_PLAY_LOG="$LOG"
rm -f "$LOG"
"$HAND" keys media/songs/palm_harbour/notes.mid 1 "$LOG" --sent "$OUT/sent.log" > "$OUT/hand.log" 2>&1 &
HAND_PID=$!
trap 'kill "$HAND_PID" 2>/dev/null || true; cleanup_game; rm -rf "$WORK"' EXIT

start_game
focus_game
wait_screen 01_name_box 40 "the name box of the first start" name_box
type_text Kim
key Return
for _ in $(seq 1 50); do
  [ -f User.dat ] && break
  sleep 0.1
done
[ -f User.dat ] || fail "Return in the name box made no profile"
wait_screen 02_main_menu 20 "the main menu" main_menu

# An arrow shows where the focus is (it starts on the big button) without moving it.
key Down
wait_screen 03_focus_shown 5 "the focus ring on the big button" focus_on_play
key Return
wait_screen 04_story_map 15 "the story map" story_map
expect "level 1 carries the current-level marker" marker_at 274 364

key Return
wait_screen 05_level 20 "level 1 playing" level_running
sleep 3
key Escape
wait_screen 06_pause_menu 10 "the pause menu" pause_menu
key Return
wait_screen 07_resumed 10 "level 1 playing again" level_running

POLL=2 wait_screen 08_results 240 "the results window at the end of the level" results_window

wait "$HAND_PID" || fail "the hand failed: $(cat "$OUT/hand.log")"
note "$(cat "$OUT/hand.log")"
grep -q '^pause' "$LOG" || fail "the play log shows no pause"
result="$(grep '^result ' "$LOG" | tail -1)"
note "the game's result: $result"
accuracy="$(sed -n 's/.*accuracy=\([0-9]*\).*/\1/p' <<< "$result")"
expect "the keys caught at least 90 % of the notes" fcmp "${accuracy:-0} >= 90"
# Space is the click: starred notes it was pressed for score as clicked.
clicked="$(awk -F'points=' '/^catch kind=star/ && $2 + 0 > 100 { n++ } END { print n + 0 }' "$LOG")"
stars="$(grep -c '^catch kind=star' "$LOG" || true)"
LAST="$clicked of $stars caught stars scored more than a plain note"
expect "Space clicks starred notes" fcmp "$stars > 0 && $clicked >= $stars * 0.9"
lines="$(grep -c '^pick line=' "$LOG" || true)"
LAST="$lines moves of the pick"
expect "the line keys moved the pick" fcmp "$lines > 10"

sleep 3
key Escape
wait_screen 09_story_map_after 15 "the story map after the level" story_map
expect "level 2 carries the marker" marker_at 305 353
[ "$(i32_at User.dat 22)" = 2 ] || fail "the profile is at level $(i32_at User.dat 22), expected 2"

key Escape
wait_screen 10_main_menu_again 15 "the main menu after the map" main_menu
key Escape
wait_screen 11_quit_question 10 "the quit question" quit_question
key Return
wait_exit 20
[ "$RC" -eq 0 ] || fail "exit code $RC after \"yes\""
rm -rf "$CHK"
echo "keyboard only: name, menu, map, level 1 with the keys, pause, results, map and quit"
