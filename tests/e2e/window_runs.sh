#!/usr/bin/env bash
# The game starts in a fresh folder with no sound device, opens its window
# (full screen on a first start: it covers the X screen), keeps drawing
# frames, and ends with exit code 0 when asked to close.
source "$(dirname "$0")/lib.sh"
begin_test "$@"
start_game
# On a loaded machine the first picture can take a few seconds: wait for it.
for i in $(seq 1 60); do
  sleep 0.5
  game_running || fail "the game stopped running"
  snap window_runs_1
  not_blank && break
done
sleep 1
snap window_runs_2
screen="$(xdotool getdisplaygeometry | tr ' ' x)"
[ "$SHOT_SIZE" = "$screen" ] || fail "a first start is full screen, but the window is $SHOT_SIZE on a $screen screen"
expect "the window is not blank" not_blank
# Frames keep coming: within a few seconds the picture changes (splash fading).
changed=0
for i in $(seq 3 30); do
  sleep 0.3
  snap "window_runs_$i"
  changed="$(metric_of RMSE "$CHK/window_runs_2.png" "$IMG")"
  fcmp "$changed > 0.005" && break
  rm -f "$OUT/window_runs_$i.png"
done
LAST="difference to the second screenshot: $changed"
expect "the picture changes (frames are drawn)" fcmp "$changed > 0.005"
game_running || fail "the game stopped running"
# Still in the splashes: a close request ends the game now, not after loading.
asked="$(date +%s.%N)"
close_game
took="$(awk -v a="$asked" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')"
note "closed $took s after the request"
fcmp "$took < 4" || fail "the game took $took s to close during the splashes"
rm -rf "$CHK"
echo "window ran, drew frames and closed cleanly"
