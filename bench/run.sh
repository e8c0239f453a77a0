#!/usr/bin/env bash
# Measures the game against its budgets with one command:
#
#   bench/run.sh [--all] [build dir]
#
# Builds the game, its content pack and the benchmarks (release; default
# build folder build/release), runs the benchmarks under an X server of their
# own (xvfb-run, so OpenGL is Mesa's llvmpipe at 800x600 and the figures do not
# depend on the desktop it is started from) and prints each figure against its
# budget, then measures the game on a 2560x1440 screen the same way (memory,
# first frame, idle CPU, and the main menu's fine detail against an 800x600
# screen's). Benchmarks measure and report; this script never fails on a figure.
# --all also runs the smaller benchmarks (XML, archive, chart reading,
# particles, widget frames). The raw results are kept as JSON in
# <build dir>/bench-results/. Takes about fourteen minutes after the build (nine
# of them are whole levels played in real time: one for memory, two for the
# game clock against the music, one through a PulseAudio server).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"

# Inside an X server of another size: bench_process alone, its benchmarks
# chosen by a filter, and any environment after it (KEY=VALUE...).
if [ "${1:-}" = "--inside-process" ]; then
  OUT="$2" BIN="$3" FILTER="$4"
  shift 4
  echo "   bench_process $FILTER ($(xdpyinfo 2>/dev/null | awk '/dimensions:/ { print $2 }') $*)"
  env "$@" "$BIN/bench_process" --benchmark_filter="$FILTER" --benchmark_out="$OUT/bench_process.json" \
    --benchmark_out_format=json >"$OUT/bench_process.log" 2>&1 || echo "   (bench_process ended with an error: see $OUT/bench_process.log)"
  exit 0
fi

# Inside the X server: run the programs, each writing <name>.json and <name>.log.
if [ "${1:-}" = "--inside" ]; then
  OUT="$2" BIN="$3" ALL="$4"
  run() {
    echo "   $1"
    "$BIN/$1" --benchmark_out="$OUT/$1.json" --benchmark_out_format=json >"$OUT/$1.log" 2>&1 \
      || echo "   ($1 ended with an error: see $OUT/$1.log)"
  }
  run bench_game_frame
  run bench_gl_frame
  run bench_load
  run bench_process
  run bench_songlist
  run bench_library
  run bench_practice
  # OpenAL Soft reads its configuration once a process: one device each.
  for part in clock heard practice; do
    echo "   bench_sync sync/$part"
    "$BIN/bench_sync" --benchmark_filter="sync/$part" --benchmark_out="$OUT/bench_sync_$part.json" \
      --benchmark_out_format=json >"$OUT/bench_sync_$part.log" 2>&1 || echo "   (bench_sync ended with an error)"
  done
  if [ "$ALL" = 1 ]; then
    for p in bench_data_parse bench_midi_parse bench_fx_particles bench_frame; do run "$p"; done
  fi
  exit 0
fi

ALL=0
BUILD=""
for a in "$@"; do
  case "$a" in
    --all) ALL=1 ;;
    -h|--help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) BUILD="$a" ;;
  esac
done

if [ -z "$BUILD" ]; then
  BUILD="$ROOT/build/release"
  "$ROOT/scripts/configure.sh" release
else
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
BUILD="$(cd "$BUILD" && pwd)"
echo "== building the game, its content pack and the benchmarks in $BUILD"
# At low priority: on a shared machine the build should not starve others.
nice cmake --build "$BUILD" -j"$(nproc)" --target content riffislands \
  bench_game_frame bench_gl_frame bench_load bench_process bench_sync bench_songlist bench_practice \
  bench_data_parse bench_midi_parse bench_fx_particles bench_frame bench_library ri-hand ri-listen

