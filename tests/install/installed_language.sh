#!/usr/bin/env bash
# installed_language.sh <build dir> <data dir> <pictures dir> <output dir>
# Installs the build into a temporary prefix and starts the installed launcher
# the way a German desktop does (LANG=de_DE.UTF-8, nothing else set): the main
# menu shows its German buttons, not the English ones. The player's folder
# holds a profile and windowed options, so the menu comes up without the name
# box.
set -euo pipefail
BUILD="$1"; DATA="$2"; GFX="$3"; OUT="$4"
source "$(dirname "$0")/../e2e/lib.sh"
if [ ! -f "$DATA/res.xml" ]; then
  echo "no content pack in $DATA (configured with RI_CONTENT=OFF?): nothing to install"
  exit 77
fi
need_display
rm -rf "$OUT"
mkdir -p "$OUT"
CHK="$OUT/scaled"
TMP="$(mktemp -d /tmp/ri-install-lang.XXXXXX)"
trap 'cleanup_game; rm -rf "$TMP"' EXIT
PREFIX="$TMP/prefix"
cmake --install "$BUILD" --prefix "$PREFIX" >"$TMP/install.log" 2>&1 || { cat "$TMP/install.log"; fail "cmake --install failed"; }
[ -s "$PREFIX/share/riffislands/data/media/String_de.dat" ] || fail "the German string table is not installed"

HOMEDIR="$TMP/home"
GAMEDIR="$HOMEDIR/.local/share/riffislands"
mkdir -p "$GAMEDIR"
(cd "$GAMEDIR" && write_profile_ann && write_options_windowed)

env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u XDG_DATA_HOME LANG=de_DE.UTF-8 HOME="$HOMEDIR" \
  "$PREFIX/bin/riffislands" >"$OUT/game.log" 2>&1 &
PID=$!
WIN="$(find_window "$PID")"
note "installed game pid $PID, window $WIN"

# A button in its German picture, plain or lit under the pointer.
shows_german_button() {
  shows_ref "$1" "$GFX/menu/$2.de.png" "$3" "$4" 0.1 || shows_ref "$1" "$GFX/menu/${2}_on.de.png" "$3" "$4" 0.1
}
german_menu() {
  shows_ref "$IMG" "$GFX/menu/logo.png" 170 0 0.1 &&
    shows_german_button "$IMG" btn_options 198 276 &&
    shows_german_button "$IMG" btn_quit 452 404 &&
    shows_german_button "$IMG" btn_help 198 404
}
[ -f "$GFX/menu/btn_options.de.png" ] || fail "the art build made no German buttons"
wait_screen 01_main_menu_de 60 "the German main menu" german_menu
d="$(ref_diff "$IMG" "$GFX/menu/btn_options.png" 198 276)"
LAST="English \"Options\" button: difference $d"
expect "the English button is not on screen" fcmp "$d > 0.1"
close_game
rm -rf "$CHK"
echo "the installed launcher started with LANG=de_DE.UTF-8 shows the German main menu"
