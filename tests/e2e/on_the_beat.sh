#!/usr/bin/env bash
# A hand that clicks exactly on the beat, at a low and a high frame cap. Level 1
# is played for its first 25 s by ri-hand through XTest, on the game's own song
# clock: onto each note's line 60 ms before it, the button pressed at the very
# millisecond a starred note or a fret reaches the catch line. At frame_cap=30
# (the main thread waits in its pump-and-sleep loop, as behind vertical sync)
# and at 240:
#   - every starred note clicked on its arrival counts as clicked;
#   - the verdicts (which notes were caught, missed, clicked) are the same;
#   - the game stamps every press within 2 ms of the moment XTest sent it.
source "$(dirname "$0")/lib.sh"
begin_test "$@"
HAND="$(dirname "$BIN")/ri-hand"
[ -x "$HAND" ] || fail "ri-hand is missing next to the game"
write_profile_ann
write_options_windowed
LOG="$OUT/play.log"
export RI_PLAY_LOG="$LOG"
UNTIL=25000

# The verdict of each note of the first 25 s: kind, chart time, clicked or not.
# Bonuses fall on a line each level draws at random, so whether the pick
# happens to be there is no verdict of the hand's.
verdicts() {
  awk -v until="$UNTIL" '
    /^(catch|miss) / {
      split($0, a, "at_ms="); t = a[2] + 0
      if (t > until) next
      kind = $2; sub("kind=", "", kind)
      if (kind == "bonus") next
      clicked = ""
      if ($1 == "catch" && kind == "star") { split($0, p, "points="); clicked = p[2] + 0 > 100 ? " clicked" : " unclicked" }
      print $1, kind, t clicked
    }' "$1" | sort -k3,3n -k1,1
}

play_at_cap() {
  local cap="$1"
  local log="$OUT/play_$cap.log" sent="$OUT/sent_$cap.log"
  printf 'frame_cap=%s\n' "$cap" > settings.ini
  rm -f "$LOG"
  start_game
  focus_game
  wait_screen "cap${cap}_01_menu" 40 "the main menu" main_menu
  click_at $MENU_MODE1
  wait_screen "cap${cap}_02_map" 15 "the story map" story_map
  click_at $MAP_PLAY
  for _ in $(seq 1 100); do grep -q '^start ' "$LOG" 2>/dev/null && break; sleep 0.1; done
  grep -q '^start ' "$LOG" || fail "cap $cap: level 1 did not start"
  "$HAND" play media/songs/palm_harbour/notes.mid 1 "$LOG" 1.2 "$UNTIL" --style beat --sent "$sent" \
    > "$OUT/hand_$cap.log" 2>&1 || fail "the hand failed: $(cat "$OUT/hand_$cap.log")"
  sleep 1
  snap "cap${cap}_03_after_25s"
  close_game
  cp "$LOG" "$log"

  local stars clicked missed
  stars="$(awk -v u="$UNTIL" '/^catch kind=star/ { split($0, a, "at_ms="); if (a[2] + 0 <= u) n++ } END { print n + 0 }' "$log")"
  clicked="$(awk -v u="$UNTIL" '/^catch kind=star/ { split($0, a, "at_ms="); split($0, p, "points=");
             if (a[2] + 0 <= u && p[2] + 0 > 100) n++ } END { print n + 0 }' "$log")"
  missed="$(awk -v u="$UNTIL" -F'at_ms=' '/^miss/ && $2 + 0 <= u { n++ } END { print n + 0 }' "$log")"
  LAST="$stars stars caught, $clicked of them clicked, $missed notes missed"
  expect "cap $cap: every star clicked exactly on its arrival counts as clicked" fcmp "$stars >= 3 && $clicked == $stars"
  expect "cap $cap: nothing is missed" fcmp "$missed == 0"

  # Each press the hand sent against the stamp the game gave it: the X
  # server's own, so it lies between the moment XTest sent the press and the
  # moment the server had taken it (the same instant on a quiet machine), to
  # within 2 ms.
  local stamps
  stamps="$(awk '
    FNR == NR {
      if ($0 ~ /^sent kind=press/) {
        split($0, m, "monotonic_ms="); split($0, t, "taken_ms="); sent[++n] = m[2] + 0; taken[n] = t[2] + 0
      }
      next
    }
    /^input kind=button code=1 down=1/ { split($0, m, "monotonic_ms="); got[++k] = m[2] + 0 }
    END {
      if (n == 0) { print "0 99 99"; exit }
      worst = 0; wait = 0
      for (i = 1; i <= n; i++) {
        best = 1e9
        for (j = 1; j <= k; j++) {
          d = 0
          if (got[j] < sent[i]) d = sent[i] - got[j]
          if (got[j] > taken[i]) d = got[j] - taken[i]
          if (d < best) best = d
        }
        if (best > worst) worst = best
        if (taken[i] - sent[i] > wait) wait = taken[i] - sent[i]
      }
      printf "%d %.1f %.1f", n, worst, wait
    }' "$sent" "$log")"
  local presses worst wait
  read -r presses worst wait <<< "$stamps"
  LAST="$presses presses, the farthest stamped $worst ms outside its sending (the server took up to $wait ms to take one)"
  expect "cap $cap: every press is stamped within 2 ms of when XTest sent it" fcmp "$presses >= 3 && $worst <= 2"
  verdicts "$log" > "$OUT/verdicts_$cap.txt"
}

play_at_cap 30
play_at_cap 240
if ! diff -u "$OUT/verdicts_30.txt" "$OUT/verdicts_240.txt" > "$OUT/verdicts.diff"; then
  fail "the verdicts differ between 30 and 240 frames a second: $(head -20 "$OUT/verdicts.diff")"
fi
note "ok: $(wc -l < "$OUT/verdicts_30.txt") verdicts, the same at 30 and 240 frames a second"
