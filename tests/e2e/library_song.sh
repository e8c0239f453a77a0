#!/usr/bin/env bash
# The player's song library, played in place. A library of thousands of song
# folders, among them one as players' downloads are (Opus stems, an Expert
# part only whose first note comes early, Windows-made names), is set in the
# song list's "Folders" line; the scan shows its progress bar; typing finds
# the song, "Easy" plays it where it is (nothing imported) and a scripted
# hand (ri-hand) plays its chart to the results. OpenAL Soft's wave-file
# writer records what the game played: the bass and drum stems are heard
# together through the song.
#   library_song.sh GAME DATA OUT GFX MAKE_SONG_FIXTURES
source "$(dirname "$0")/lib.sh"
FIXTURES_TOOL="$5"
begin_test "$@"
write_profile_ann
write_options_windowed

TOOLS="$(dirname "$BIN")"
for t in ri-import ri-hand ri-tones; do
  [ -x "$TOOLS/$t" ] || fail "$t is missing next to the game"
done
LIBRARY_SONGS=5000
"$FIXTURES_TOOL" "$WORK/fixtures" "$LIBRARY_SONGS" || fail "cannot make the song fixtures"
LIB="$WORK/My Songs"
mv "$WORK/fixtures/library" "$LIB"
mkdir -p "$LIB/The Testers"
cp -r "$WORK/fixtures/player_opus_stems" "$LIB/The Testers/Stems - Opus"
# The chart the hand reads: the same folder converted by ri-import, elsewhere
# (the game itself converts it in memory).
"$TOOLS/ri-import" "$WORK/fixtures/player_opus_stems" "$WORK/converted" --name chart > "$OUT/import.log" 2>&1 ||
  fail "ri-import failed: $(cat "$OUT/import.log")"

# Everything the game plays goes to a wave file, in real time.
HEARD="$WORK/heard.wav"
cat > "$WORK/alsoft.conf" << EOF
[general]
drivers=wave
frequency=44100
channels=stereo
sample-type=int16
[wave]
file=$HEARD
EOF
export ALSOFT_CONF="$WORK/alsoft.conf"

FREE_PLAY="405 392"  # the "Free play" link on the main menu's panel
LIST_FOLDERS="300 113"  # song list at (10, 10): "Folders" 170x46 at (290 centred, 80)
LIST_EASY="300 544"
song_list() {
  local spread
  ! main_menu || { LAST="the main menu still shows"; return 1; }
  spread="$(region_spread "$IMG" 40 140 700 60)"
  LAST="spread of the first rows $spread"
  fcmp "$spread > 0.05"
}
# The scan's bar under the list: part of it orange (its text is drawn over it).
scan_bar() {
  local orange
  orange="$(convert "$IMG" -crop 300x14+42+502 +repage -fx "(r > 0.7 && g > 0.45 && g < 0.8 && b < 0.35) ? 1 : 0" \
    -format "%[fx:mean]" info:)"
  LAST="orange in the bar's first 300 pixels: $orange"
  fcmp "$orange > 0.05"
}
no_scan_bar() { ! scan_bar; }

LOG="$OUT/play.log"
export RI_PLAY_LOG="$LOG"
rm -f "$LOG"
"$TOOLS/ri-hand" play "$WORK/converted/chart/notes.mid" 1 "$LOG" > "$OUT/hand.log" 2>&1 &
HAND_PID=$!
trap 'kill "$HAND_PID" 2>/dev/null || true; cleanup_game; rm -rf "$WORK"' EXIT

start_game
focus_game
wait_screen 01_main_menu 40 "the main menu" main_menu
click_at $FREE_PLAY
wait_screen 02_song_list 15 "the song list" song_list

