#!/usr/bin/env bash
# install_layout.sh <build dir> <data dir> <source dir> [<installed prefix> <launcher dir>]
# Installs the build into a temporary prefix (a path with a space in it) and
# checks what a player and a desktop get: the files, the desktop entry, the
# icons, the store metadata, the manual page, and what the launcher does in a
# fresh home folder and in one that already holds saves.
# Given an installed prefix (e.g. the usr/ of an unpacked package) and the
# folder of the launcher in it (bin, or games in the package), it checks that
# one instead of installing; the launcher checks change files there.
set -euo pipefail
BUILD="$1"; DATA="$2"; SRC="$3"; INSTALLED="${4:-}"; BINDIR="${5:-bin}"
fail() { echo "FAIL: $*" >&2; exit 1; }
if [ ! -f "$DATA/res.xml" ]; then
  echo "no content pack in $DATA (configured with RI_CONTENT=OFF?): nothing to install"
  exit 77
fi

TMP="$(mktemp -d /tmp/ri-install.XXXXXX)"
trap 'rm -rf "$TMP"' EXIT
if [ -n "$INSTALLED" ]; then
  PREFIX="$INSTALLED"
else
  PREFIX="$TMP/pre fix"
  cmake --install "$BUILD" --prefix "$PREFIX" >"$TMP/install.log" 2>&1 || { cat "$TMP/install.log"; fail "cmake --install failed"; }
fi

# --- layout
for f in "$BINDIR/riffislands" lib/riffislands/riffislands; do
  [ -f "$PREFIX/$f" ] && [ -x "$PREFIX/$f" ] || fail "$f missing or not executable"
done
head -c 4 "$PREFIX/lib/riffislands/riffislands" | grep -q "ELF" || fail "lib/riffislands/riffislands is not a program"
head -1 "$PREFIX/$BINDIR/riffislands" | grep -q '^#!' || fail "$BINDIR/riffislands is not a script"
D="$PREFIX/share/riffislands/data"
for f in res.xml gui.xml media/data.pak media/levels.xml media/skins.xml media/StringE.dat; do
  [ -s "$D/$f" ] || fail "share/riffislands/data/$f missing or empty"
