// Test helpers for the game layer. Header only: they need the game layer,
// which ri_testsupport itself does not link (the simulation harness uses
// them too).
#pragma once
#include <memory>

#include "fx/impulse.h"
#include "game/bat.h"
#include "game/display.h"
#include "game/hooks.h"
#include "game/level.h"
#include "gui/widget.h"

namespace testsupport {

// The game widget as the program keeps it: the whole screen, in the widget
// manager, hidden until a level starts.
inline void AddHiddenGame() {
    Game = std::make_shared<TGame>();
    Game->Resize(0, 0, 800, 600);
    WidgetManager->AddWidget(Game);
    Game->SetHided(1);
}

// Stops a level still running and drops what the game layer keeps between
// levels (the widgets, the game, the pick, the level's statistics, floating
// points, impulses and the hooks), so the next run starts clean.
inline void DropGame() {
    if (Game) Game->StopGame(0);
    WidgetManager = std::make_shared<TWidgetmanager>();
    Game.reset();
    FloatPointsList.clear();
    TImpulseEffectController::Reset();
    GameHooks = TGameHooks{};
}

}  // namespace testsupport