# The library folder, typed into the "Folders" line (it starts with what
# settings.ini says: nothing here).
click_at $LIST_FOLDERS
type_text "$LIB"
snap 03_folders_typed
# The walk over 5000 folders takes well under a second on a quiet machine:
# the window is read as fast as xwd goes from before Enter until a while
# after, and the frames are looked at afterwards.
mkdir -p "$CHK/burst"
( end=$(($(date +%s%N) + 3000000000)); i=0
  while [ "$(date +%s%N)" -lt "$end" ]; do
    xwd -id "$WIN" -silent -out "$CHK/burst/$(printf %04d $i).xwd" 2>/dev/null || true
    i=$((i + 1))
  done ) &
BURST=$!
sleep 0.1
xdotool key Return
wait "$BURST"
seen=""
for f in "$CHK"/burst/*.xwd; do
  convert "xwd:$f" -resize '800x600!' "$CHK/burst/frame.png" 2> /dev/null || continue
  IMG="$CHK/burst/frame.png"
  if scan_bar; then
    seen="$f"
    cp "$IMG" "$OUT/04_scanning.png"
    break
  fi
done
note "$(ls "$CHK"/burst/*.xwd | wc -l) frames read around Enter"
[ -n "$seen" ] || fail "the scan's progress bar never showed: $LAST"
note "ok: the scan's progress bar ($LAST, frame $(basename "$seen"))"
rm -rf "$CHK/burst"
wait_screen 05_scanned 120 "the scan's end" no_scan_bar
grep -qx "library_folders=$LIB" settings.ini || fail "settings.ini lacks the library folder: $(cat settings.ini)"
note "$(grep -c . library.cache) lines in library.cache"
fcmp "$(grep -c . library.cache) > $LIBRARY_SONGS" || fail "the scan's cache holds too few songs"

# Typing finds the song; "Easy" plays it in place.
type_text "opus"
snap 06_found
click_at $LIST_EASY
for _ in $(seq 1 100); do
  grep -q '^start ' "$LOG" 2>/dev/null && break
  game_running || fail_ended "before the song started"
  sleep 0.2
done
grep -q '^start ' "$LOG" || { snap 07_no_start; fail "the library song did not start"; }
sleep 4
snap 07_playing
for _ in $(seq 1 200); do
  grep -q '^result ' "$LOG" 2>/dev/null && break
  game_running || fail_ended "during the song"
  sleep 0.2
done
result="$(grep '^result ' "$LOG" | tail -1 || true)"
[ -n "$result" ] || { snap 08_no_result; fail "no result in the play log"; }
note "the game's result: $result"
sleep 1
snap 08_results
points="$(sed -n 's/.*points=\([0-9]*\).*/\1/p' <<< "$result")"
expect "the hand scored" fcmp "${points:-0} > 0"
wait "$HAND_PID" || note "the hand: $(cat "$OUT/hand.log")"
line="$(printf 'Ann\tlib/%s/The Testers/Stems - Opus\t1\t%s\t' "$LIB" "$points")"
for _ in $(seq 1 20); do
  grep -qF "$line" SongScores.dat 2>/dev/null && break
  sleep 0.25
done
grep -qF "$line" SongScores.dat || fail "SongScores.dat lacks the library song's result: $(cat SongScores.dat 2>/dev/null)"
[ -z "$(ls -A songs 2>/dev/null)" ] || fail "playing in place wrote into the songs folder: $(ls songs)"
close_game

# What was heard: half seconds where the bass (110 Hz) and the drums (330 Hz)
# both sound are the song's stems played together (the list's preview plays
# one stem alone). The song's music lasts 20 s after its 2 s lead-in.
"$TOOLS/ri-tones" "$HEARD" 110 330 > "$OUT/heard_tones.txt" || fail "cannot read the recording"
together="$(awk '$2 > 0.1 && $3 > 0.1' "$OUT/heard_tones.txt" | wc -l)"
note "half seconds with bass and drums heard together: $together"
expect "the backing's stems heard through the song" fcmp "$together >= 30"
echo "a library song found by the scan, played in place to its results, its stems heard together"