done
songs=0
for s in "$D"/media/songs/*/; do
  for f in notes.mid guitar.ogg song.ogg; do [ -s "$s$f" ] || fail "${s#"$D/"}$f missing"; done
  songs=$((songs + 1))
done
[ "$songs" -gt 0 ] || fail "no song installed"
# The installed data mirrors the built data folder, minus anyone's saves.
(cd "$DATA" && find . -type f ! -name 'User.dat*' ! -name 'options.dat*' | sort) >"$TMP/built"
(cd "$D" && find . -type f | sort) >"$TMP/installed"
diff -q "$TMP/built" "$TMP/installed" >/dev/null || { diff "$TMP/built" "$TMP/installed" | head; fail "installed data differs from the data folder"; }
if find "$D" \( -name 'User.dat*' -o -name 'options.dat*' \) | grep -q .; then fail "a save was installed"; fi

DESKTOP="$PREFIX/share/applications/riffislands.desktop"
[ -f "$DESKTOP" ] || fail "share/applications/riffislands.desktop missing"
grep -qx "Exec=riffislands" "$DESKTOP" || fail "the desktop entry does not start the launcher"
grep -qx "Icon=riffislands" "$DESKTOP" || fail "the desktop entry names another icon"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$DESKTOP" || fail "desktop-file-validate rejects the desktop entry"
fi
PNG="$PREFIX/share/icons/hicolor/256x256/apps/riffislands.png"
SVG="$PREFIX/share/icons/hicolor/scalable/apps/riffislands.svg"
[ -s "$PNG" ] && [ -s "$SVG" ] || fail "icons missing"
[ "$(head -c 8 "$PNG" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "the 256x256 icon is not a PNG"
if command -v identify >/dev/null; then
  [ "$(identify -format '%wx%h' "$PNG")" = "256x256" ] || fail "the icon is $(identify -format '%wx%h' "$PNG"), not 256x256"
fi

METAINFO="$PREFIX/share/metainfo/org.riffislands.RiffIslands.metainfo.xml"
[ -s "$METAINFO" ] || fail "share/metainfo/org.riffislands.RiffIslands.metainfo.xml missing"
grep -q '<launchable type="desktop-id">riffislands.desktop</launchable>' "$METAINFO" ||
  fail "the store metadata does not name the installed desktop entry"
# dh_compress gzips manual pages in a package; cmake --install does not.
MAN="$(ls "$PREFIX/share/man/man6/riffislands.6" "$PREFIX/share/man/man6/riffislands.6.gz" 2>/dev/null | head -1 || true)"
[ -n "$MAN" ] || fail "share/man/man6/riffislands.6 missing"
if command -v man >/dev/null; then
  man -l "$MAN" 2>/dev/null | grep -q "RIFFISLANDS(6)" || fail "man cannot show the installed manual page"
fi

# --- the launcher, with the game replaced by a stub that tells where it ran
REAL="$TMP/riffislands.real"
mv "$PREFIX/lib/riffislands/riffislands" "$REAL"
cat >"$PREFIX/lib/riffislands/riffislands" <<'STUB'
#!/bin/sh
pwd -P >"$STUB_OUT"
echo "$#:$*" >>"$STUB_OUT"
exit 3
STUB
chmod +x "$PREFIX/lib/riffislands/riffislands"
export STUB_OUT="$TMP/stub.out"
HOMEDIR="$TMP/home dir"
mkdir -p "$HOMEDIR"
GAMEDIR="$HOMEDIR/.local/share/riffislands"

# A fresh home: the folder is made and filled with links to every data entry;
# the arguments and the exit code pass through.
rc=0
env -u XDG_DATA_HOME HOME="$HOMEDIR" "$PREFIX/$BINDIR/riffislands" "a b" c || rc=$?
[ "$rc" -eq 3 ] || fail "the launcher gave exit code $rc, not the game's 3"
[ "$(sed -n 1p "$STUB_OUT")" = "$(cd "$GAMEDIR" && pwd -P)" ] || fail "the game did not run in $GAMEDIR"
[ "$(sed -n 2p "$STUB_OUT")" = "2:a b c" ] || fail "arguments changed on the way: $(sed -n 2p "$STUB_OUT")"
for e in "$D"/*; do
  n="$(basename "$e")"
  [ -L "$GAMEDIR/$n" ] || fail "no link for $n in the player's folder"
  [ "$(readlink -f "$GAMEDIR/$n")" = "$(readlink -f "$e")" ] || fail "$n links to $(readlink "$GAMEDIR/$n")"
done
[ -s "$GAMEDIR/media/levels.xml" ] || fail "the data cannot be reached through the links"

# A home with saves and a link left by an older install: the saves stay
# byte for byte, the old link points at this install again.
# A real save with a story part way through (a seed of the profile fuzzer).
cp "$SRC/fuzz/profiles/seeds/story.dat" "$GAMEDIR/User.dat" || fail "no sample save in the sources"
printf '\000\000\000\077\000' >"$GAMEDIR/options.dat"  # volume 0.5, in a window
cp "$GAMEDIR/User.dat" "$TMP/User.dat.before"
cp "$GAMEDIR/options.dat" "$TMP/options.dat.before"
rm "$GAMEDIR/res.xml"
ln -s /nonexistent/old/res.xml "$GAMEDIR/res.xml"
env -u XDG_DATA_HOME HOME="$HOMEDIR" "$PREFIX/$BINDIR/riffislands" >/dev/null || true
[ -f "$GAMEDIR/User.dat" ] && [ ! -L "$GAMEDIR/User.dat" ] || fail "User.dat is no longer a real file"
cmp -s "$GAMEDIR/User.dat" "$TMP/User.dat.before" || fail "User.dat was changed"
cmp -s "$GAMEDIR/options.dat" "$TMP/options.dat.before" || fail "options.dat was changed"
[ "$(readlink -f "$GAMEDIR/res.xml")" = "$(readlink -f "$D/res.xml")" ] || fail "a stale link was kept"

# XDG_DATA_HOME is honoured; a launcher reached through a link still finds the game.
ln -s "$PREFIX/$BINDIR/riffislands" "$TMP/linked-launcher"
HOME="$HOMEDIR" XDG_DATA_HOME="$TMP/xdg" "$TMP/linked-launcher" >/dev/null || true
[ "$(sed -n 1p "$STUB_OUT")" = "$(cd "$TMP/xdg/riffislands" && pwd -P)" ] || fail "XDG_DATA_HOME was not used"

# --- the real game for a moment, when there is a display: it starts from the
# launcher, shows its window, and writes nothing into the installed data.
mv "$REAL" "$PREFIX/lib/riffislands/riffislands"
if [ -n "${DISPLAY:-}" ] && command -v xdotool >/dev/null; then
  env -u XDG_DATA_HOME HOME="$HOMEDIR" "$PREFIX/$BINDIR/riffislands" >"$TMP/game.log" 2>&1 &
  pid=$!
  win=""
  for _ in $(seq 1 100); do
    win="$(xdotool search --pid "$pid" --onlyvisible 2>/dev/null | head -1 || true)"
    [ -n "$win" ] && break
    kill -0 "$pid" 2>/dev/null || { cat "$TMP/game.log"; fail "the installed game ended before showing a window"; }
    sleep 0.1
  done
  [ -n "$win" ] || { kill "$pid"; fail "the installed game showed no window"; }
  sleep 1
  kill -0 "$pid" 2>/dev/null || fail "the installed game stopped"
  kill -TERM "$pid"
  rc=0; wait "$pid" || rc=$?
  [ "$rc" -eq 0 ] || fail "the installed game ended with $rc when closed"
  cmp -s "$GAMEDIR/User.dat" "$TMP/User.dat.before" || fail "User.dat was changed by a start"
  cmp -s "$GAMEDIR/options.dat" "$TMP/options.dat.before" || fail "options.dat was changed by a start"
  (cd "$D" && find . -type f | sort) >"$TMP/installed.after"
  cmp -s "$TMP/installed" "$TMP/installed.after" || fail "the game wrote into the installed data"
  echo "the installed game started from the launcher and closed cleanly"
else
  echo "no display: the real game was not started"
fi
echo "install layout, desktop entry, icons and launcher OK ($songs songs)"
