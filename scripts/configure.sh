#!/usr/bin/env bash
# Configures build/<preset> from its CMake preset. A folder configured earlier
# in a way the preset can no longer reuse (another generator, say) has its
# cache cleared and is configured afresh; its build outputs stay.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="$1"
mkdir -p build
if ! cmake --preset "$preset" >/dev/null 2>build/configure-"$preset".log; then
  echo "reconfiguring build/$preset from scratch"
  rm -rf "build/$preset/CMakeCache.txt" "build/$preset/CMakeFiles"
  cmake --preset "$preset" >/dev/null
fi
rm -f build/configure-"$preset".log
