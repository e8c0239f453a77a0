#!/usr/bin/env bash
# A song folder imported with ri-import into the songs folder shows in the
# song list ("Free play" on the main menu); Enter plays it at the first
# difficulty, a scripted hand (ri-hand) plays its chart through X input events
# to the results window, and its best score is in SongScores.dat, which the
# story's User.dat never sees. After a restart the score is still there and
# the list opens again.
#   free_play_song.sh GAME DATA OUT GFX MAKE_SONG_FIXTURES
source "$(dirname "$0")/lib.sh"
FIXTURES_TOOL="$5"
begin_test "$@"
write_profile_ann
write_options_windowed

IMPORT="$(dirname "$BIN")/ri-import"
HAND="$(dirname "$BIN")/ri-hand"
[ -x "$IMPORT" ] || fail "ri-import is missing next to the game"
[ -x "$HAND" ] || fail "ri-hand is missing next to the game"
"$FIXTURES_TOOL" "$WORK/fixtures" || fail "cannot make the song fixtures"
"$IMPORT" "$WORK/fixtures/five_lane_mid" songs --name "Fixture Song" > "$OUT/import.log" 2>&1 ||
  fail "ri-import failed: $(cat "$OUT/import.log")"
user_before="$(md5sum < User.dat)"
cp User.dat "$OUT/User.dat.before"

FREE_PLAY="405 392"  # the "Free play" link on the panel, under the help text
LIST_EASY="300 544"  # song list at (10, 10): "easy" 170x48 at (290 centred, 510)
# The song list: its title and the rows drawn on the dialog.
song_list() {
  local spread
  ! main_menu || { LAST="the main menu still shows"; return 1; }
  spread="$(region_spread "$IMG" 40 140 700 60)"
  LAST="spread of the first rows $spread"
  fcmp "$spread > 0.05"
}

LOG="$OUT/play.log"
export RI_PLAY_LOG="$LOG"
rm -f "$LOG"
"$HAND" play "songs/Fixture Song/notes.mid" 1 "$LOG" > "$OUT/hand.log" 2>&1 &
HAND_PID=$!
trap 'kill "$HAND_PID" 2>/dev/null || true; cleanup_game; rm -rf "$WORK"' EXIT

start_game
focus_game
wait_screen 01_main_menu 40 "the main menu" main_menu
click_at $FREE_PLAY
wait_screen 02_song_list 15 "the song list" song_list

# The imported song sorts first by title and is selected: "Easy" plays it.
click_at $LIST_EASY
sleep 3
snap 03_playing
for _ in $(seq 1 150); do
  grep -q '^result ' "$LOG" 2>/dev/null && break
  game_running || fail "the game ended during the song"
  sleep 0.2
done
result="$(grep '^result ' "$LOG" | tail -1 || true)"
[ -n "$result" ] || { snap 04_no_result; fail "no result in the play log"; }
note "the game's result: $result"
sleep 1
snap 04_results
points="$(sed -n 's/.*points=\([0-9]*\).*/\1/p' <<< "$result")"
expect "the hand scored" fcmp "${points:-0} > 0"
wait "$HAND_PID" || note "the hand: $(cat "$OUT/hand.log")"

for _ in $(seq 1 20); do
  [ -f SongScores.dat ] && break
  sleep 0.25
done
line="$(printf 'Ann\town/Fixture Song\t1\t%s\t' "$points")"
grep -q "^$line" SongScores.dat || fail "SongScores.dat lacks '$line': $(cat SongScores.dat 2>/dev/null)"
[ "$(md5sum < User.dat)" = "$user_before" ] || { cp User.dat "$OUT/User.dat.after"; fail "free play changed the story's User.dat"; }

click_at $RESULTS_MENU
wait_screen 05_song_list_after 15 "the song list after the song" song_list
close_game

# After a restart the result is still there and the list opens with it.
start_game
focus_game
wait_screen 06_main_menu_again 40 "the main menu after a restart" main_menu
click_at $FREE_PLAY
wait_screen 07_song_list_again 15 "the song list after a restart" song_list
grep -q "^$line" SongScores.dat || fail "SongScores.dat lost the result"
close_game
rm -rf "$CHK"
echo "an imported song listed, played to its results and its best score kept"
