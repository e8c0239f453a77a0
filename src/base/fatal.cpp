#include "base/fatal.h"

#include <cstdio>
#include <cstdlib>

#include "platform/display.h"
#include "platform/sound.h"

void FatalError(const std::string& text) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
    plat::ShowMessageBox("Riff Islands", text);
    plat::ShutdownAudio();
    // Straight out: the widgets, pictures and fonts held by globals are not
    // torn down one by one behind a window and a GL driver that may already be
    // half gone (that crashed now and then). Saves are written whole or not at
    // all, so nothing is lost by skipping them; open files are flushed.
    std::fflush(nullptr);
    std::_Exit(kFatalExitCode);
}
