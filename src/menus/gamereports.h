// The menus' answer to what the game reports: the results window at the end
// of a level (a free-play song's result is recorded first), the pause menu,
// the end of the program. Runs after the widget manager's update pass, so no
// window opens while the manager walks its list.
#pragma once

struct TGameReport;

// Takes the game's reports and acts on each, oldest first.
void ActOnGameReports();
void ActOnGameReport(const TGameReport& report);
