// The neck as the things on it and over it see it. The items travelling down
// it, the pick and the displays over it ask it for the song time, the pick's
// line and the warm-up, hand it their sparks and score into the level's play
// session. TGryph is the neck; this small interface sits under the items, the
// pick and the displays so that none of them needs the neck's own header.
#pragma once
#include "fx/particles.h"
#include "game/session.h"

class TNeckHost {
public:
    explicit TNeckHost(TPlaySession& session) : Session(session) {}
    virtual ~TNeckHost() = default;
    TNeckHost(const TNeckHost&) = delete;
    TNeckHost& operator=(const TNeckHost&) = delete;

    // The level being played: statistics, score, hints and prizes.
    TPlaySession& Session;

    // The song clock in ms with its fraction.
    virtual double SongNowMs() const = 0;
    // The line the pick is on; -1 when the neck has no pick.
    virtual int PickLine() const = 0;
    // The warm-up level, its points multiplier (1, 2 or 4) and whether it is
    // at the gold rush.
    virtual float WarmUp() const = 0;
    virtual int PointsMult() const = 0;
    virtual bool GoldRush() const = 0;
    // An item's catch has started: the neck lights up and the pick pulses.
    virtual void CatchStarted() = 0;
    // Sparks drawn in front of the items.
    virtual void AddFrontEmitter(const TEmitterRef& e) = 0;
};
