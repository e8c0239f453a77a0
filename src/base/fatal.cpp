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
    std::fflush(stdout);
    std::exit(kFatalExitCode);
}
