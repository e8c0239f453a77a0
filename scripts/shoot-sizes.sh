#!/usr/bin/env bash
# shoot-sizes.sh [build dir] [out dir] [WxH...]
#
# Screenshots of the main menu, the story map, a level and the results window
# full screen on X screens of the sizes players own (each an Xvfb of its own,
# software OpenGL), at the screen's own size: for looking at how sharp and how
# whole each screen is. Defaults: build/release, <build>/sizes, and 1280x720,
# 1920x1080, 2560x1440, 3840x2160, 1280x1024 (5:4) and 2560x1080 (21:9).
# Files: <out>/<size>/{main,map,level,results}.png.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$(cd "${1:-$ROOT/build/release}" && pwd)"
OUT="${2:-$BUILD/sizes}"
shift $(($# > 2 ? 2 : $#))
SIZES=("$@")
[ ${#SIZES[@]} -gt 0 ] || SIZES=(1280x720 1920x1080 2560x1440 3840x2160 1280x1024 2560x1080)
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"
DATA="$BUILD/data"
for size in "${SIZES[@]}"; do
  mkdir -p "$OUT/$size"
  echo "== $size"
  on() { xvfb-run -a -s "-screen 0 ${size}x24" env LIBGL_ALWAYS_SOFTWARE=1 "$@"; }
  (cd "$DATA" &&
    on "$BUILD/bin/ri-menuview-main" main "$OUT/$size/main.png" --full &&
    on "$BUILD/bin/ri-menuview-main" map-mid "$OUT/$size/map.png" --full &&
    on "$BUILD/bin/ri-menuview-main" results "$OUT/$size/results.png" --full &&
    on "$BUILD/bin/ri-levelview" --level 1 --data "$DATA" --until 24000 --shot "22000:$OUT/$size/level.png" --full) |
    grep -E '^saved|could not' || true
done
echo "screenshots in $OUT"
