/*
 * Adds each award to the level's score, then hands awards, hints and prizes to whichever sinks are
 * set, and sends prizes through the game's hooks when no prize sink is set.
 */
#include "game/session.h"

#include "game/hooks.h"

void TPlaySession::Award(int points, const TVectorRef& pos, int preset) {
    Points += points;
    if (ShowAward) ShowAward(points, pos, preset);
}

void TPlaySession::Hint(const std::string& word) {
    if (HintSink) HintSink(word);
}

void TPlaySession::Prize(const std::string& word) {
    if (PrizeSink)
        PrizeSink(word);
    else
        hooks::PrizesSendEvent(word);
}
