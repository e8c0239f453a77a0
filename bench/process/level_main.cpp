// ri-bench-level <level id>: the game as src/main.cpp starts it (the whole
// start-up sequence, splashes included, then the real frame loop), except
// that it goes straight into a level instead of the main menu, the way the
// game's own "game" start mode does. bench_process runs it in a data folder
// and reads its memory from outside.
#include <cstdlib>

#include "app/app.h"
#include "data/strings.h"
#include "gui/layout.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/sound.h"
#include "platform/text.h"

int main(int argc, char** argv) {
    const int level = argc > 1 ? std::atoi(argv[1]) : 1;
    LoadGuiXml("gui.xml");
    plat::SeedRnd(plat::Millisecs());
    LoadStringTable("media/StringE.dat");
    plat::SetWindowTitle(plat::Utf16To8(GetString(110)));
    plat::InitAudio(plat::AudioBackend::Auto);
    TApp::Init();
    TApp::Run(START_MODE_GAME, level);
    return 0;
}
