# Shared helpers of the end-to-end scripts: the game in a fresh folder, real
# input through xdotool (XTEST, as a player's mouse and keyboard), screenshots
# and the checks made on them.
#
# Every screenshot is kept in $OUT (the test's output folder). Checks are made
# on a copy scaled to the 800x600 logical screen, so the same logical
# coordinates serve the full-screen and the windowed game.
set -euo pipefail

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
T0="$(date +%s.%N)"
LAST=""  # what the last check measured, for the log and failure messages
note() { awk -v t0="$T0" -v now="$(date +%s.%N)" -v m="$*" 'BEGIN { printf "-- [%5.1f s] %s\n", now - t0, m }'; }

need_display() {
  if [ -z "${DISPLAY:-}" ]; then
    echo "no X display: run under xvfb-run (test.sh does)"
    exit 1
  fi
}

# A fresh working folder holding a copy (links) of the data folder, no saves.
make_workdir() {
  local data="$1" work
  work="$(mktemp -d /tmp/ri-e2e.XXXXXX)"
  if [ -d "$data" ]; then
    cp -as "$(realpath "$data")/." "$work/" 2>/dev/null || true
  fi
  # Saves left in the data folder (a game once run there by hand) are not
  # taken: a test writing its own would write through the link into it.
  rm -f "$work"/User.dat* "$work"/options.dat* "$work"/settings.ini*
  echo "$work"
}

# The start of every script: its arguments (the game, the data folder, the
# output folder and, for the picture checks, the pack's pictures), an emptied
# output folder, and a fresh working folder made the current one. When the
# script ends, a game left running is stopped and the working folder removed.
begin_test() {
  BIN="$1"
  DATA="$2"
  OUT="$3"
  GFX="${4:-}"
  need_display
  # The checks compare the screen with the English pictures: the game must not
  # pick up the language of whoever runs the tests.
  unset LANGUAGE LC_ALL LC_MESSAGES
  export LANG=en_US.UTF-8
  rm -rf "$OUT"
  mkdir -p "$OUT"
  CHK="$OUT/scaled"
  WORK="$(make_workdir "$DATA")"
  trap 'cleanup_game; stop_pulse; rm -rf "$WORK"' EXIT
  cd "$WORK"
}

# Waits for the game's window; prints its id.
find_window() {
  local pid="$1" id=""
  for _ in $(seq 1 150); do
    id="$(xdotool search --pid "$pid" --onlyvisible 2>/dev/null | head -1 || true)"
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$pid" 2>/dev/null || fail "the game exited before showing a window"
    sleep 0.1
  done
  fail "no window appeared"
}

# Mean brightness (0..1) and size of a picture.
mean_of() { convert "$1" -colorspace Gray -format "%[fx:mean]" info:; }
size_of() { identify -format "%wx%h" "$1"; }

# Float comparisons: `fcmp "$a < 0.1"`.
fcmp() { awk "BEGIN { exit !($1) }"; }

# ---------------------------------------------------------------- the game

# Starts the game in the current folder (with any arguments given); sets PID
# and WIN. Its output goes to $OUT/game.log.
start_game() {
  "$BIN" "$@" > "$OUT/game.log" 2>&1 &
  PID=$!
  WIN="$(find_window "$PID")"
  note "game pid $PID, window $WIN"
}

game_running() { kill -0 "$PID" 2>/dev/null; }

# Fails telling how the game ended: its exit code, or the signal that ended
# it (the wait must run in this shell, the game's parent).
fail_ended() {
  local rc=0
  wait "$PID" 2>/dev/null || rc=$?
  if [ "$rc" -gt 128 ]; then fail "the game ended (killed by signal $((rc - 128))) $*"; fi
  fail "the game ended (exit code $rc) $*"
}

# Waits up to $1 seconds for the game to end by itself; sets RC.
wait_exit() {
  local limit="$1" t=0
  while game_running; do
    no_message_box
    sleep 0.2
    t=$((t + 1))
    if [ "$t" -gt $((limit * 5)) ]; then
      fail "the game did not end within $limit s"
    fi
  done
  RC=0
  wait "$PID" || RC=$?
}

