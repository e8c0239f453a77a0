#!/usr/bin/env bash
# Level 1 through a real sound server: a private PulseAudio with a null sink,
# OpenAL Soft playing into it as it does on a desktop. The level's guitar track
# is a sharp click on each note (its backing silent), so what is heard can be
# set against what is seen. ri-hand plays on the game's clock, clicking on the
# beat.
#   - Heard against seen: the sink's monitor is recorded (ri-listen) for the
#     first 24 s; each note's click, on the monotonic clock, against the moment
#     the game showed that note on the catch line: median within 5 ms, p99
#     within 12 ms (over the notes not shown by a frame that the machine held
#     back, at most half of them).
#   - A device lost: 26 s into the song the sink is unloaded (a headset pulled
#     out). The level pauses with the message, its clock stops, nothing counts
#     as missed and nothing completes; the sink is loaded again, the game finds
#     it, the player resumes and plays on where they were.
source "$(dirname "$0")/lib.sh"
begin_test "$@"
HAND="$(dirname "$BIN")/ri-hand"
LISTEN="$(dirname "$BIN")/ri-listen"
[ -x "$HAND" ] && [ -x "$LISTEN" ] || fail "ri-hand or ri-listen is missing next to the game"
start_pulse
export ALSOFT_DRIVERS=pulse
write_profile_ann
write_options_windowed
LOG="$OUT/play.log"
export RI_PLAY_LOG="$LOG"

# Level 1's song with a click on every note, in place of its music.
SONG=media/songs/palm_harbour  # a folder of links to the pack's files (make_workdir)
rm -f "$SONG/guitar.ogg" "$SONG/song.ogg"
"$LISTEN" clicktrack "$DATA/$SONG/notes.mid" 1 "$DATA/$SONG/song.ogg" "$SONG" || fail "no click track"

song_ms() { grep '^clock ' "$LOG" 2>/dev/null | tail -1 | sed 's/.*song_ms=\([0-9.-]*\).*/\1/'; }
wait_song() { # until the song clock passes $1 ms (or fail after $2 s)
  for _ in $(seq 1 $(($2 * 10))); do
    local s; s="$(song_ms)"
    [ -n "$s" ] && fcmp "$s >= $1" && return 0
    sleep 0.1
  done
  fail "the song clock never reached $1 ms (it is at $(song_ms))"
}

start_game
focus_game
wait_screen 01_menu 40 "the main menu" main_menu
grep -q "playing silently" "$OUT/game.log" && fail "the game found no sound device: $(cat "$OUT/game.log")"
click_at $MENU_MODE1
wait_screen 02_map 15 "the story map" story_map
click_at $MAP_PLAY
for _ in $(seq 1 100); do grep -q '^start ' "$LOG" 2>/dev/null && break; sleep 0.1; done
grep -q '^start ' "$LOG" || fail "level 1 did not start"
"$LISTEN" record game.monitor 24 "$OUT/heard" > "$OUT/listen.log" 2>&1 &
LISTEN_PID=$!
"$HAND" play "$SONG/notes.mid" 1 "$LOG" 1.2 38000 --style beat > "$OUT/hand.log" 2>&1 &
HAND_PID=$!

# The device goes away 26 s in.
wait_song 26000 50
wait "$LISTEN_PID" || fail "the recording failed: $(cat "$OUT/listen.log")"
pactl unload-module module-null-sink
lost_at="$(song_ms)"
note "sink unloaded at song time $lost_at ms"
for _ in $(seq 1 50); do grep -q '^sound lost' "$LOG" && break; sleep 0.1; done
grep -q '^sound lost' "$LOG" || fail "the game did not notice the device going away"
sleep 1
snap 03_paused_without_sound
expect "the level pauses when the device goes" bash -c "tail -n 200 '$LOG' | grep -q '^pause'"
clock_then="$(song_ms)"
sleep 2
expect "the song clock stands still without a device" fcmp "$(song_ms) == $clock_then"
game_running || fail_ended "while the device was away"
grep -q '^result ' "$LOG" && fail "the level completed while the device was away"
pactl load-module module-null-sink sink_name=game rate=48000 > /dev/null
for _ in $(seq 1 50); do grep -q 'output device is back' "$OUT/game.log" && break; sleep 0.1; done
grep -q 'output device is back' "$OUT/game.log" || fail "the game did not find the device again: $(tail -5 "$OUT/game.log")"
snap 04_sound_back
click_at 400 170  # "resume" of the pause menu made taller for the message: 320x500 at (240, 50)
wait_song 38000 30
wait "$HAND_PID" || fail "the hand failed: $(cat "$OUT/hand.log")"
snap 05_playing_again

# What was heard against what was seen, before the device went.
result="$("$LISTEN" sync "$OUT/heard" "$LOG" "$SONG/clicks.txt")"
note "$result"
read -r notes median p99 held <<< "$(sed 's/.*notes=\([0-9]*\).*median=\([-0-9.]*\).*p99=\([0-9.]*\).*held_back=\([0-9]*\).*/\1 \2 \3 \4/' <<< "$result")"
LAST="$result"
expect "enough notes heard and seen" fcmp "$notes >= 10"
# A frame the busy bench held back (presented more than 8 ms after its turn)
# says nothing of the game's timing; on two cores shared with the sound
# server, the recorder and the software renderer that is up to a third of
# the notes. At least half must be judged.
expect "no more than half the notes fell on a frame the machine held back" fcmp "$held * 2 <= $notes + $held"
expect "each note is heard as it is seen on the catch line: median within 5 ms" fcmp "$median <= 5 && $median >= -5"
expect "and 99 in 100 within 12 ms" fcmp "$p99 <= 12"

# Nothing lost: every note of the 38 s played was caught, none missed.
played="$(sed -n 's/^ri-hand: played \([0-9]*\) events.*/\1/p' "$OUT/hand.log")"
caught="$(awk -F'at_ms=' '/^catch kind=(note|star|fret)/ && $2 + 0 <= 38000 { n++ } END { print n + 0 }' "$LOG")"
missed="$(awk -F'at_ms=' '/^miss/ && $2 + 0 <= 38000 { n++ } END { print n + 0 }' "$LOG")"
LAST="$played played, $caught caught, $missed missed"
expect "every note before and after the lost device is caught" fcmp "${played:-0} > 0 && $caught >= ${played:-0} && $missed == 0"
close_game
