// The catching rules of the neck: the catch window, clicks and the space bar,
// the points of a catch, misses, and the warm-up level that caught stars and
// frets raise (multipliers x2 and x4, the gold rush) and misses and time lower.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/globals.h"
#include "fx/bindings.h"
#include "fx/impulse.h"
#include "game/bat.h"
#include "game/display.h"
#include "game/gryph.h"
#include "game/playlog.h"
#include "game/rules.h"
#include "platform/input.h"

// ---------------------------------------------------------------- clicks

void TGryph::TrackMouseButton() {
    const bool down = ButtonDown();
    if (!down && MouseUpped == 0) {
        MouseUpped = 1;
        MouseUppTime = int(GameTime);
        MouseDowned = 0;
    }
    if (down && MouseUpped == 1) {
        MouseUpped = 0;
        MouseDowned = 1;
    }
}

bool TGryph::ClickAvailable() const { return MouseDowned == 1 || GameTime - float(MouseUppTime) < 300; }

void TGryph::UseClick() {
    MouseDowned = 0;
    MouseUppTime = 0;
}

// ---------------------------------------------------------------- warm-up

void TGryph::AddRazogrev(int value) { RazogrevList.push_back(TRazogrevValue::Create(value)); }

void TGryph::RemoveOldestRazogrev(int count) {
    const size_t n = std::min(RazogrevList.size(), size_t(std::max(count, 0)));
    RazogrevList.erase(RazogrevList.begin(), RazogrevList.begin() + std::ptrdiff_t(n));
}

void TGryph::UpdateRazogrev(float f) {
    if (RazogrevList.size() > rules::kWarmListMax) RemoveOldestRazogrev(1);
    if (Razogrev < float(GoldRushStart) * 0.5f) GOldRushLastTime = 0;
    // The decay quickens with the age of a gold rush.
    const float interval = rules::DecayIntervalMs(GameTime - float(GOldRushLastTime), GOldRushLastTime != 0);
    if (GameTime - float(RazogrevLastMinus) > interval && RazogrevList.size() > rules::kWarmKeep) {
        RemoveOldestRazogrev(1);
        RazogrevLastMinus = int(GameTime);
    }
    int sum = 0;
    for (const TRazogrevValue& v : RazogrevList) sum += v.value;
    const int old = int(Razogrev);
    Razogrev = rules::ApproachStep(Razogrev, float(sum), f, float(rules::kWarmFollow));
    if (Razogrev >= float(GoldRushStart) && old < GoldRushStart) {
        PlayGameSound(SOUND_GRYPH_GOLDRUSH);
        GOldRushLastTime = int(GameTime);
    }
}

// ---------------------------------------------------------------- catching

int TGryph::CanPickUpItem(TItem& item) {
    const float t = item.time;
    // The window runs from 0.25 units before the catch point to 1.5 after it.
    if (!(geo::CatchTime - t < 0.25f && t - geo::CatchTime < 1.5f) || item.PickUpStarted == 1) return 0;
    const float d = std::fabs(geo::CatchTime - t);

    if (dynamic_cast<TFret*>(&item)) {
        const bool click = ClickAvailable();
        if (!click && !SpaceDown()) return 0;
        UseClick();
        item.Points = rules::FretPoints(d);
        LinesLightAlpha->value = 1;
        TImpulseEffectController::CreateImpulse(EFFECT_IMPULSE_STAR);
        AddRazogrev(rules::kWarmFret);
        Session.Prize("fretclick");
        Session.Hint("fretpick");
        return 1;
    }

    if (!Bat || Bat->LineNum != item.LineNum) return 0;

    if (auto* note = dynamic_cast<TNote*>(&item)) {
        if (ClickAvailable()) {
            UseClick();
            if (note->Starred) {
                item.Points = rules::StarClickPoints(d);
                LinesLightAlpha->value = 1;
                TImpulseEffectController::CreateImpulse(EFFECT_IMPULSE_STAR);
                AddRazogrev(rules::kWarmStarClicked);
                Session.Prize("starclick");
                Session.Hint("starpick");
            } else {
                Session.Prize("noteclick");
            }
            return 1;
        }
        if (note->Starred) {
            Session.Hint("starpick");
            Session.Prize("starclickfailed");
            AddRazogrev(rules::kWarmStarUnclicked);
        }
        return 1;
    }
    return 1;  // a bonus
}

int TGryph::PickUpItem(TItem& item) {
    item.PickUp();
    if (playlog::Enabled()) {
        const char* kind = dynamic_cast<TFret*>(&item)     ? "fret"
                           : dynamic_cast<TBonus50*>(&item) ? "bonus"
                           : dynamic_cast<TNote*>(&item) && static_cast<TNote&>(item).Starred ? "star"
                                                                                              : "note";
        char line[160];
        std::snprintf(line, sizeof line, "catch kind=%s line=%d at_ms=%d song_ms=%.1f points=%d", kind, item.LineNum,
                      item.MidiNote ? item.MidiNote->StartTime : -1, double(GameTime) - double(StartTime),
                      item.Points);
        playlog::Write(line);
    }
    if (MelodyRow) MelodyRow->PickNote(item.MidiNote, 0);
    if (dynamic_cast<TNote*>(&item) || dynamic_cast<TFret*>(&item)) Session.Prize("notepick");
    // A miss mutes the guitar; the first catch more than 300 ms later brings it back.
    if (GameTime - float(ErrorTime) > 300 && GuitarChannel) GuitarChannel->SetVolume(SoundVolume);
    return 0;
}

int TGryph::ErrorPick(TItem& item) {
    if (dynamic_cast<TBonus50*>(&item)) return 0;  // a missed bonus costs nothing
    if (dynamic_cast<TFret*>(&item)) {
        // Its SongError stays 0, so this runs every frame until it leaves the neck.
        if (item.IsOut) {
            Session.Hint("fretfail");
            Session.Prize("fretfail");  // ends a run of frets caught
            RemoveOldestRazogrev(rules::kCoolFretMissed);
        }
        return 0;
    }
    auto* note = dynamic_cast<TNote*>(&item);
    if (!note) return 0;
    if (note->Starred) {
        RemoveOldestRazogrev(rules::kCoolStarMissed);
        Session.Hint("starfail");
        Session.Prize("starclickfailed");  // ends a run of stars clicked, like a star not clicked
    }
    item.SongError = 1;
    if (playlog::Enabled()) {
        char line[96];
        std::snprintf(line, sizeof line, "miss kind=%s line=%d at_ms=%d", note->Starred ? "star" : "note", item.LineNum,
                      item.MidiNote ? item.MidiNote->StartTime : -1);
        playlog::Write(line);
    }
    Session.Prize("notefail");
    if (MelodyRow) MelodyRow->PickNote(item.MidiNote, 1);
    if (Bat) Bat->LineLight[size_t(std::clamp(item.LineNum, 0, 4))]->ImpulseBad();
    PlayGameSound(SOUND_GRYPH_FAIL);
    ErrorTime = int(GameTime);
    if (GuitarChannel) GuitarChannel->SetVolume(0);
    return 0;
}