# Asks the game to close the way the window manager would, and expects exit code 0.
close_game() {
  kill -TERM "$PID"
  wait_exit 20
  [ "$RC" -eq 0 ] || fail "exit code $RC after a close request"
}

# A private PulseAudio server with one null sink named "game" (what it plays
# can be recorded from "game.monitor"), for the game to play through as it
# does through a desktop's sound server. Its runtime folder is in $WORK; the
# game and pactl find it through the environment set here.
start_pulse() {
  command -v pulseaudio > /dev/null || fail "pulseaudio is not installed (scripts/install-deps.sh installs it)"
  export XDG_RUNTIME_DIR="$WORK/.run" PULSE_RUNTIME_PATH="$WORK/.run/pulse" PULSE_STATE_PATH="$WORK/.run/state"
  export PULSE_SERVER="unix:$WORK/.run/pulse/native" PULSE_COOKIE="$WORK/.run/cookie"
  mkdir -p "$PULSE_RUNTIME_PATH" "$PULSE_STATE_PATH"
  chmod 700 "$XDG_RUNTIME_DIR"
  # No startup script: nothing but the protocol and the sink, and no sink
  # put in place of one that goes away (so unloading it is a device lost).
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$WORK/.run/pulse/native" \
    -L "module-null-sink sink_name=game rate=48000" > "$OUT/pulseaudio.log" 2>&1 &
  PULSE_PID=$!
  for _ in $(seq 1 100); do pactl info > /dev/null 2>&1 && break; sleep 0.1; done
  pactl info > /dev/null 2>&1 || fail "the private PulseAudio server did not start: $(tail -5 "$OUT/pulseaudio.log")"
  note "PulseAudio $(pactl info | sed -n 's/^Server Version: //p') with a null sink"
}
stop_pulse() {
  if [ -n "${PULSE_PID:-}" ] && kill -0 "$PULSE_PID" 2>/dev/null; then
    kill "$PULSE_PID" 2>/dev/null || true
    wait "$PULSE_PID" 2>/dev/null || true
  fi
}

# Never leave a game running behind a failed test.
cleanup_game() {
  if [ -n "${PID:-}" ] && kill -0 "$PID" 2>/dev/null; then
    kill -CONT "$PID" 2>/dev/null || true
    kill -KILL "$PID" 2>/dev/null || true
    wait "$PID" 2>/dev/null || true
  fi
}

# Every viewable top-level window on the X screen other than the game's.
other_windows() {
  local me w
  me="$(printf '0x%x' "$WIN")"
  for w in $(xwininfo -root -children 2>/dev/null | awk -v me="$me" '$1 ~ /^0x/ && $1 != me { print $1 }'); do
    xwininfo -id "$w" 2>/dev/null | grep -q IsViewable && echo "$w"
  done
  return 0
}

# A message box of the game waits for a click nobody will make: keep its
# picture, answer it (so nothing hangs) and fail with what the game printed.
no_message_box() {
  local w
  w="$(other_windows | head -1)"
  [ -z "$w" ] && return 0
  import -window "$w" "$OUT/message_box.png" 2>/dev/null || true
  xdotool windowfocus --sync "$w" 2>/dev/null || true
  xdotool key Return 2>/dev/null || true
  fail "a message box opened (kept as message_box.png); the game said: $(tail -n 3 "$OUT/game.log" | tr '\n' ' ')"
}

# Keyboard input goes to the focused window; without a window manager nobody
# else gives the game the focus.
focus_game() { xdotool windowfocus --sync "$WIN" 2>/dev/null || xdotool windowfocus "$WIN"; }

# Window position and size on the X screen: WX WY WW WH.
window_geometry() {
  eval "$(xdotool getwindowgeometry --shell "$WIN")"
  WX=$X
  WY=$Y
  WW=$WIDTH
  WH=$HEIGHT
}

# Logical 800x600 point -> X screen point (SX, SY), through the same scaling
# and letterboxing the game uses.
to_screen() {
  window_geometry
  read -r SX SY < <(awk -v lx="$1" -v ly="$2" -v w="$WW" -v h="$WH" -v x="$WX" -v y="$WY" 'BEGIN {
      s = w / 800; if (h / 600 < s) s = h / 600
      ox = (w - 800 * s) / 2; oy = (h - 600 * s) / 2
      printf "%d %d\n", x + ox + lx * s + 0.5, y + oy + ly * s + 0.5 }')
}

