#include "bot.h"

#include <algorithm>
#include <vector>

#include "base/comfort.h"
#include "base/globals.h"
#include "game/bat.h"
#include "game/geometry.h"
#include "game/gryph.h"
#include "game/items.h"
#include "game/level.h"
#include "platform/input.h"

namespace sim {

const char* BotModeName(BotMode m) {
    switch (m) {
        case BotMode::Perfect: return "perfect";
        case BotMode::Fair: return "fair";
        case BotMode::Idle: return "idle";
    }
    return "?";
}

Bot::Bot(BotMode mode, uint32_t seed) : mode_(mode), seed_(seed) {}

void Bot::Reset() {
    auto& in = plat::GetInput();
    if (buttonDown_) in.FeedMouseButton(1, false);
    if (spaceDown_) in.FeedKey(plat::KEY_SPACE, false);
    buttonDown_ = spaceDown_ = false;
    fumbleEnds_ = -1e9f;
    pressedFor_ = nullptr;
    downFrames_ = 0;
}

bool Bot::Fumbles(const TItem& item, int salt, double chance) {
    if (mode_ != BotMode::Fair || !item.MidiNote) return false;
    // A hash of the chart event, so the same event is fumbled in every run.
    uint64_t h = uint64_t(item.MidiNote->StartTime) * 0x9E3779B97F4A7C15ull;
    h ^= uint64_t(item.MidiNote->note + 131 * salt) * 0xC2B2AE3D27D4EB4Full;
    h ^= uint64_t(seed_) * 0x165667B19E3779F9ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return double(h % 10000) / 10000.0 < chance;
}

namespace {

// Milliseconds until an item reaches the catch point (negative once past it).
float Arrival(const TItem& it) { return (geo::CatchTime - it.time) * 30.0f / it.SpeedCoef; }

struct Candidate {
    const TItem* item;
    float at;
};

}  // namespace

void Bot::BeforeFrame(uint32_t frameMs) {
    if (mode_ == BotMode::Idle) return;
    TGryph* g = Game && Game->Gryph ? Game->Gryph.get() : nullptr;
    TBat* bat = g ? g->Bat.get() : nullptr;
    if (!g || !bat) return;
    auto& in = plat::GetInput();
    const float frame = float(frameMs);

    // Frets: the perfect player keeps the space bar down.
    if (mode_ == BotMode::Perfect && !spaceDown_) {
        in.FeedKey(plat::KEY_SPACE, true);
        spaceDown_ = true;
    }

    // What is coming, soonest first, and the long note being held.
    std::vector<Candidate> notes, bonuses, clicks;
    const TNote* held = nullptr;
    for (const TItemRef& ref : g->Items) {
        const TItem& it = *ref;
        const auto* note = dynamic_cast<const TNote*>(&it);
        const bool fret = dynamic_cast<const TFret*>(&it) != nullptr;
        if (it.PickUpStarted) {
            if (note && note->Held() && note->IsLong() && !note->IsOut) held = note;
            continue;
        }
        if (it.SongError || it.time >= 83.0f) continue;
        const Candidate c{&it, Arrival(it)};
        if (fret) {
            if (mode_ == BotMode::Fair) clicks.push_back(c);
        } else if (note) {
            notes.push_back(c);
            if (note->Starred) clicks.push_back(c);
        } else {
            bonuses.push_back(c);
        }
    }
    auto soonest = [](std::vector<Candidate>& v) {
        std::sort(v.begin(), v.end(), [](const Candidate& a, const Candidate& b) { return a.at < b.at; });
    };
    soonest(notes);
    soonest(bonuses);
    soonest(clicks);

    // The line to be on. A move shows from the frame after the mouse moved,
    // and a note needs the line a frame before it enters the catch window.
    const float switchLead = 2.0f * frame + 25.0f;
    int target = bat->LineNum;
    const Candidate* next = notes.empty() ? nullptr : &notes.front();
    if (held && (!next || next->at > switchLead || next->item->LineNum == held->LineNum)) {
        target = held->LineNum;
        // A fair player sometimes lets go halfway along the tail.
        if (Fumbles(*held, 2, 0.25) && held->time - geo::CatchTime > 0.4f * held->length * held->SpeedCoef)
            target = (held->LineNum + 2) % 5;
    } else if (next) {
        target = next->item->LineNum;
        // A bonus is worth taking when it comes well before the next note.
        for (const Candidate& b : bonuses)
            if (b.at < next->at - (3.0f * frame + 40.0f)) {
                target = b.item->LineNum;
                break;
            }
        if (target == next->item->LineNum && Fumbles(*next->item, 1, 0.15)) target = (target + 2) % 5;
    } else if (!bonuses.empty()) {
        target = bonuses.front().item->LineNum;
    }
    // On the mirrored neck the mouse moves the pick the other way round.
    const float dx =
        (comfort::Lefty ? -1.0f : 1.0f) * (geo::PickKeyX[std::clamp(target, 0, 4)] - bat->mx) / MouseSensitivity;
    if (dx != 0) in.FeedMouseMotion(dx, 0);

    // The button: pressed shortly before a star (or, for the fair player, a
    // fret) arrives, so the press has been seen when it enters the window,
    // and let go once it is caught or gone.
    if (buttonDown_) {
        ++downFrames_;
        bool done = true;
        for (const TItemRef& ref : g->Items)
            if (ref.get() == pressedFor_ && !ref->PickUpStarted && ref->time < 83.0f) done = false;
        if (done || downFrames_ > 40) {
            in.FeedMouseButton(1, false);
            buttonDown_ = false;
            pressedFor_ = nullptr;
        }
        return;
    }
    const float pressLead = 3.0f * frame + 20.0f;
    if (GameTime < fumbleEnds_) return;
    for (const Candidate& c : clicks) {
        if (c.at > pressLead) break;
        if (c.at < -frame) continue;
        if (Fumbles(*c.item, 3, dynamic_cast<const TFret*>(c.item) ? 0.15 : 0.2)) {  // too late
            const float late = rules::kCatchLate * float(MIDI_TIME_UNIT_MS) / std::max(0.1f, c.item->SpeedCoef);
            fumbleEnds_ = GameTime + c.at + late + 1;
            break;
        }
        in.FeedMouseButton(1, true);
        buttonDown_ = true;
        pressedFor_ = c.item;
        downFrames_ = 0;
        ++presses;
        break;
    }
}

}  // namespace sim
