// A player that plays only through the input a person has: it looks at the
// items on the neck and at the pick, moves the mouse so the pick is on the
// right line in time, presses the button for stars (and frets), holds the
// space bar for frets and stays on a long note's line while its tail passes.
//
//   perfect: every note, star and fret, long notes held to their end;
//   fair:    about 15 % of the notes and frets missed, some star clicks late
//            and some long notes let go early (seeded, so runs repeat);
//   idle:    touches nothing (the pick rests on line 1 and catches only what
//            comes down that line, never a fret and never a clicked star).
#pragma once
#include <cstdint>
#include <random>
#include <set>

class TItem;

namespace sim {

enum class BotMode { Perfect, Fair, Idle };
const char* BotModeName(BotMode m);

class Bot {
public:
    explicit Bot(BotMode mode, uint32_t seed = 1);
    // Feeds the input for the coming frame of frameMs milliseconds.
    void BeforeFrame(uint32_t frameMs);
    // Forgets the last level (called by the harness at a level start).
    void Reset();
    BotMode Mode() const { return mode_; }

    int presses = 0;  // button presses made

private:
    // Fair play decides once per chart event what the player gets wrong.
    bool Fumbles(const TItem& item, int salt, double chance);

    BotMode mode_;
    uint32_t seed_;
    bool buttonDown_ = false;
    bool spaceDown_ = false;
    const void* pressedFor_ = nullptr;  // the star or fret the held button is for
    int downFrames_ = 0;
    // A fair player who misses a click presses nothing else until the
    // fumbled item's window has closed (GameTime): a press meant for the next
    // one would still count for it.
    float fumbleEnds_ = -1e9f;
};

}  // namespace sim
