#!/usr/bin/env bash
# The pick follows a real mouse. The game runs windowed and then full screen on
# the X server, level 1 plays, and only relative motion reaches it, sent through
# XTest the way a physical mouse sends it (ri-hand): from every line the pick
# reaches every other line, and a move of 100 units changes the line by at
# least one in the direction of the move. The pick's line is read from the play
# log (RI_PLAY_LOG) and checked on screenshots.
source "$(dirname "$0")/lib.sh"
begin_test "$@"
HAND="$(dirname "$BIN")/ri-hand"
[ -x "$HAND" ] || fail "ri-hand is missing next to the game"
write_profile_ann
LOG="$OUT/play.log"
export RI_PLAY_LOG="$LOG"

# The pick's screen x for each line (the pick rests on the line's catch point).
PICK_X=(257 331 407 478 558)

current_line() { grep '^pick line=' "$LOG" | tail -1 | sed 's/.*=//'; }
line_is() {
  local want="$1" got=""
  for _ in $(seq 1 40); do
    got="$(current_line)"
    [ "$got" = "$want" ] && return 0
    sleep 0.05
  done
  LAST="the pick is on line '${got}', expected $want"
  return 1
}
move() { "$HAND" move "$1" 0; sleep 0.15; }
# Logical units of motion for a change of pick x (the game moves the pick 1.2 per unit).
units() { awk -v d="$1" 'BEGIN { printf "%d", (d >= 0 ? d / 1.2 + 0.5 : d / 1.2 - 0.5) }'; }
to_line() { # from the left end to line $1
  move -1000
  [ "$1" -gt 0 ] && move "$(units $((PICK_X[$1] - 257)))"
  return 0
}

play_mode() {
  local mode="$1" opts="$2"
  write_hex options.dat "$opts"
  rm -f "$LOG"
  start_game
  focus_game
  wait_screen "${mode}_01_menu" 40 "the main menu" main_menu
  click_at $MENU_MODE1
  wait_screen "${mode}_02_map" 15 "the story map" story_map
  click_at $MAP_PLAY
  for _ in $(seq 1 100); do grep -q '^start ' "$LOG" 2>/dev/null && break; sleep 0.1; done
  grep -q '^start ' "$LOG" || fail "$mode: level 1 did not start"
  sleep 0.5
  focus_game

  # Every line to every other line.
  local from to
  for from in 0 1 2 3 4; do
    for to in 0 1 2 3 4; do
      [ "$from" = "$to" ] && continue
      to_line "$from"
      expect "$mode: the pick reaches line $from" line_is "$from"
      move "$(units $((PICK_X[to] - PICK_X[from])))"
      expect "$mode: from line $from the pick reaches line $to" line_is "$to"
    done
  done
  snap "${mode}_03_pick_on_line_3"  # the tour ends going from line 4 to 3

  # 100 units at a time, right across the neck and back.
  move -1000
  expect "$mode: against the left end" line_is 0
  local line=0 next
  while [ "$line" -lt 4 ]; do
    move 100
    next="$(current_line)"
    expect "$mode: 100 units right from line $line moves the pick right" fcmp "$next > $line"
    line="$next"
  done
  while [ "$line" -gt 0 ]; do
    move -100
    next="$(current_line)"
    expect "$mode: 100 units left from line $line moves the pick left" fcmp "$next < $line"
    line="$next"
  done
  snap "${mode}_04_pick_on_line_0"
  [ "$mode" = fullscreen ] && play_first_seconds "$mode"
  close_game
}

# Level 1 again from its start (through the pause menu, the main menu and the
# map), played by the hand for 25 s of song.
play_first_seconds() {
  local mode="$1"
  key Escape
  sleep 0.5
  click_at $PAUSE_EXIT
  wait_screen "${mode}_05_menu_again" 20 "the main menu after leaving the level" main_menu
  rm -f "$LOG"
  click_at $MENU_MODE1
  wait_screen "${mode}_06_map_again" 15 "the story map" story_map
  click_at $MAP_PLAY
  for _ in $(seq 1 100); do grep -q '^start ' "$LOG" 2>/dev/null && break; sleep 0.1; done
  grep -q '^start ' "$LOG" || fail "$mode: the replay did not start"
  "$HAND" play media/songs/palm_harbour/notes.mid 1 "$LOG" 1.2 25000 --style beat > "$OUT/hand_$mode.log" 2>&1 \
    || fail "the hand failed: $(cat "$OUT/hand_$mode.log")"
  sleep 1
  snap "${mode}_07_after_25s_of_play"
  local caught missed stars clicked played
  played="$(sed -n 's/^ri-hand: played \([0-9]*\) events.*/\1/p' "$OUT/hand_$mode.log")"
  caught="$(grep -c '^catch kind=\(note\|star\|fret\)' "$LOG" || true)"
  missed="$(awk -F'at_ms=' '/^miss/ && $2 + 0 <= 25000 { n++ } END { print n + 0 }' "$LOG")"
  # Stars of the first 25 s only: after it the pick rests where the hand left
  # it and may catch a star there without a click.
  stars="$(awk '/^catch kind=star/ { split($0, a, "at_ms="); if (a[2] + 0 <= 25000) n++ } END { print n + 0 }' "$LOG")"
  clicked="$(awk '/^catch kind=star/ { split($0, a, "at_ms="); split($0, p, "points=");
                 if (a[2] + 0 <= 25000 && p[2] + 0 > 100) n++ } END { print n + 0 }' "$LOG")"
  LAST="${played:-?} notes played, $caught caught, $missed missed, $stars stars of which $clicked clicked"
  expect "$mode: the hand catches the notes of the first 25 s" fcmp "${played:-0} > 0 && $caught >= ${played:-0}"
  expect "$mode: every starred note clicked exactly as it arrives scores as clicked" fcmp "$stars > 0 && $clicked == $stars"
}

play_mode windowed "00 00 80 3e 00"
play_mode fullscreen "00 00 80 3e 01"
note "the pick followed relative motion windowed and full screen"
