#!/usr/bin/env bash
# Started where there is no display at all (no DISPLAY, no Wayland): the game
# cannot open a window, so it says so and ends with a non-zero exit code,
# instead of playing its menu music in a process nobody can see or close.
# And with a display but a file it cannot do without missing (the menu music),
# it says which and ends with exit code 1, every time: tearing everything down
# on the way out used to crash now and then.
source "$(dirname "$0")/lib.sh"
begin_test "$@"

WIN=0  # no window will exist; message boxes have nowhere to show either
env -u DISPLAY -u WAYLAND_DISPLAY "$BIN" > "$OUT/game.log" 2>&1 &
PID=$!
wait_exit 20
note "exit code $RC"
[ "$RC" -ne 0 ] || fail "the game ended with exit code 0 without a display"
grep -q "window could not be opened" "$OUT/game.log" \
  || fail "the game did not say why it ended: $(tail -3 "$OUT/game.log" | tr '\n' ' ')"
echo "without a display the game ends at once with a message and exit code $RC"

rm -f media/music/menu.ogg
for run in 1 2; do
  RI_MESSAGE_BOX=stderr timeout 30 "$BIN" > "$OUT/missing_$run.log" 2>&1 && RC=0 || RC=$?
  [ "$RC" -eq 1 ] || fail "run $run with menu.ogg missing ended with exit code $RC, not 1"
  grep -q "menu.ogg not found" "$OUT/missing_$run.log" \
    || fail "run $run did not say what is missing: $(tail -3 "$OUT/missing_$run.log" | tr '\n' ' ')"
done
echo "with a file missing the game says which and ends with exit code 1, both runs"