# Moves the real pointer to a logical point.
move_to() {
  to_screen "$1" "$2"
  xdotool mousemove "$SX" "$SY"
}

# A click as a player makes it: move, rest a few frames (hover), press, hold, release.
click_at() {
  move_to "$1" "$2"
  sleep 0.25
  xdotool mousedown 1
  # The game looks at the held buttons once per frame, so a press released
  # before the next frame is not a click. Hold it long enough for a frame to
  # pass even when a busy machine leaves the software renderer a few frames
  # per second.
  sleep 0.5
  xdotool mouseup 1
  sleep 0.3
}

# Presses and drags with the left button from one logical point to another,
# resting at both ends long enough for the game to see them (see click_at).
drag() {
  move_to "$1" "$2"
  sleep 0.25
  xdotool mousedown 1
  sleep 0.5
  local i
  for i in 1 2 3 4; do
    move_to "$(awk -v a="$1" -v b="$3" -v i="$i" 'BEGIN { print a + (b - a) * i / 4 }')" \
      "$(awk -v a="$2" -v b="$4" -v i="$i" 'BEGIN { print a + (b - a) * i / 4 }')"
    sleep 0.08
  done
  sleep 0.6
  xdotool mouseup 1
  sleep 0.2
}

key() {
  xdotool key "$1"
  sleep 0.3
}

type_text() {
  xdotool type --delay 120 "$1"
  sleep 0.3
}

# ---------------------------------------------------------------- pictures

# Takes a screenshot of the game's window: $OUT/<name>.png as taken, and
# $CHK/<name>.png scaled to 800x600 for the checks. Sets IMG to the latter.
snap() {
  local name="$1"
  no_message_box
  mkdir -p "$CHK"
  # xwd reads the window in a few milliseconds; import takes up to a second on a busy machine.
  if command -v xwd > /dev/null; then
    xwd -id "$WIN" -silent -out "$CHK/$name.xwd" 2>/dev/null || fail "no screenshot of the window ($name)"
    convert "xwd:$CHK/$name.xwd" "$OUT/$name.png"
    rm -f "$CHK/$name.xwd"
  else
    import -window "$WIN" "$OUT/$name.png" 2>/dev/null || fail "no screenshot of the window ($name)"
  fi
  local size
  size="$(size_of "$OUT/$name.png")"
  if [ "$size" = "800x600" ]; then
    cp "$OUT/$name.png" "$CHK/$name.png"
  else
    # The 800x600 picture inside the window, without the bars beside or
    # above it on a screen of another shape.
    local crop
    crop="$(awk -v wh="$size" 'BEGIN { split(wh, d, "x"); w = d[1]; h = d[2]
        s = w / 800; if (h / 600 < s) s = h / 600
        pw = int(800 * s + 0.5); ph = int(600 * s + 0.5)
        printf "%dx%d+%d+%d\n", pw, ph, int((w - 800 * s) / 2), int((h - 600 * s) / 2) }')"
    convert "$OUT/$name.png" -crop "$crop" +repage -resize '800x600!' "$CHK/$name.png"
  fi
  IMG="$CHK/$name.png"
  SHOT_SIZE="$size"
}

# Spread of the grey levels of a region (0..1): a flat colour is near 0.
region_spread() {
  local img="$1" x="$2" y="$3" w="$4" h="$5"
  convert "$img" -crop "${w}x${h}+${x}+${y}" +repage -colorspace Gray -format "%[fx:standard_deviation]" info:
}

# Normalised difference of two same-sized pictures by an ImageMagick metric
# (RMSE, MSE): 0 (same) .. 1.
metric_of() {
  # compare prints "absolute (normalised)" on stderr and exits 1 when they differ.
  { compare -metric "$1" "$2" "$3" null: 2>&1 || true; } | sed -n 's/.*(\(.*\)).*/\1/p'
}

