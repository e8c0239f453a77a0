#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: unit tests,
# the simulation harness, end-to-end tests under Xvfb, content checks, the same
# unit and simulation tests under ASan+UBSan, and a short fuzzing smoke run.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
JOBS="$(nproc)"

echo "== release build"
cmake --preset release >/dev/null
cmake --build build/release -j"$JOBS"

echo "== sanitizer build"
cmake --preset asan >/dev/null
cmake --build build/asan -j"$JOBS"

echo "== fuzz build"
cmake --preset fuzz >/dev/null
cmake --build build/fuzz -j"$JOBS"

status=0
echo "== sanitizer tests (unit and simulation)"
ASAN_OPTIONS=detect_leaks=1 xvfb-run -a -s "-screen 0 1024x768x24" \
  ctest --test-dir build/asan -L "unit|sim" --output-on-failure -j"$JOBS" || status=1
echo "== fuzz smoke"
ctest --test-dir build/fuzz --output-on-failure -j"$JOBS" || status=1
echo "== every test (release)"
xvfb-run -a -s "-screen 0 1024x768x24" \
  ctest --test-dir build/release --output-on-failure -j"$JOBS" || status=1
exit $status
