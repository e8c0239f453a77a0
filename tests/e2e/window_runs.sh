#!/usr/bin/env bash
# The game starts in a fresh folder with no sound device, opens its 800x600
# window, keeps drawing frames, and ends with exit code 0 when asked to close.
source "$(dirname "$0")/lib.sh"
BIN="$1"; DATA="$2"; OUT="$3"
need_display
mkdir -p "$OUT"
WORK="$(make_workdir "$DATA")"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
"$BIN" > "$OUT/window_runs.log" 2>&1 &
PID=$!
WIN="$(find_window "$PID")"
sleep 2
kill -0 "$PID" 2>/dev/null || fail "the game stopped running"
shot "$OUT/window_runs_1.png" "$WIN"
sleep 1
shot "$OUT/window_runs_2.png" "$WIN"
[ "$(size_of "$OUT/window_runs_1.png")" = "800x600" ] || fail "window is $(size_of "$OUT/window_runs_1.png"), not 800x600"
m="$(mean_of "$OUT/window_runs_2.png")"
awk -v m="$m" 'BEGIN { exit !(m > 0.02) }' || fail "the window is blank (mean brightness $m)"
kill -0 "$PID" 2>/dev/null || fail "the game stopped running"
kill -TERM "$PID"
rc=0; wait "$PID" || rc=$?
[ "$rc" -eq 0 ] || fail "exit code $rc after close"
echo "window ran, drew frames (mean brightness $m) and closed cleanly"
