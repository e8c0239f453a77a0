// Leaving the program from the menus (the main menu's and the pause menu's
// "quit", an exit the game reports).
#pragma once
#include <functional>

// Ends the program (the start-up sets it to TApp::Terminate). Unset, the
// process exits with code 0.
extern std::function<void()> MenuTerminate;

// MenuTerminate when set, otherwise the process exits with code 0.
void QuitGame();
