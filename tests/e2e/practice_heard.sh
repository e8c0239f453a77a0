#!/usr/bin/env bash
# Practice as it is heard: `--practice palm_harbour --speed 75 --from 20
# --to 40` recorded through OpenAL Soft's wave-file writer. The song's
# stretch 20..40 s must be in the recording at 0.75 of its tempo (its onset
# pattern) with its pitch within 10 cents of the song's (long-term spectrum).
# The command line's refusals come first: a song that is not there and a
# range outside the song end the program with a message and exit code 2.
#   practice_heard.sh GAME DATA OUT GFX WAVECHECK
source "$(dirname "$0")/lib.sh"
WAVECHECK="$5"
begin_test "$@"
write_profile_ann
write_options_windowed

refused() {
  local rc=0
  "$BIN" "$@" > "$OUT/refused.log" 2>&1 || rc=$?
  [ "$rc" -eq 2 ] || fail "riffislands $* ended with $rc, not 2: $(cat "$OUT/refused.log")"
  grep -q "riffislands: " "$OUT/refused.log" || fail "riffislands $* said nothing: $(cat "$OUT/refused.log")"
  note "refused: riffislands $*: $(head -1 "$OUT/refused.log")"
}
refused --practice no_such_song
refused --practice palm_harbour --from 150 --to 170
refused --practice palm_harbour --from 40 --to 20
refused --practice palm_harbour --from nowhere
refused --practice
[ ! -e User.dat.bad ] || fail "a refused command line touched the profiles"

WAV="$WORK/heard.wav"
printf '[general]\ndrivers=wave\nfrequency=44100\nchannels=stereo\nsample-type=int16\n[wave]\nfile=%s\n' "$WAV" \
  > "$WORK/alsoft.conf"
export ALSOFT_CONF="$WORK/alsoft.conf" ALSOFT_DRIVERS=wave
LOG="$OUT/play.log"
export RI_PLAY_LOG="$LOG"
rm -f "$LOG"

start_game --practice palm_harbour --speed 75 --from 20 --to 40
focus_game
for _ in $(seq 1 400); do
  grep -q '^practice_pass ' "$LOG" 2>/dev/null && break
  game_running || fail_ended "before the first pass was over"
  [ ! -f "$OUT/01_pass.png" ] && grep -q '^pass ' "$LOG" 2>/dev/null && sleep 12 && snap 01_pass
  sleep 0.2
done
grep -q '^practice_pass ' "$LOG" || fail "the first pass did not end: $(cat "$LOG")"
grep '^pass ' "$LOG" | head -1 | grep -q 'from_ms=20000 to_ms=40000 .*rate=0.750' ||
  fail "the pass is not 20..40 s at 75 %: $(grep '^pass ' "$LOG" | head -1)"
close_game
unset ALSOFT_CONF ALSOFT_DRIVERS

"$WAVECHECK" "$WAV" "$DATA/media/songs/palm_harbour" 20 40 > "$OUT/wavecheck.txt" ||
  fail "ri-wavecheck could not measure the recording"
note "heard: $(tr '\n' ' ' < "$OUT/wavecheck.txt")"
tempo="$(sed -n 's/^tempo //p' "$OUT/wavecheck.txt")"
cents="$(sed -n 's/^pitch_cents //p' "$OUT/wavecheck.txt")"
expect "the stretch is heard at 0.75 of its tempo" fcmp "$tempo >= 0.74 && $tempo <= 0.76"
expect "its pitch is within 10 cents of the song's" fcmp "$cents >= -10 && $cents <= 10"
echo "practice heard at $tempo of the tempo, pitch $cents cents from the song's"