OUT="$BUILD/bench-results"
mkdir -p "$OUT"
rm -f "$OUT"/*.json "$OUT"/*.log
echo "== running (under xvfb-run, software OpenGL); load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
xvfb-run -a -s "-screen 0 1024x768x24" env LIBGL_ALWAYS_SOFTWARE=1 \
  bash "$ROOT/bench/run.sh" --inside "$OUT" "$BUILD/bin" "$ALL"
# A 2560x1440 screen: the game full screen on it, drawn at its density. The
# menu's fine detail also on an 800x600 screen (the picture 1:1) and at
# 2560x1440 with the pictures at 1x, blown up as before they had sharper copies.
run_on() {  # run_on <screen> <out subfolder> <filter> [KEY=VALUE...]
  local screen="$1" dir="$OUT/$2" filter="$3"
  shift 3
  mkdir -p "$dir"
  rm -f "$dir"/*.json "$dir"/*.log
  xvfb-run -a -s "-screen 0 ${screen}x24" env LIBGL_ALWAYS_SOFTWARE=1 \
    bash "$ROOT/bench/run.sh" --inside-process "$dir" "$BUILD/bin" "$filter" "$@"
}
run_on 2560x1440 2560x1440 'start/first_frame/|start/bare_full_screen|menu/idle/|menu/detail|level/peak'
# Level 1 through a private PulseAudio server (the end-to-end test of that
# name): what was heard against what was seen, and a sink unloaded mid-song.
echo "   e2e_sound_server (a PulseAudio null sink, recorded)"
xvfb-run -a -s "-screen 0 1024x768x24" ctest --test-dir "$BUILD" -R '^e2e_sound_server$' -V --timeout 300 \
  >"$OUT/sound_server.log" 2>&1 || echo "   (e2e_sound_server failed: see $OUT/sound_server.log)"
run_on 800x600 800x600 'menu/detail'
run_on 2560x1440 2560x1440-1x 'menu/detail' RI_PICTURE_DENSITY=1

# value <program> <benchmark name> <key>: a number from a Google Benchmark JSON
# file ("skip: ..." when the benchmark was skipped, "-" when missing).
value() {
  local file="$OUT/$1.json"
  [ -f "$file" ] || { echo "-"; return; }
  awk -v want="$2" -v key="$3" '
    /"name": / { n = $0; sub(/.*"name": "/, "", n); sub(/".*/, "", n); sub(/\/(iterations|manual_time|real_time).*/, "", n); cur = (n == want) }
    cur && /"error_message": / { m = $0; sub(/.*"error_message": "/, "", m); sub(/",?$/, "", m); print "skip: " m; found = 1; exit }
    cur && $0 ~ "\"" key "\": " { v = $0; sub(/.*": /, "", v); sub(/,$/, "", v); printf "%.3g\n", v; found = 1; exit }
    END { if (!found) print "-" }' "$file"
}

is_number() { [[ "$1" =~ ^[0-9][0-9.e+-]*$ ]]; }

row() {  # row <figure> <measured> <unit> <budget> [the bare window's figure]
  local fig="$1" m="$2" unit="$3" budget="$4" bare="${5:-}" ratio="-" mb="$2" bb="-" vs="-"
  if is_number "$m" && [ "$budget" != "-" ]; then
    ratio="$(awk -v m="$m" -v b="$budget" 'BEGIN { printf "%.2f", m / b }')"
  fi
  if is_number "$m" && is_number "$bare"; then
    vs="$(awk -v m="$m" -v b="$bare" 'BEGIN { if (b > 0) printf "%.2fx", m / b; else print "-" }')"
  fi
  is_number "$m" && mb="$m $unit"
  [ "$budget" != "-" ] && bb="$budget $unit"
  printf '| %-62s | %-14s | %-9s | %-5s | %-6s |\n' "$fig" "$mb" "$bb" "$ratio" "$vs"
}

BARE="$(value bench_process start/bare_window first_frame_ms)"
BARE_WIN="$(value bench_process start/bare_window window_ms)"
FIRST_WIN="$(value bench_process start/first_frame_windowed first_frame_ms)"
FIRST_FULL="$(value bench_process start/first_frame first_frame_ms)"
# The first frame against the bare window's, both from this one run.
first_ratio() {
  is_number "$1" && is_number "$BARE" && awk -v m="$1" -v b="$BARE" 'BEGIN { if (b > 0) printf "%.3g\n", m / b; else print "-" }' || echo "-"
}

echo
echo "== figures against the budgets (ratio = measured / budget, above 1 misses; \"bare\" = against a bare SDL/OpenGL window's first frame in this run)"
printf '| %-62s | %-14s | %-9s | %-5s | %-6s |\n' "figure" "measured" "budget" "ratio" "bare"
printf '|%s|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..64})" "$(printf -- '-%.0s' {1..16})" "$(printf -- '-%.0s' {1..11})" "$(printf -- '-%.0s' {1..7})" "$(printf -- '-%.0s' {1..8})"
row "engine frame, heaviest scene (p99, thread CPU)"            "$(value bench_game_frame RunScene/heaviest p99_ms)" ms 0.5
row "fill per frame, plain play (screens)"                     "$(value bench_game_frame RunScene/plain fill)" "" 4
row "fill per frame, heaviest scene"                           "$(value bench_game_frame RunScene/heaviest fill)" "" 7
row "fill per frame, main menu (still layers kept as one picture)" "$(value bench_game_frame RunScene/main_menu fill)" "" 1.5
row "fill per frame, story map"                                "$(value bench_game_frame RunScene/story_map fill)" "" 1.5
row "fill per frame, results window"                           "$(value bench_game_frame RunScene/results fill)" "" 1.5
row "whole frame on llvmpipe 800x600, plain play (median)"     "$(value bench_gl_frame RunScene/plain median_ms)" ms 12
row "whole frame on llvmpipe 800x600, heaviest scene (median)" "$(value bench_gl_frame RunScene/heaviest median_ms)" ms 25
# 30 % of a core at 75 frames a second: what the idle menu may cost.
row "  main menu, CPU per frame, all threads (4 ms = 30 % at 75/s)" "$(value bench_gl_frame RunScene/main_menu cpu_ms)" ms 4
row "  story map, CPU per frame, all threads"                     "$(value bench_gl_frame RunScene/story_map cpu_ms)" ms 4
row "whole frame on llvmpipe 800x600, results window (median)"  "$(value bench_gl_frame RunScene/results median_ms)" ms -
row "  results window, CPU per frame, all threads"               "$(value bench_gl_frame RunScene/results cpu_ms)" ms -
row "start to first drawn frame, first start (full screen)"     "$FIRST_FULL" ms 150 "$BARE"
row "  the same, windowed (options.dat)"                        "$FIRST_WIN" ms 150 "$BARE"
row "  first frame, windowed, against the bare window's (x)"   "$(first_ratio "$FIRST_WIN")" x 1.25
row "  CPU time the game used by then (all threads)"            "$(value bench_process start/first_frame_windowed first_frame_cpu_ms)" ms 150 "$(value bench_process start/bare_window first_frame_cpu_ms)"
row "  a bare SDL/OpenGL window, 2nd frame (wall; the floor)"  "$BARE" ms 150 "$BARE"
row "  the bare window's CPU time by then"                      "$(value bench_process start/bare_window first_frame_cpu_ms)" ms 150
row "loading Menu + Gryph, as at start-up (loading screen)"    "$(value bench_load scopes/window ms)" ms 400
row "loading Menu + Gryph, decoding only"                      "$(value bench_load scopes/decode ms)" ms 400
row "level load: chart + two tracks (silent back end)"         "$(value bench_load level/silent ms)" ms 150
row "level load: chart + two tracks (OpenAL Soft)"             "$(value bench_load level/openal ms)" ms 150
row "song list with 1,000 imported songs: opening it"            "$(value bench_songlist songlist/open real_time)" ms 200
row "  scrolling it by the wheel, frame (median; 75 Hz = 13.3 ms)" "$(value bench_songlist songlist/scroll frame_ms)" ms 13.3
row "  the same, p99"                                            "$(value bench_songlist songlist/scroll p99_ms)" ms 13.3
row "library of 10,000 song folders: first scan (no cache)"    "$(value bench_library library/first_scan real_time)" ms 60000
row "  a start after it: the cache read, the folders walked"   "$(value bench_library library/second_start real_time)" ms 3000
row "  resident memory after the first scan (VmRSS)"          "$(value bench_library library/first_scan rss_mb)" MB 100
row "  the song list opened with them"                        "$(value bench_library library/open real_time)" ms 100
row "  the song list narrowed by typed words"                 "$(value bench_library library/filter real_time)" ms 100
row "practice: time-stretch of both tracks at 75 % (% of a core)" "$(value bench_practice practice/stretch_cpu core_pct)" % 10
row "  decoding the same two tracks, for comparison"            "$(value bench_practice practice/stretch_cpu decode_core_pct)" % -
row "  a new speed heard: seek and prime both tracks (next pass)" "$(value bench_practice practice/speed_change restart_ms)" ms -
row "resident memory in the main menu (VmRSS)"                 "$(value bench_process menu/idle rss_mb)" MB 60
row "  the game's own: the same less Mesa's renderer code (LLVM, DRI)" "$(value bench_process menu/idle own_mb)" MB 40
row "peak memory during the longest level (VmHWM)"             "$(value bench_process level/peak hwm_mb)" MB 100
row "  the game's own: highest VmRSS less Mesa's renderer code" "$(value bench_process level/peak own_max_mb)" MB 50
row "CPU idle in the main menu, full screen 1024x768 (% of a core)" "$(value bench_process menu/idle idle_cpu_pct)" % 50
row "CPU idle in the main menu, 800x600 window (% of a core)"  "$(value bench_process menu/idle_windowed idle_cpu_pct)" % 30
row "  frames presented a second there (75 when every frame is)" "$(value bench_process menu/idle_windowed presents_per_s)" /s -
row "resident memory in the main menu, window (VmRSS)"         "$(value bench_process menu/idle_windowed rss_mb)" MB 60
row "  the game's own, window"                                  "$(value bench_process menu/idle_windowed own_mb)" MB 40
HI=2560x1440
HI_BARE="$(value $HI/bench_process start/bare_full_screen first_frame_ms)"
HI_FIRST="$(value $HI/bench_process start/first_frame first_frame_ms)"
ratio_of() {  # ratio_of <a> <b>: a / b, "-" unless both are numbers
  is_number "$1" && is_number "$2" && awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3g\n", a / b; else print "-" }' || echo "-"
}
row "2560x1440 full screen: the game's own memory in the main menu" "$(value $HI/bench_process menu/idle own_mb)" MB 70
row "  the same, VmRSS"                                          "$(value $HI/bench_process menu/idle rss_mb)" MB -
row "  the game's own at the level's peak"                        "$(value $HI/bench_process level/peak own_max_mb)" MB 90
row "  first frame, full screen, against a bare full-screen window (x)" "$(ratio_of "$HI_FIRST" "$HI_BARE")" x 1.25
row "  first frame (wall)"                                        "$HI_FIRST" ms - "$HI_BARE"
row "  CPU idle in the main menu (% of a core)"                   "$(value $HI/bench_process menu/idle idle_cpu_pct)" % 60
for part in logo panel; do
  LO_D="$(value 800x600/bench_process menu/detail detail_$part)"
  row "  fine detail, $part, vs the 800x600 screen (x, at least)"  "$(ratio_of "$(value $HI/bench_process menu/detail detail_$part)" "$LO_D")" x 0.3
  row "    the same with the pictures at 1x, blown up (x)"       "$(ratio_of "$(value $HI-1x/bench_process menu/detail detail_$part)" "$LO_D")" x -
done
row "song clock against the music, whole level (p99, OpenAL null)" "$(value bench_sync_clock sync/clock p99_ms)" ms 2
row "  the same, largest difference"                            "$(value bench_sync_clock sync/clock max_ms)" ms -
row "note on the catch line to its click heard (median, wave file)" "$(value bench_sync_heard sync/heard median_ms)" ms 5
row "  the same, p99 of the distance"                           "$(value bench_sync_heard sync/heard p99_abs_ms)" ms -
pulse() {  # pulse <key>: a figure of the sound-server run's "sync" line
  sed -n "s/.*sync notes=.* $1=\([-0-9.]*\).*/\1/p" "$OUT/sound_server.log" | head -1 | grep . || echo "-"
}
row "through PulseAudio: note on the catch line to its click heard (median)" "$(pulse median)" ms 5
row "  the same, p99"                                            "$(pulse p99)" ms 12
if grep -q "ok: every note before and after the lost device is caught" "$OUT/sound_server.log" 2>/dev/null; then
  LOSS="paused, resumed, nothing missed"
else
  LOSS="-"
fi
row "  sink unloaded 20 s into the level: the level"             "$LOSS" - -
row "practice at 75 %: note on the catch line to its pluck (median)" "$(value bench_sync_practice sync/practice median_ms)" ms 5
row "  the same, p90 of |pluck - picture|"                       "$(value bench_sync_practice sync/practice p90_abs_ms)" ms 10
echo
echo "More: engine frame p50 heaviest $(value bench_game_frame RunScene/heaviest p50_ms) ms, plain p99" \
     "$(value bench_game_frame RunScene/plain p99_ms) ms, main menu p99 $(value bench_game_frame RunScene/main_menu p99_ms) ms;" \
     "heaviest: $(value bench_game_frame RunScene/heaviest particles) particles, $(value bench_game_frame RunScene/heaviest draws) draws." \
     "On llvmpipe: CPU per frame (all threads) plain $(value bench_gl_frame RunScene/plain cpu_ms) ms, heaviest" \
     "$(value bench_gl_frame RunScene/heaviest cpu_ms) ms; main menu median $(value bench_gl_frame RunScene/main_menu median_ms) ms." \
     "Start: window shown and cleared $(value bench_process start/first_frame window_ms) ms after the start." \
     "Main menu memory: $(value bench_process menu/idle anon_mb) MB anonymous, $(value bench_process menu/idle file_mb) MB" \
     "file-backed, of which $(value bench_process menu/idle mesa_libs_mb) MB are Mesa's software renderer (LLVM, DRI driver);" \
     "VmHWM by then $(value bench_process menu/idle hwm_mb) MB. Level: highest VmRSS $(value bench_process level/peak rss_max_mb) MB" \
     "($(value bench_process level/peak at_max_anon_mb) MB anonymous, $(value bench_process level/peak at_max_mesa_libs_mb) MB Mesa libraries)," \
     "$(value bench_process level/peak music_s) s of music, CPU $(value bench_process level/peak cpu_pct) % of one core." | fold -s -w 100
echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg) (wall-time figures grow with other work on the machine)."
echo "Raw results: $OUT/*.json"
