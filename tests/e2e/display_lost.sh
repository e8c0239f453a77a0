#!/usr/bin/env bash
# The X server goes away under the running game (the session ends): the game
# ends at once with a message and exit code 1, not with a crash in its
# shutdown, and any options.dat it wrote is whole. Runs on an X server of its
# own, started and killed here, at three moments: during the splashes, on the
# loading screen and in the main menu with the name box.
source "$(dirname "$0")/lib.sh"
begin_test "$@"
command -v Xvfb > /dev/null || fail "Xvfb is not installed"

XPID=""
WIN=0  # the game's windows are on its own X server, not the one checked for message boxes
trap 'cleanup_game; [ -n "$XPID" ] && kill "$XPID" 2>/dev/null; rm -rf "$WORK"' EXIT

for after in 1 4 12; do
  rm -f options.dat User.dat
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 1024x768x24 -nolisten tcp > "$OUT/xvfb_$after.log" 2>&1 &
  XPID=$!
  read -r -t 10 -u "$fd" num || fail "the X server of this test did not start"
  exec {fd}>&-
  DISPLAY=":$num" "$BIN" > "$OUT/game_$after.log" 2>&1 &
  PID=$!
  sleep "$after"
  game_running || fail "the game ended before its X server went away ($after s)"
  kill "$XPID"
  wait "$XPID" 2>/dev/null || true
  XPID=""
  wait_exit 20
  note "X server gone after $after s: game exit code $RC"
  [ "$RC" = 1 ] || fail "after $after s the game ended with code $RC, not 1: $(tail -3 "$OUT/game_$after.log")"
  grep -q "the connection to the X server was lost" "$OUT/game_$after.log" \
    || fail "after $after s the game did not say why it ended"
  if [ -e options.dat ]; then
    [ "$(stat -c %s options.dat)" = 5 ] || fail "options.dat is not whole after $after s"
  fi
done
echo "the game ended cleanly each time its display went away"
