#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: unit tests,
# the simulation harness, end-to-end tests under Xvfb, content checks, then the
# unit and simulation tests again under ASan+UBSan (clang) with a short
# fuzzing smoke run of every reader of outside data.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
JOBS="$(nproc)"
# No test waits on a message box nobody will click: messages go to stderr.
export RI_MESSAGE_BOX=stderr
# A test that hangs fails after this many seconds (the long ones set their own).
TIMEOUT=600
XVFB=(xvfb-run -a -s "-screen 0 1024x768x24")

echo "== release build"
./scripts/configure.sh release
cmake --build build/release -j"$JOBS"

status=0
echo "== every test (release)"
"${XVFB[@]}" ctest --test-dir build/release --output-on-failure -j"$JOBS" --timeout "$TIMEOUT" || status=1

echo "== sanitizer build (ASan + UBSan, fuzz targets)"
./scripts/configure.sh asan
cmake --build build/asan -j"$JOBS"

echo "== unit and simulation tests under ASan + UBSan, fuzz smoke"
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 "${XVFB[@]}" \
  ctest --test-dir build/asan -L "unit|sim|fuzz" --output-on-failure -j"$JOBS" --timeout "$TIMEOUT" || status=1

if [ $status -ne 0 ]; then
  echo "== some tests failed"
  # The log above is long; name the failures again where the end of it is read.
  for dir in build/release build/asan; do
    failed="$dir/Testing/Temporary/LastTestsFailed.log"
    if [ -s "$failed" ]; then
      echo "-- failed in $dir:"
      cat "$failed"
    fi
  done
fi
exit $status
