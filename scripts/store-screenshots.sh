#!/usr/bin/env bash
# store-screenshots.sh [build dir]
# Makes the screenshots the store metadata shows (packaging/screenshots/)
# with the game's own screenshot tools, run in the build's data folder on an
# X server of their own: the main menu, the map in the middle of the story,
# a level in a gold rush (played by the bot), the results and the help.
# Look at them before committing them.
set -euo pipefail
SRC="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$(cd "${1:-$SRC/build/release}" && pwd)"
DATA="$(sed -n 's/^RI_DATA_DIR:PATH=//p' "$BUILD/CMakeCache.txt")"
OUT="$SRC/packaging/screenshots"
BIN="$BUILD/bin"
for t in ri-menuview-main ri-menuview-dialogs ri-levelview; do
  [ -x "$BIN/$t" ] || { echo "$BIN/$t is not built (cmake --build $BUILD --target $t)" >&2; exit 1; }
done
[ -f "$DATA/res.xml" ] || { echo "no content pack in $DATA" >&2; exit 1; }
TMP="$(mktemp -d /tmp/ri-shots.XXXXXX)"
trap 'rm -rf "$TMP"' EXIT
x() { xvfb-run -a -s "-screen 0 1024x768x24" "$@" >"$TMP/log" 2>&1 || { cat "$TMP/log" >&2; exit 1; }; }

mkdir -p "$OUT"
cd "$DATA"
x "$BIN/ri-menuview-main" main "$OUT/main.png"
x "$BIN/ri-menuview-main" map-mid "$OUT/map.png"
x "$BIN/ri-menuview-main" results "$OUT/results.png"
x "$BIN/ri-menuview-dialogs" help "$OUT/help.png"
# Level 20 reaches a gold rush in its first 40 s with the perfect bot.
x "$BIN/ri-levelview" --level 20 --bot perfect --auto "$TMP/level" --until 45000 --draw-every 8
[ -f "$TMP/level/goldrush.png" ] || { echo "no gold rush in level 20 this time" >&2; exit 1; }
cp "$TMP/level/goldrush.png" "$OUT/level.png"
ls -l "$OUT"
