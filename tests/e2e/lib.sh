# Shared helpers of the end-to-end scripts.
set -euo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }

need_display() {
  if [ -z "${DISPLAY:-}" ]; then
    echo "no X display: run under xvfb-run (test.sh does)"; exit 1
  fi
}

# A fresh working folder holding a copy (links) of the data folder, no saves.
make_workdir() {
  local data="$1" work
  work="$(mktemp -d /tmp/ri-e2e.XXXXXX)"
  if [ -d "$data" ]; then
    cp -as "$(realpath "$data")/." "$work/" 2>/dev/null || true
  fi
  echo "$work"
}

# Waits for the game's window; prints its id.
find_window() {
  local pid="$1" id=""
  for _ in $(seq 1 100); do
    id="$(xdotool search --pid "$pid" --onlyvisible 2>/dev/null | head -1 || true)"
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$pid" 2>/dev/null || fail "the game exited before showing a window"
    sleep 0.1
  done
  fail "no window appeared"
}

# Screenshot of the window into $1.
shot() { import -window "$2" "$1"; }

# Mean brightness (0..1) and size of a picture.
mean_of() { convert "$1" -colorspace Gray -format "%[fx:mean]" info:; }
size_of() { identify -format "%wx%h" "$1"; }
