#!/usr/bin/env bash
# Leaving the game: from the story map "back" returns to the main menu;
# "quit" asks its question; Esc answers no and the game goes on; "quit" again
# and "yes" end the process with exit code 0, the saved files untouched.
source "$(dirname "$0")/lib.sh"
begin_test "$@"
write_profile_ann
write_options_windowed

# The question: the quit picture on top of the message box, "yes" and "no"
# under the one-line text.
quit_question() {
  shows_ref "$IMG" "$GFX/ui/label_quit.png" 280 158 0.08 &&
    shows_button "$IMG" "$GFX/ui/button.png" 225 319 0.1 '24 48 0 0' &&
    shows_button "$IMG" "$GFX/ui/button.png" 405 319 0.1 '24 48 146 0'
}
no_question() {
  ! shows_ref "$IMG" "$GFX/ui/label_quit.png" 280 158 0.08 && LAST="no quit question ($LAST)"
}

start_game
focus_game
wait_screen 01_main_menu 40 "the main menu" main_menu

click_at $MENU_MODE1
wait_screen 02_story_map 15 "the story map" story_map
click_at $MAP_BACK
wait_screen 03_main_menu_again 15 "the main menu after back" main_menu

click_at $MENU_QUIT
wait_screen 04_quit_question 10 "the quit question" quit_question
focus_game
key Escape
sleep 0.5
snap 05_question_answered_no
expect "Esc closes the question" no_question
expect "the main menu is still there" main_menu
game_running || fail "the game ended on Esc"

click_at $MENU_QUIT
wait_screen 06_quit_question_again 10 "the quit question again" quit_question
click_at $QUIT_YES
wait_exit 15
[ "$RC" -eq 0 ] || fail "exit code $RC after quit"
note "ok: the game ended with exit code 0"
expect_file_hex User.dat "$ANN_USER_DAT"
expect_file_hex options.dat "$OPTIONS_WINDOWED"
rm -rf "$CHK"
echo "back and quit with its question end the game cleanly"
