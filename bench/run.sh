#!/usr/bin/env bash
# Measures the game against its budgets with one command:
#
#   bench/run.sh [--all] [build dir]
#
# Builds the game, its content pack and the benchmarks (release; default
# build folder build/release), runs the benchmarks under an X server of their
# own (xvfb-run, so OpenGL is Mesa's llvmpipe at 800x600 and the figures do not
# depend on the desktop it is started from) and prints each figure against its
# budget. Benchmarks measure and report; this script never fails on a figure.
# --all also runs the smaller benchmarks (XML, archive, chart reading,
# particles, widget frames). The raw results are kept as JSON in
# <build dir>/bench-results/. Takes about six minutes after the build (one of
# them is a whole three-minute level played in real time).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
ALL=0
BUILD=""
for a in "$@"; do
  case "$a" in
    --all) ALL=1 ;;
    -h|--help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) BUILD="$a" ;;
  esac
done

if [ -z "$BUILD" ]; then
  BUILD="$ROOT/build/release"
  (cd "$ROOT" && cmake --preset release >/dev/null)
else
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
MAIN=(bench_game_frame bench_gl_frame bench_load bench_process)
EXTRA=(bench_data_parse bench_midi_parse bench_fx_particles bench_frame)
echo "== building the game, its content pack and the benchmarks in $BUILD"
cmake --build "$BUILD" -j"$(nproc)" --target content riffislands "${MAIN[@]}" "${EXTRA[@]}"

OUT="$BUILD/bench-results"
mkdir -p "$OUT"
BIN="$BUILD/bin"
run() {  # run <program> [args]: its JSON into $OUT/<program>.json, its console output into .log
  local name="$1"; shift
  echo "   $name"
  "$BIN/$name" --benchmark_out="$OUT/$name.json" --benchmark_out_format=json "$@" >"$OUT/$name.log" 2>&1 \
    || echo "   ($name ended with an error: see $OUT/$name.log)"
}
export -f run
export OUT BIN ALL

echo "== running (under xvfb-run, software OpenGL)"
rm -f "$OUT"/*.json
xvfb-run -a -s "-screen 0 1024x768x24" env LIBGL_ALWAYS_SOFTWARE=1 bash -c '
  run bench_game_frame
  run bench_gl_frame
  run bench_load
  run bench_process
  if [ "$ALL" = 1 ]; then
    run bench_data_parse; run bench_midi_parse; run bench_fx_particles; run bench_frame
  fi'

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

row() {  # row <figure> <measured> <unit> <budget>
  local fig="$1" m="$2" unit="$3" budget="$4" ratio="-"
  if [[ "$m" =~ ^[0-9.e+-]+$ ]] && [ "$budget" != "-" ]; then
    ratio="$(awk -v m="$m" -v b="$budget" 'BEGIN { printf "%.2f", m / b }')"
  fi
  local mb="$m"; [[ "$m" =~ ^[0-9.e+-]+$ ]] && mb="$m $unit"
  local bb="$budget"; [ "$budget" != "-" ] && bb="$budget $unit"
  printf '| %-58s | %-14s | %-9s | %-5s |\n' "$fig" "$mb" "$bb" "$ratio"
}

echo
echo "== figures against the budgets (ratio = measured / budget; above 1 misses)"
printf '| %-58s | %-14s | %-9s | %-5s |\n' "figure" "measured" "budget" "ratio"
printf '|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..60})" "$(printf -- '-%.0s' {1..16})" "$(printf -- '-%.0s' {1..11})" "$(printf -- '-%.0s' {1..7})"
row "engine frame, heaviest scene (p99, thread CPU)"            "$(value bench_game_frame RunScene/heaviest p99_ms)" ms 0.5
row "fill per frame, plain play (screens)"                     "$(value bench_game_frame RunScene/plain fill)" "" 4
row "fill per frame, heaviest scene"                           "$(value bench_game_frame RunScene/heaviest fill)" "" 7
row "fill per frame, main menu"                                "$(value bench_game_frame RunScene/main_menu fill)" "" 4
row "whole frame on llvmpipe 800x600, plain play (median)"     "$(value bench_gl_frame RunScene/plain median_ms)" ms 12
row "whole frame on llvmpipe 800x600, heaviest scene (median)" "$(value bench_gl_frame RunScene/heaviest median_ms)" ms 25
row "process start to first drawn frame (median of 7)"         "$(value bench_process start/first_frame first_frame_ms)" ms 150
row "loading Menu + Gryph, as at start-up (loading screen)"    "$(value bench_load scopes/window ms)" ms 400
row "loading Menu + Gryph, decoding only"                      "$(value bench_load scopes/decode ms)" ms 400
row "level load: chart + two tracks (silent back end)"         "$(value bench_load level/silent ms)" ms 150
row "level load: chart + two tracks (OpenAL Soft)"             "$(value bench_load level/openal ms)" ms 150
row "resident memory in the main menu (VmRSS)"                 "$(value bench_process menu/idle rss_mb)" MB 60
row "peak memory during the longest level (VmHWM)"             "$(value bench_process level/peak hwm_mb)" MB 100
row "CPU idle in the main menu (% of one core over 10 s)"      "$(value bench_process menu/idle idle_cpu_pct)" % -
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
echo "Raw results: $OUT/*.json"
