#!/usr/bin/env bash
# install_package.sh <build dir> <data dir> <source dir>
# Packs this build as a Debian package (scripts/package-deb.sh --prebuilt,
# which also runs lintian), looks at the package's control data, unpacks it
# into a scratch root and runs the install checks on what it holds.
set -euo pipefail
BUILD="$1"; DATA="$2"; SRC="$3"
fail() { echo "FAIL: $*" >&2; exit 1; }
if [ ! -f "$DATA/res.xml" ]; then
  echo "no content pack in $DATA (configured with RI_CONTENT=OFF?): nothing to package"
  exit 77
fi

TMP="$(mktemp -d /tmp/ri-package.XXXXXX)"
trap 'rm -rf "$TMP"' EXIT
"$SRC/scripts/package-deb.sh" --prebuilt "$BUILD" --out "$TMP/out" >"$TMP/package.log" 2>&1 ||
  { cat "$TMP/package.log"; fail "scripts/package-deb.sh failed"; }
cat "$TMP/package.log"
DEB="$(tail -1 "$TMP/package.log")"
DATA_DEB="$(tail -2 "$TMP/package.log" | head -1)"
[ -f "$DEB" ] || fail "no package: $DEB"
[ -f "$DATA_DEB" ] || fail "no data package: $DATA_DEB"

# The data is a package of its own, the same on every architecture, that the
# game's package depends on at its very version.
version="$(dpkg-deb -f "$DEB" Version)"
[ "$(dpkg-deb -f "$DATA_DEB" Package)" = "riffislands-data" ] || fail "$DATA_DEB is not riffislands-data"
[ "$(dpkg-deb -f "$DATA_DEB" Architecture)" = "all" ] || fail "riffislands-data is not architecture-independent"
grep -q "riffislands-data (= $version)" <<<"$(dpkg-deb -f "$DEB" Depends)" ||
  fail "the game does not depend on riffislands-data (= $version)"
if dpkg-deb -c "$DEB" | grep -q 'usr/share/riffislands/'; then fail "the game's package holds data"; fi
if dpkg-deb -c "$DATA_DEB" | grep -qE 'usr/(games|lib)/'; then fail "the data package holds the game"; fi

# The run-time libraries come from the binary (dh_shlibdeps), not a hand list.
depends="$(dpkg-deb -f "$DEB" Depends)"
for lib in libsdl2 libopenal1 libvorbisfile3 libpng16-16 libfreetype6; do
  grep -q "$lib" <<<"$depends" || fail "the package does not depend on $lib: $depends"
done
[ "$(dpkg-deb -f "$DEB" Section)" = "games" ] || fail "the package is not in the games section"

ROOT="$TMP/root"
dpkg -x "$DEB" "$ROOT"
dpkg -x "$DATA_DEB" "$ROOT"
for f in usr/share/doc/riffislands/copyright usr/share/doc/riffislands/changelog.gz; do
  [ -s "$ROOT/$f" ] || fail "$f missing from the package"
done
cmp -s "$ROOT/usr/share/doc/riffislands/copyright" "$SRC/debian/copyright" || fail "the package's copyright is not debian/copyright"
# Nothing outside /usr, and nothing of the build left in it.
outside="$(cd "$ROOT" && find . -mindepth 1 -maxdepth 1 ! -name usr)"
[ -z "$outside" ] || fail "the package installs outside /usr: $outside"

bash "$SRC/tests/install/install_layout.sh" "$BUILD" "$DATA" "$SRC" "$ROOT/usr" games
echo "the package builds, passes lintian and installs what cmake --install does"
