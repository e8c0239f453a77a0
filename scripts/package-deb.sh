#!/usr/bin/env bash
# package-deb.sh [--prebuilt <build dir>] [--out <dir>]
#
# Builds the Debian package of the game with dpkg-buildpackage and checks it
# with lintian (any error fails). The sources (in a git checkout, the files
# git knows, as they are in the working tree) are copied to a staging folder
# first, so the build leaves nothing in the tree and nothing next to it.
#
# Without --prebuilt it is a release build: everything, the content pack
# included, is built from scratch (about a quarter of an hour on two cores).
# With --prebuilt, the game, its icon and its data folder already built in
# that folder (a release tree, e.g. build/release) are installed and packed
# as they are: about a minute. The tests package that way.
#
# The packages (the game's .deb and riffislands-data's, .changes, .buildinfo)
# land in --out (default build/deb); the data package's name is printed next
# to last, the game's last.
set -euo pipefail
SRC="$(cd "$(dirname "$0")/.." && pwd)"
PREBUILT=""
OUT="$SRC/build/deb"
while [ $# -gt 0 ]; do
  case "$1" in
    --prebuilt) PREBUILT="$(cd "$2" && pwd)"; shift 2 ;;
    --out) mkdir -p "$2"; OUT="$(cd "$2" && pwd)"; shift 2 ;;
    *) echo "usage: $0 [--prebuilt <build dir>] [--out <dir>]" >&2; exit 2 ;;
  esac
done
for tool in dpkg-buildpackage dh lintian; do
  command -v "$tool" >/dev/null || { echo "package-deb: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

VERSION="$(dpkg-parsechangelog -l "$SRC/debian/changelog" -S Version)"
STAGE="$(mktemp -d /tmp/ri-deb.XXXXXX)"
trap 'rm -rf "$STAGE"' EXIT
TREE="$STAGE/riffislands-$VERSION"
mkdir -p "$TREE"
if git -C "$SRC" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$SRC" && git ls-files -z --cached --others --exclude-standard | grep -zv '^build/' |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
    tar --null -T - -cf -) | tar -xf - -C "$TREE"
else
  # An unpacked source archive: everything but build output.
  (cd "$SRC" && tar --exclude=./build --exclude='./obj-*' --exclude=./debian/riffislands \
    --exclude=./debian/.debhelper -cf - .) | tar -xf - -C "$TREE"
fi

echo "package-deb: building riffislands $VERSION${PREBUILT:+ from $PREBUILT}"
(cd "$TREE" && RI_DEB_PREBUILT="$PREBUILT" dpkg-buildpackage -b -us -uc -J"$(nproc)") >"$STAGE/build.log" 2>&1 || {
  tail -n 60 "$STAGE/build.log" >&2
  echo "package-deb: dpkg-buildpackage failed" >&2
  exit 1
}
ARCH="$(dpkg-architecture -qDEB_HOST_ARCH)"
CHANGES="$STAGE/riffislands_${VERSION}_${ARCH}.changes"
DEB="$STAGE/riffislands_${VERSION}_${ARCH}.deb"
DATA_DEB="$STAGE/riffislands-data_${VERSION}_all.deb"
for f in "$DEB" "$DATA_DEB"; do
  [ -f "$f" ] || { echo "package-deb: no $f after the build" >&2; exit 1; }
done

# Errors fail; warnings and notes are shown for whoever reads the log.
lintian --fail-on error "$CHANGES" || {
  echo "package-deb: lintian reports errors" >&2
  exit 1
}
cp "$DEB" "$DATA_DEB" "$CHANGES" "$STAGE"/riffislands_"${VERSION}"_"${ARCH}".buildinfo "$OUT/"
echo "$OUT/$(basename "$DATA_DEB")"
echo "$OUT/$(basename "$DEB")"