# Difference between a game picture and what the screen shows where it is
# drawn: root-mean-square over the picture's opaque pixels, 0 (same) .. 1.
# Transparent parts of the picture take the screen's own pixels, and the sum
# is divided by the picture's coverage, so a mostly transparent picture is
# judged on its visible part only. Optional: a part of the picture ("w h x y")
# to compare, for pictures partly covered by text or animation.
declare -A REF_SIZE
ref_diff() {
  local img="$1" ref="$2" x="$3" y="$4" sub="${5:-}" w h crop=() mse cov
  if [ -n "$sub" ]; then
    local sw sh sx sy
    read -r sw sh sx sy <<< "$sub"
    crop=(-crop "${sw}x${sh}+${sx}+${sy}")
    x=$((x + sx))
    y=$((y + sy))
    w="$sw"
    h="$sh"
  else
    [ -n "${REF_SIZE[$ref]:-}" ] || REF_SIZE[$ref]="$(identify -format "%w %h" "$ref")"
    read -r w h <<< "${REF_SIZE[$ref]}"
  fi
  # A screenshot scaled back from a larger screen and the picture are two
  # filterings of one drawing: compared a little softened, so thin lines and
  # soft edges count as the same where they are.
  local soft=()
  [ "${SHOT_SIZE:-800x600}" = 800x600 ] || soft=(-blur 0x1)
  # One pass: screen part, picture over it, squared difference, and coverage.
  read -r mse cov < <(convert "$img" -crop "${w}x${h}+${x}+${y}" +repage -alpha off \
    \( "$ref" "${crop[@]}" +repage -alpha set \) \
    \( -clone 0 -clone 1 -compose over -composite \) \
    \( -clone 0 "${soft[@]}" \) \( -clone 2 "${soft[@]}" \) \
    \( -clone 3 -clone 4 -compose difference -composite -alpha off -evaluate pow 2 \) \
    \( -clone 1 -alpha extract \) -delete 0-4 -format "%[fx:mean] " info: 2>/dev/null || echo "1 1"; echo)
  awk -v m="${mse:-1}" -v c="${cov:-1}" 'BEGIN { if (c < 0.01) c = 0.01; printf "%.4f\n", sqrt(m / c) }'
}

