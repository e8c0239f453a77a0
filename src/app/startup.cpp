// The program's start and the start-up sequence.
#include <cstdio>

#include "app/app.h"
#include "app/globals.h"
#include "gui/widget.h"
#include "platform/display.h"
#include "platform/sound.h"

int TApp::Init() {
    if (FullScreen)
        SetDisplayFullScreen();
    else
        SetDisplayWindowed();
    CenterWindow();
    return 0;
}

int TApp::Run(int mode, int arg) {
    (void)arg;
    StartMode = mode;
    RunLoop();
    return 0;
}

int RunGame(int argc, char** argv) {
    (void)argc;
    (void)argv;
    plat::SeedRnd(plat::Millisecs());
    plat::SetWindowTitle("Riff Islands");
    plat::InitAudio(plat::AudioBackend::Auto);
    TApp::Init();
    TApp::Run(START_MODE_MENU, 1);
    return 0;
}
