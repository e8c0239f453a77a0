/*
 * Turns each report the running game queued into a menu action: recorded result plus results
 * window, pause menu, or quitting.
 */
#include "menus/gamereports.h"

#include "game/level.h"
#include "menus/ingame.h"
#include "menus/quit.h"
#include "menus/results.h"
#include "menus/songlistmenu.h"

void ActOnGameReport(const TGameReport& report) {
    switch (report.What) {
        case TGameReport::LevelCompleted:
            RecordFreePlayResult(report.Stat);
            ShowLevelComplete(report.Stat, report.FinalLevel);
            break;
        case TGameReport::PauseAsked: ShowInGameMenu(report.SoundLost); break;
        case TGameReport::ExitAsked: QuitGame(); break;
    }
}

void ActOnGameReports() {
    // Without a game there is nothing to read.
    if (!Game) return;
    // Reports are handled in the order TakeReports returns them.
    for (const TGameReport& r : Game->TakeReports()) ActOnGameReport(r);
}
