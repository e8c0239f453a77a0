#!/usr/bin/env bash
# check_metadata.sh <source dir> <build dir> <project version>
# What a software centre, a desktop and a Debian archive read about the game:
# the desktop entry and the store metadata pass their validators, the
# screenshots the metadata names are there, one version everywhere, the
# manual page is clean and tells every environment variable the game and its
# launcher read, and the package's copyright and dependencies keep up with
# content/LICENSES.md and scripts/install-deps.sh.
# Every problem is reported, then the script fails.
set -uo pipefail
SRC="$1"; BUILD="$2"; VERSION="$3"
P="$SRC/packaging"
METAINFO="$(ls "$BUILD"/packaging/*.metainfo.xml 2>/dev/null | head -1)"
[ -n "$METAINFO" ] || { echo "FAIL: no store metadata configured in $BUILD/packaging" >&2; exit 1; }
problems=0
fail() { echo "FAIL: $*" >&2; problems=$((problems + 1)); }
for tool in desktop-file-validate appstreamcli man; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

# --- validators
desktop-file-validate "$P/riffislands.desktop" || fail "desktop-file-validate rejects packaging/riffislands.desktop"
appstreamcli validate --no-net "$METAINFO" || fail "appstreamcli rejects the store metadata"

# --- the metadata points at things that exist
desktop_id="$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$METAINFO")"
[ -f "$P/$desktop_id" ] || fail "the metadata launches '$desktop_id', which is not packaging/$desktop_id"
binary="$(sed -n 's|.*<binary>\(.*\)</binary>.*|\1|p' "$METAINFO")"
exec_line="$(sed -n 's/^Exec=//p' "$P/riffislands.desktop")"
[ "$binary" = "$exec_line" ] || fail "the metadata provides '$binary', the desktop entry starts '$exec_line'"
homepage="$(sed -n 's|.*<url type="homepage">\(.*\)</url>.*|\1|p' "$METAINFO")"
shots=0
while IFS='|' read -r w h url; do
  shots=$((shots + 1))
  file="$P/${url#"$homepage"}"
  if [ ! -f "$file" ]; then fail "screenshot $url is not in the sources ($file)"; continue; fi
  # A PNG's size is in its header: width and height, big-endian, at byte 16.
  size="$(head -c 24 "$file" | od -An -tx1 -v | tr -d ' \n' |
          sed -nE 's/^89504e470d0a1a0a.{16}(.{8})(.{8})$/PNG \1 \2/p' |
          { read -r m wx hx; [ -n "${hx:-}" ] && echo "$m $((16#$wx))x$((16#$hx))"; })"
  [ "$size" = "PNG ${w}x${h}" ] || fail "${file#"$SRC/"} is '$size', the metadata says PNG ${w}x${h}"
done < <(sed -n 's|.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)">\(.*\)</image>.*|\1\|\2\|\3|p' "$METAINFO")
[ "$shots" -gt 0 ] || fail "the metadata shows no screenshot"

# --- one version: the build, the newest release in the metadata, the package
meta_version="$(grep -o '<release version="[^"]*"' "$METAINFO" | head -1 | cut -d'"' -f2)"
deb_version="$(sed -n '1s/^riffislands (\([^)-]*\).*/\1/p' "$SRC/debian/changelog")"
[ "$meta_version" = "$VERSION" ] || fail "the newest release in the metadata is '$meta_version', the build is $VERSION"
[ "$deb_version" = "$VERSION" ] || fail "debian/changelog is at '$deb_version', the build is $VERSION"

# --- the manual page: no warnings from man/groff (lintian asks the same),
# and every variable read through getenv in the game, plus the launcher's
man_warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$P/riffislands.6" 2>&1 >/dev/null)"
[ -z "$man_warnings" ] || fail "the manual page has warnings: $man_warnings"
# (the launcher's own: what it uses without setting it first).
launcher_set="$(grep -oE '^[[:space:]]*[A-Z_][A-Z0-9_]*=' "$P/riffislands.in" | tr -d ' =' | sort -u)"
launcher_used="$(grep -oE '\$\{?[A-Z_][A-Z0-9_]*' "$P/riffislands.in" | tr -d '${' | sort -u)"
vars="$( (grep -rhoE 'getenv\("[A-Z_][A-Z0-9_]*"\)' "$SRC/src" | sed -E 's/.*"(.*)".*/\1/'
          comm -23 <(echo "$launcher_used") <(echo "$launcher_set")) | sort -u)"
for v in $vars; do
  grep -qx "\.B $v" "$P/riffislands.6" || fail "the manual page does not explain $v (under ENVIRONMENT, as .B $v)"
done

# --- debian/copyright names every outside licence of the content pack
# (content/LICENSES.md spells them out; the table maps them to DEP-5 names)
declare -A dep5=(["SIL Open Font License 1.1"]="OFL-1.1" ["Bitstream Vera licence"]="Bitstream-Vera")
while IFS= read -r name; do
  short="${dep5[$name]:-}"
  if [ -z "$short" ]; then
    fail "content/LICENSES.md names '$name': add it to debian/copyright and to the table in this script"
  elif ! grep -qx "License: $short" "$SRC/debian/copyright"; then
    fail "debian/copyright has no text of $short ('$name')"
  fi
done < <(grep -oE 'SIL Open Font License [0-9.]+|Bitstream Vera licence|[A-Z][A-Za-z ]* (licence|License) [0-9.]+' \
           "$SRC/content/LICENSES.md" | sort -u)
# Every licence a Files paragraph uses has its text in a paragraph of its own.
for short in $(sed -n 's/^License: //p' "$SRC/debian/copyright" | sort -u); do
  text_lines="$(awk -v l="License: $short" '$0==l{f=1;n=0;next} f&&/^ /{n++} f&&!/^ /{if(n>1)print n;f=0} END{if(f&&n>1)print n}' \
                "$SRC/debian/copyright" | head -1)"
  [ -n "$text_lines" ] || fail "debian/copyright uses $short without its text"
done
grep -q 'License: CC-BY-4.0' "$SRC/debian/copyright" || fail "debian/copyright does not license the content (CC BY 4.0)"

# --- debian/control builds with what the install script installs to build
# the game and its content (tests-only tools and the sanitizer compiler aside)
control="$(sed -n '/^Build-Depends:/,/^$/p;/^Recommends:/,/^[A-Z]/p' "$SRC/debian/control")"
for pkg in $(awk '/^ *# (build|the game|the content pack)$/{f=1;next} /^ *#/{f=0} /^\)/{f=0} f' "$SRC/scripts/install-deps.sh"); do
  case "$pkg" in build-essential|clang|libclang-rt-*) continue ;; esac
  grep -qE "^ ${pkg}[ ,(]" <<<"$control" || fail "scripts/install-deps.sh installs $pkg to build, debian/control does not name it"
done

[ "$problems" -eq 0 ] || { echo "$problems problem(s)" >&2; exit 1; }
echo "desktop entry, store metadata ($shots screenshots), manual page, copyright and dependencies OK"
