#include "game/session.h"

#include "game/display.h"
#include "game/hooks.h"

void TPlaySession::Award(int points, const TVectorRef& pos, int preset) {
    Points += points;
    TFloatPoints::Create(points, pos, preset);
}

void TPlaySession::Hint(const std::string& word) {
    if (Hints) Hints->SendEvent(word);
}

void TPlaySession::Prize(const std::string& word) {
    if (PrizeSink)
        PrizeSink(word);
    else
        hooks::PrizesSendEvent(word);
}
