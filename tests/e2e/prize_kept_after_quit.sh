#!/usr/bin/env bash
# A prize won in a level that is never finished stays won: level 1 starts,
# the space bar is held until the first frets have come down (a caught fret
# wins the "frets" prize), Esc and "exit to menu" leave the level, and closing
# the window ends the game. User.dat holds the prize, and still holds it after
# the game has been started and closed once more.
source "$(dirname "$0")/lib.sh"
begin_test "$@"
write_profile_ann
write_options_windowed

level_play() {
  shows_ref "$IMG" "$GFX/skins/dusk/neck.png" 100 208 0.06 '140 200 0 190' &&
    shows_ref "$IMG" "$GFX/skins/dusk/neck.png" 100 208 0.06 '140 200 462 190'
}
pause_menu() {
  shows_ref "$IMG" "$GFX/ui/dialog_up.png" 340 80 0.1 &&
    shows_button "$IMG" "$GFX/ui/button.png" 315 334 0.1 '24 48 0 0'
}
PAUSE_EXIT="400 358"  # pause menu at (240, 110): "exit_to_menu" 170x48 at (160 centred, 224)

# The prize names a profile file holds, one a line (the header is Ann's: 30 bytes).
prizes_in() {
  local f="$1" p off=30 i n c name
  p="$(i32_at "$f" 26)"
  for ((i = 0; i < p; i++)); do
    n="$(i32_at "$f" "$off")"
    name=""
    for ((c = 0; c < n; c++)); do
      name+="$(printf "\\x$(printf %x "$(i32_at "$f" $((off + 4 + 4 * c)))")")"
    done
    echo "$name"
    off=$((off + 4 + 4 * n))
  done
}
expect_prize_saved() {
  local names
  names="$(prizes_in User.dat | tr '\n' ' ')"
  case " $names" in
    *" TPRIZE_LINES "*) note "ok: User.dat holds the prizes: $names($1)" ;;
    *) fail "User.dat holds no TPRIZE_LINES ($1); its prizes: [${names}]" ;;
  esac
}

start_game
focus_game
wait_screen 01_main_menu 40 "the main menu" main_menu
click_at $MENU_MODE1
wait_screen 02_story_map 15 "the story map" story_map
click_at $MAP_PLAY
wait_screen 03_level 20 "level 1 playing" level_play
started="$(date +%s)"

# Level 1's first frets reach the catch line about 7.9 and 11.8 s into the song.
focus_game
xdotool keydown space
while [ $(($(date +%s) - started)) -lt 14 ]; do
  game_running || fail "the game ended during the level"
  sleep 0.5
done
xdotool keyup space
snap 04_after_the_frets

key Escape
wait_screen 05_pause_menu 10 "the pause menu" pause_menu
click_at $PAUSE_EXIT
wait_screen 06_main_menu 15 "the main menu after leaving the level" main_menu

# Closed the way the window manager closes it: nothing is saved at this point.
close_game
note "ok: the game ended with exit code 0"
expect_prize_saved "after the close"

start_game
focus_game
wait_screen 07_main_menu_again 40 "the main menu after a new start" main_menu
close_game
expect_prize_saved "after a second start"
rm -rf "$CHK"
echo "a prize won in a level left unfinished is in User.dat after quitting and starting again"
