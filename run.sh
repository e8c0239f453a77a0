#!/usr/bin/env bash
# Installs what is missing, builds the game and its content pack, and starts it.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
./scripts/configure.sh release
cmake --build build/release -j"$(nproc)"
cd build/release/data
exec ../bin/riffislands "$@"
