/*
 * Hands quitting to MenuTerminate when set; otherwise flushes stdout and exits the process at
 * once.
 */
#include "menus/quit.h"

#include <cstdio>
#include <cstdlib>

std::function<void()> MenuTerminate;

void QuitGame() {
    if (MenuTerminate) {
        MenuTerminate();
        return;
    }
    std::fflush(stdout);
    std::exit(0);
}