# The picture a check compares with: on a screen larger than 800x600 the game
# draws from the picture's 3x copy, and the screenshot is scaled back to
# 800x600 for the checks, so the 3x copy scaled down the same way is what it
# shows (the 1x picture, rasterised at its own size, differs at every edge).
ref_for_shot() {
  local ref="$1" big="${1%.png}@3x.png" small
  if [ "${SHOT_SIZE:-800x600}" = 800x600 ] || [ ! -f "$big" ]; then
    echo "$ref"
    return
  fi
  small="$CHK/ref_$(echo "${ref#"$GFX"/}" | tr '/' '_')"
  [ -f "$small" ] || convert "$big" -resize "$(identify -format "%wx%h" "$ref")!" "$small"
  echo "$small"
}

# True when a game picture is shown at (x, y) (logical): difference below max
# (1.25 times max on a scaled-up screen, whose softened comparison still
# differs a little where small things are drawn over the picture; another
# screen differs by 0.3 and more).
shows_ref() {
  local img="$1" ref="$2" x="$3" y="$4" max="$5" sub="${6:-}" d
  d="$(ref_diff "$img" "$(ref_for_shot "$ref")" "$x" "$y" "$sub")"
  [ "${SHOT_SIZE:-800x600}" = 800x600 ] || max="$(awk -v m="$max" 'BEGIN { printf "%.3f", m * 1.25 }')"
  LAST="${LAST:+$LAST; }$(basename "$ref") at $x,$y${sub:+ (part $sub)}: difference $d, at most $max expected"
  fcmp "$d <= $max"
}

# A button: its picture, or its picture under the pointer (<name>_on.png).
shows_button() {
  local img="$1" ref="$2" x="$3" y="$4" max="$5" sub="${6:-}" keep="$LAST"
  shows_ref "$img" "$ref" "$x" "$y" "$max" "$sub" && return 0
  LAST="$keep"
  shows_ref "$img" "${ref%.png}_on.png" "$x" "$y" "$max" "$sub"
}

# Not a blank screen: some brightness and some structure.
not_blank() {
  local img="${1:-$IMG}" m s
  m="$(mean_of "$img")"
  s="$(region_spread "$img" 0 0 800 600)"
  LAST="mean brightness $m, spread $s"
  fcmp "$m > 0.03 && $s > 0.03"
}

# Runs check "$@" on the current screenshot; fails the test with what was
# found. Checks describe what they measured in LAST (picture checks add to it);
# a bare fcmp keeps the LAST its caller set.
expect() {
  local what="$1" pre="$LAST"
  shift
  LAST=""
  if "$@"; then
    note "ok: $what (${LAST:-$pre})"
  else
    fail "$what: ${LAST:-$pre} (screenshot $(basename "$IMG"))"
  fi
}

# Takes screenshots named <name> until the check passes or the time runs out.
# The last screenshot stays as <name>.png. Usage: wait_screen <name> <seconds>
# <what> check args... (the check reads the screenshot from $IMG).
wait_screen() {
  local name="$1" limit="$2" what="$3"
  shift 3
  local start now
  start="$(date +%s.%N)"
  while :; do
    game_running || fail_ended "while waiting for: $what"
    snap "$name"
    LAST=""
    if "$@"; then
      note "ok: $what ($LAST)"
      return 0
    fi
    now="$(date +%s.%N)"
    fcmp "$now - $start > $limit" && fail "$what did not show within $limit s: $LAST (last screenshot $name.png)"
    sleep "${POLL:-0.25}"
  done
}

# Bytes of a file as hex, for comparing saved files.
hex_of() { od -An -v -tx1 "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }

# Little-endian bytes for the expected files: i32 N, u8 N.
le32() { printf '%02x %02x %02x %02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)); }

expect_file_hex() {
  local file="$1" want="$2" got
  [ -f "$file" ] || fail "$(basename "$file") was not written"
  got="$(hex_of "$file")"
  [ "$got" = "$want" ] || fail "$(basename "$file") holds [$got], expected [$want]"
  note "ok: $(basename "$file") is byte for byte [$got]"
}

# ---------------------------------------------------------------- saved files

# A profile "Ann" at level 1, current, as the first-run test proves the game
# writes it, and options.dat for volume 0.25 in a window.
ANN_USER_DAT="01 00 00 00 03 00 00 00 41 00 00 00 6e 00 00 00 6e 00 00 00 01 02 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
OPTIONS_WINDOWED="00 00 80 3e 00"

# Writes bytes given as hex pairs to a file.
write_hex() {
  local file="$1" hex="$2"
  printf "$(echo "$hex" | sed 's/\([0-9a-f][0-9a-f]\) */\\x\1/g')" > "$file"
}
write_profile_ann() { write_hex User.dat "$ANN_USER_DAT"; }
write_options_windowed() { write_hex options.dat "$OPTIONS_WINDOWED"; }

# The little-endian int32 at a byte offset of a file ("" past its end).
i32_at() { od -An -t d4 -j "$2" -N 4 "$1" | tr -d ' '; }

# The prize type names a profile may hold.
PRIZE_NAMES=" TPRIZE_10STARS TPRIZE_20STARS TPRIZE_10LINES TPRIZE_20LINES TPRIZE_10MELODY TPRIZE_20MELODY TPRIZE_30MELODY TPRIZE_25SERIES TPRIZE_50SERIES TPRIZE_75SERIES TPRIZE_100SERIES TPRIZE_X2 TPRIZE_X4 TPRIZE_ALLNOTES TPRIZE_NOTES TPRIZE_LINES TPRIZE_MELODY TPRIZE_LONG "

# Ann's User.dat after level 1 was completed: still one profile "Ann", current,
# now at level 2, with only known prize names, two scores and two star
# counts (level 2 not played), and nothing after them.
check_profile_after_level_1() {
  local f="$1" size head off p n i c name score1 score2 stars1 stars2
  [ -f "$f" ] || fail "$f is missing"
  size="$(stat -c %s "$f")"
  head="$(od -An -v -tx1 -N 22 "$f" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')"
  [ "$head" = "${ANN_USER_DAT:0:65}" ] || fail "$f: profile header [$head] is not Ann's, current, with progress"
  [ "$(i32_at "$f" 22)" = 2 ] || fail "$f: current level is $(i32_at "$f" 22), expected 2"
  p="$(i32_at "$f" 26)"
  [ "$p" -ge 0 ] && [ "$p" -le 18 ] || fail "$f: $p prizes"
  off=30
  for ((i = 0; i < p; i++)); do
    n="$(i32_at "$f" "$off")"
    [ -n "$n" ] && [ "$n" -gt 0 ] && [ "$n" -le 32 ] || fail "$f: prize name length '$n' at byte $off"
    name=""
    for ((c = 0; c < n; c++)); do
      name+="$(printf "\\x$(printf %x "$(i32_at "$f" $((off + 4 + 4 * c)))")")"
    done
    case "$PRIZE_NAMES" in *" $name "*) ;; *) fail "$f: unknown prize name '$name'" ;; esac
    note "prize won: $name"
    off=$((off + 4 + 4 * n))
  done
  score1="$(i32_at "$f" "$off")"
  score2="$(i32_at "$f" $((off + 4)))"
  stars1="$(i32_at "$f" $((off + 8)))"
  stars2="$(i32_at "$f" $((off + 12)))"
  [ $((off + 16)) -eq "$size" ] || fail "$f: $size bytes, expected $((off + 16)) for $p prizes and two levels"
  [ "$score1" -ge 0 ] && [ "$score2" -eq 0 ] || fail "$f: scores $score1, $score2"
  [ "$stars1" -ge 0 ] && [ "$stars1" -le 3 ] && [ "$stars2" -eq 0 ] || fail "$f: stars $stars1, $stars2"
  note "ok: $f holds Ann at level 2, $p prize(s), level 1 best score $score1 with $stars1 star(s)"
}

# ---------------------------------------------------------------- click targets
# Centres of the controls, in logical units: their gui.xml position (windows
# without one are centred on the screen) and the size of their picture.
MENU_MODE1="400 225"     # main menu "mode1": 240x66 at (400 centred, 192)
MENU_OPTIONS="293 302"   # "options": 190x52 at (198, 276)
MENU_QUIT="547 430"      # "quit": 190x52 at (452, 404)
MAP_PLAY="482 566"       # story map "play": 220x60 at (482 centred, 536)
MAP_BACK="318 566"       # "back": 64x64 at (318 centred, 534)
OPTIONS_FULL="456 116"   # options window at (20, 20): check box 32x32 at (420, 80)
OPTIONS_OK="270 534"     # "ok": 170x48 at (250 centred, 490)
OPTIONS_TIMING="660 408" # "timing": 170x48 at (640 centred, 364)
OPTIONS_CONTROLS="660 466" # "controls": 170x48 at (640 centred, 422)
OPTIONS_LANGUAGE="660 346" # "language": 170x48 at (640 centred, 302)
TIMING_START="160 450"   # timing window at (100, 90): "start" 170x48 at (110 centred, 336)
TIMING_OK="400 450"      # "ok" at (300 centred, 336)
PAUSE_RESUME="400 230"   # pause menu at (240, 110): "resume" 170x48 at (160 centred, 96)
PAUSE_EXIT="400 358"     # "main menu" 170x48 at (160 centred, 224)
RESULTS_MENU="521 486"   # results window at (1, 50): "menu" 72x72 at (520 centred, 400)
QUIT_YES="310 343"       # quit question: "yes" 170x48 placed by the box under its text at (225, 319)

# ---------------------------------------------------------------- screens
# Checks shared by the scripts, on $IMG, against the pack's pictures in $GFX.

# The main menu once its show animation has settled: logo, "options", "quit".
main_menu() {
  shows_ref "$IMG" "$GFX/menu/logo.png" 170 0 0.1 &&
    shows_button "$IMG" "$GFX/menu/btn_options.png" 198 276 0.1 &&
    shows_button "$IMG" "$GFX/menu/btn_quit.png" 452 404 0.1
}

# The story map: its compass and title (parts of the islands picture) and the
# left end of the "play" button (its caption covers the rest).
story_map() {
  shows_ref "$IMG" "$GFX/story/islands.png" 0 0 0.08 '80 95 650 210' &&
    shows_ref "$IMG" "$GFX/story/islands.png" 0 0 0.08 '230 60 290 425' &&
    shows_button "$IMG" "$GFX/menu/btn_big.png" 372 536 0.1 '30 60 0 0'
}
