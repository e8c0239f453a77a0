#include "game/gryph.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "base/comfort.h"
#include "base/globals.h"
#include "data/xml.h"
#include "fx/bindings.h"
#include "fx/impulse.h"
#include "game/bat.h"
#include "game/display.h"
#include "game/hooks.h"
#include "game/neckaid.h"
#include "game/pickinput.h"
#include "game/playlog.h"
#include "game/rules.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/stream.h"

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

const plat::ImageRef* const kMessageImages[6] = {&IMAGE_MESSAGE_1, &IMAGE_MESSAGE_2, &IMAGE_MESSAGE_3,
                                                 &IMAGE_MESSAGE_4, &IMAGE_MESSAGE_5, &IMAGE_MESSAGE_6};

// An alpha this low cannot change an 8-bit pixel: such a draw is skipped.
constexpr float kInvisibleAlpha = 1.0f / 512.0f;

void DrawAt(const plat::ImageRef& img, const TVectorRef& p) {
    if (img && p) plat::Gfx().DrawImage(img.get(), p->x, p->y);
}

float ApproachStep(float v, float target, float f, float d) { return rules::ApproachStep(v, target, f, d); }

}  // namespace

namespace {
// The neck the impulses along the lines belong to (the newest one made).
const TGryph* impulseNeck = nullptr;
}  // namespace

TGryph::TGryph(TPlaySession& session) : TNeckHost(session) {
    impulseNeck = this;
    for (const geo::Point& p : geo::MessagesPos) MessagesPos.push_back(CreateVector(p.x, p.y));
    MessagesAlpha = TCurveValue::Create(0, 0, 10);
    LinesLightAlpha = TCurveValue::Create(0, 0, 20);
    LightSFXAlpha = TCurveValue::Create(0, 0, 20);
    BlueSkyAlpha = TCurveValue::Create(0, 0, 20);
    // The impulses along the neck start from the pick's line and run behind the items.
    ImpulseHost.PickLine = [this] { return Bat ? Bat->LineNum : 2; };
    ImpulseHost.AddBackEmitter = [this](const TEmitterRef& e) {
        if (e) EmittersBack.push_back(e);
    };
}

TGryph::~TGryph() {
    if (impulseNeck == this) {
        impulseNeck = nullptr;
        ImpulseHost = ImpulseNeck{};
    }
}

int TGryph::PointsMult() const {
    if (Razogrev >= float(Razogrev4)) return 4;
    if (Razogrev >= float(Razogrev3)) return 2;
    return 1;
}

bool TGryph::GoldRush() const { return Razogrev >= float(GoldRushStart); }

int TGryph::PickLine() const { return Bat ? Bat->LineNum : -1; }

void TGryph::CatchStarted() {
    GryphLightNoteAlpha += 1;
    if (PickScale) {
        PickScale->dist = 1.1f;
        PickScale->curve = 2;
    }
}

void TGryph::AddFrontEmitter(const TEmitterRef& e) {
    if (e) Emitters.push_back(e);
}

// ---------------------------------------------------------------- loading

bool TGryph::Load(const std::string& song, int complexity, int reuseSounds, const std::string& folder,
                  const TInPlaceSongRef& inPlace) {
    LoadError.clear();
    // A practice pass asked for is taken once, whether the load works or not.
    const TPracticePass pending = PendingPass;
    PendingPass = TPracticePass{};
    const std::string path = folder.empty() ? "media\\songs\\" + song + "\\" : folder;

    MIDI = std::make_shared<TMidiFile>();
    MIDI->Diagnostics = nullptr;  // the per-note listing is for the chart tools
    if (inPlace)
        MIDI->LoadFromBytes(inPlace->chart.data(), inPlace->chart.size(), complexity, "notes.mid");
    else
        MIDI->Load(path + "notes.mid", complexity);
    if (!MIDI->Error.empty()) {
        // A chart that cannot be read would give a level with nothing to play
        // that "completes" when its music ends; refuse it instead.
        LoadError = "The song \"" + song + "\" cannot be played: its chart (notes.mid) is missing or unreadable.";
        MIDI.reset();
        return false;
    }
    hooks::LoadingScreen(35);
    Session.NewStat();
    allNotes_ = MIDI->notes;
    practising_ = false;
    PlaybackRate = 1.0;
    PassMissMs.clear();

    // The tracks: guitar.ogg and song.ogg of a song folder of the game's
    // own, or a library song's stems as they are (the guitar's may be
    // missing; a song of nothing but a guitar keeps time by it).
    std::vector<std::string> files;
    uint32_t leadInMs = 0;
    if (inPlace) {
        files.push_back(inPlace->guitar);
        files.insert(files.end(), inPlace->backing.begin(), inPlace->backing.end());
        if (inPlace->backing.empty()) files.push_back("");
        leadInMs = inPlace->leadInMs;
    } else {
        files = {path + "guitar.ogg", path + "song.ogg"};
    }
    if (!reuseSounds || files != soundFiles_ || !(SongSound || GuitarSound)) {
        GuitarSound.reset();
        SongSound.reset();
        BackingSounds.clear();
        soundFiles_.clear();
        for (size_t i = 0; i < files.size(); ++i) {
            plat::SoundRef s;
            if (!files[i].empty()) {
                s = plat::GetAudio().LoadSound(plat::NormalisePath(files[i]), false, leadInMs);
                if (!s) {
                    const std::string name = files[i].substr(files[i].find_last_of("/\\") + 1);
                    LoadError = "The song \"" + song + "\" cannot be played: its music (" + name +
                                ") is missing or unreadable.";
                    MIDI.reset();
                    GuitarSound.reset();
                    SongSound.reset();
                    BackingSounds.clear();
                    return false;
                }
            }
            if (i == 0)
                GuitarSound = s;
            else if (i == 1)
                SongSound = s;
            else
                BackingSounds.push_back(s);
            hooks::LoadingScreen(35 + int(65 * (i + 1) / files.size()));
        }
        soundFiles_ = files;
    }
    hooks::LoadingScreen(100);

    auto& audio = plat::GetAudio();
    GuitarChannel = audio.PlaySound(GuitarSound, nullptr, true);
    SongChannel = audio.PlaySound(SongSound, nullptr, true);
    BackingChannels.clear();
    for (const plat::SoundRef& s : BackingSounds) BackingChannels.push_back(audio.PlaySound(s, nullptr, true));
    // A song of nothing but a guitar keeps time by it.
    if (!SongChannel) SongChannel = GuitarChannel;
    SetTrackVolumes();
    // Every track starts in the same mixer update, so they never drift apart.
    // A practice pass starts them itself, where it begins.
    const bool practice = pending.toMs > 0;
    if (!practice) audio.ResumeTogether(Tracks());

    // The level ends once the music has been heard to its end and every note
    // within it has had its whole catch window; notes after the music are
    // not part of the song.
    double musicMs = 0;
    for (const plat::SoundRef& s : {GuitarSound, SongSound})
        if (s) musicMs = std::max(musicMs, double(s->DurationMs()));
    for (const plat::SoundRef& s : BackingSounds) musicMs = std::max(musicMs, double(s->DurationMs()));
    double lastNote = -1e9;
    for (const TMidiNoteRef& n : MIDI->notes)
        if (((n->note >= MIDI_LINE_FIRST && n->note <= MIDI_LINE_LAST) || n->note == MIDI_FRET ||
             n->note == MIDI_BONUS) &&
            double(n->StartTime) <= musicMs)
            lastNote = std::max(lastNote, double(n->StartTime));
    const double late = std::ceil(double(rules::kCatchLate) * 30.0 / std::max(0.1, double(LevelSpeed))) + 1.0;
    TailEndMs = std::max(musicMs - double(AudioOffsetMs), lastNote + late);

    RazogrevList.clear();
    PendingClicks.clear();
    hooks::ResetGameClock();
    StartTime = int(GameTime);
    // The chart runs behind the music by the latency the player set, so a
    // note reaches the catch line when its sound reaches the ear.
    SongClockMs = -double(AudioOffsetMs);
    RulesDoneMs = SongClockMs;
    MusicAtStepMs = -1;
    SongTime = int(std::floor(SongClockMs));
    lastGameTime_ = GameTime;
    songLocked_ = true;
    nextClockLogMs_ = SongClockMs;
    seenLosses_ = audio.DeviceLosses();
    stepMouse_ = plat::GetInput().MouseDown(1);
    stepSpace_ = pickinput::ClickKeyHeld();
    stepButton_ = stepMouse_ || stepSpace_;
    levelRng_ = uint32_t(plat::Rand(1, 0x7ffffffe));
    if (playlog::Enabled()) {
        char line[160];
        std::snprintf(line, sizeof line, "start song=%s complexity=%d speed=%.3f offset=%.1f monotonic_ms=%.1f",
                      song.c_str(), complexity, double(LevelSpeed), double(AudioOffsetMs), playlog::MonotonicMs());
        playlog::Write(line);
    }
    // Times kept from an earlier level belong to that level's clock, which
    // has just restarted at 0; compared with the new clock they would stall
    // the warm-up decay or hand out a free click.
    RazogrevLastMinus = 0;
    GOldRushLastTime = 0;
    ErrorTime = 0;
    MouseUppTime = 0;
    MouseDowned = 0;

    MouseUpped = 0;
    GryphLightNoteAlpha = GryphLightAlpha = GryphLightDist = YellowSkyAlpha = Razogrev = 0;
    MultGlaza1 = MultGlaza2 = MultGlaza3 = 0;
    LinesLightAlpha = TCurveValue::Create(0, 0, 20);
    LightSFXAlpha = TCurveValue::Create(0, 0, 20);
    BlueSkyAlpha = TCurveValue::Create(0, 0, 20);
    MessagesImage.reset();
    LastItem.reset();
    // Nothing of an earlier level plays on in this one: its sparks would run
    // on the new clock (an impulse replays when the clock reaches its start).
    ClearEffects();

    Bat = std::make_shared<TBat>();
    Bat->owner = this;
    Bat->UpdatePosition();
    plat::GetInput().ShowPointer(false);
    plat::GetInput().CapturePointer(true);
    if (practice) StartPass(pending);
    return true;
}

void TGryph::StartMusicAt(int ms, double rate) {
    auto& audio = plat::GetAudio();
    const uint32_t at = uint32_t(std::max(0, ms));
    GuitarChannel = audio.PlayStretched(GuitarSound, GuitarChannel, true, at, rate);
    SongChannel = audio.PlayStretched(SongSound, SongChannel, true, at, rate);
    for (size_t i = 0; i < BackingSounds.size() && i < BackingChannels.size(); ++i)
        BackingChannels[i] = audio.PlayStretched(BackingSounds[i], BackingChannels[i], true, at, rate);
    SetTrackVolumes();
    audio.ResumeTogether(Tracks());
}

void TGryph::SetTrackVolumes() {
    // The backing first: a song of nothing but a guitar has its guitar as the song.
    if (SongChannel) SongChannel->SetVolume(comfort::MusicLevel());
    for (const plat::ChannelRef& c : BackingChannels)
        if (c) c->SetVolume(comfort::MusicLevel());
    if (GuitarChannel) GuitarChannel->SetVolume(comfort::GuitarLevel());
}

bool TGryph::StartPass(const TPracticePass& p) {
    if (!MIDI || !GuitarSound || !SongSound || p.toMs <= p.leadInMs) return false;
    for (auto& item : Items) item->Remove();
    Items.clear();
    LastItem.reset();
    ClearEffects();
    MessagesImage.reset();
    MIDI->notes.clear();
    for (const TMidiNoteRef& n : allNotes_)
        if (n->StartTime >= p.leadInMs && n->StartTime < p.toMs) MIDI->notes.push_back(n);
    Session.NewStat();
    PassMissMs.clear();
    pass_ = p;
    // The pass lasts until its last long note has been held out.
    for (const TMidiNoteRef& n : MIDI->notes)
        if (n->note <= MIDI_FRET && n->Length > 0)
            pass_.endMs = std::max(pass_.endMs, n->StartTime + n->Length * MIDI_TIME_UNIT_MS + 200);
    pass_.rate = plat::ClampStretchRate(p.rate);
    practising_ = true;
    PlaybackRate = pass_.rate;
    // Each pass starts cold: the warm-up of the last one would hand out
    // multipliers the player has not earned in this one.
    RazogrevList.clear();
    Razogrev = 0;
    PendingClicks.clear();
    StartMusicAt(p.leadInMs, pass_.rate);
    SongClockMs = double(p.leadInMs) - double(AudioOffsetMs) * PlaybackRate;
    RulesDoneMs = SongClockMs;
    MusicAtStepMs = -1;
    SongTime = int(std::floor(SongClockMs));
    // The game clock goes on from where it is: times kept against it (the
    // last miss, the last click) stay in the past.
    StartTime = int(std::floor(double(GameTime) - SongClockMs));
    lastGameTime_ = GameTime;
    songLocked_ = true;
    nextClockLogMs_ = SongClockMs;
    if (playlog::Enabled()) {
        char line[200];
        std::snprintf(line, sizeof line,
                      "pass from_ms=%d to_ms=%d lead_in_ms=%d rate=%.3f offset=%.1f monotonic_ms=%.1f", p.fromMs, p.toMs,
                      p.leadInMs, PlaybackRate, double(AudioOffsetMs), playlog::MonotonicMs());
        playlog::Write(line);
    }
    return true;
}

bool TGryph::LoadGlazPos(const std::string& skin) {
    sdXMLnodeRef doc = XmlOpen("media/skins.xml");
    const sdXMLnode* entry = nullptr;
    for (const sdXMLnode* n = doc ? doc->firstchild : nullptr; n; n = n->NextNode)
        if (n->Tag == "skin" && XmlGetAttribute(n, "id") == skin) {
            entry = n;
            break;
        }
    if (!entry) {
        hooks::Fatal("Not found glaz position for skin: " + skin);
        return false;
    }
    // An eye the entry does not place is simply not drawn.
    Glaz1_1 = XmlGetAttributeVector(entry, "glaz1_1");
    Glaz1_2 = XmlGetAttributeVector(entry, "glaz1_2");
    Glaz2_1 = XmlGetAttributeVector(entry, "glaz2_1");
    GLaz2_2 = XmlGetAttributeVector(entry, "glaz2_2");
    return true;
}

// ---------------------------------------------------------------- release

int TGryph::GetItemType(const TMidiNote& note, float& speed) const {
    if (note.note >= MIDI_LINE_FIRST && note.note <= MIDI_LINE_LAST) {
        speed = LevelSpeed;
        return ITEM_NOTE;
    }
    if (note.note == MIDI_FRET) {
        speed = LevelSpeed;
        return ITEM_FRET;
    }
    if (note.note == MIDI_BONUS) {
        speed = TBonus50::gSpeedCoef;
        return ITEM_BONUS50;
    }
    return 0;
}

float TGryph::ReleaseTime(const TMidiNote& note, float speed) const {
    // Notes drawn slower or ahead of the music come onto the neck that much earlier.
    return float(note.StartTime) - float(GryphTime) / speed - neckaid::ExtraLeadMs(speed);
}

TItemRef TGryph::AddNote(const TMidiNoteRef& n) {
    TNoteRef note = TNote::Create(n->note - MIDI_LINE_FIRST, n->single, float(n->Length), n->Starred);
    if (auto* last = dynamic_cast<TNote*>(LastItem.get());
        last && last->single == 0 && n->StartLine == 0 && n->single == 0)
        note->SetPrevious(LastItem);
    return note;
}

int TGryph::AddItem(const TMidiNoteRef& n, int kind, float speed) {
    TItemRef item;
    switch (kind) {
        case ITEM_NOTE: item = AddNote(n); break;
        case ITEM_FRET: item = TFret::Create(); break;
        case ITEM_BONUS50: {
            const int picture = LevelRand(7) + 1;
            item = TBonus50::Create(picture, LevelRand(5));
            break;
        }
        default: return 0;
    }
    const bool preview = practising_ && n->StartTime < pass_.fromMs;
    if (kind != ITEM_BONUS50 && !preview) Session.Stat->NotesAll += 1;
    // The item is where the song clock says it is: exactly on the catch point
    // at its event's time. An event due before an item could travel the whole
    // neck (the start of a song) starts further down, where it would be by now.
    item->SpeedCoef = speed;
    item->OnSongClock = true;
    item->Preview = preview;
    item->ArriveMs = double(n->StartTime);
    item->time = std::max(0.0f, item->ProgressAt(std::max(SongClockMs, double(SongTime))));
    item->MidiNote = n;
    item->owner = this;
    LastItem = item;
    Items.insert(Items.begin(), item);
    return 0;
}

void TGryph::ReleaseEvents() {
    if (!MIDI) return;
    auto& notes = MIDI->notes;
    size_t w = 0;
    for (size_t r = 0; r < notes.size(); ++r) {
        TMidiNoteRef n = notes[r];
        bool released = false;
        float speed = 1.0f;
        const int kind = GetItemType(*n, speed);
        if (kind > 0 && float(SongTime) >= ReleaseTime(*n, speed)) {
            AddItem(n, kind, speed);
            released = true;
        } else if (n->note == MIDI_LIGHT && SongTime >= n->StartTime) {
            LightSFXAlpha->value = float(n->velocity) / 100.0f;
            released = true;
        }
        if (!released) {
            if (w != r) notes[w] = std::move(notes[r]);
            ++w;
        }
    }
    notes.resize(w);
}

// ---------------------------------------------------------------- update

void TGryph::UpdateItems(float f) {
    for (size_t i = 0; i < Items.size();) {
        TItemRef item = Items[i];
        item->Update(f);
        // Chart items were judged by the rule steps; others once a frame.
        if (!item->OnSongClock) {
            if (CanPickUpItem(*item)) PickUpItem(*item);
            if (item->time > 83 && item->SongError == 0 && item->PickUpStarted == 0) ErrorPick(*item);
        }
        if (item->PickUpStarted == 1 && item->IsOut == 0 && item->PickUpEnded == 0 && Bat) {
            const int line = std::clamp(Bat->LineNum, 0, 4);
            Bat->LineLight[size_t(line)]->Impulse(1.0f);
        }
        if (item->IsOut) {
            item->Remove();
            Items.erase(Items.begin() + std::ptrdiff_t(i));
        } else {
            ++i;
        }
    }
}

static void UpdateEmitterList(std::vector<TEmitterRef>& list, float f) {
    for (size_t i = 0; i < list.size(); ++i) list[i]->Update(f);
    std::erase_if(list, [](const TEmitterRef& e) { return !e || e->Death; });
}

void TGryph::UpdateDisplayValues(float f) {
    const float R = Razogrev;
    GryphLightNoteAlpha = ApproachStep(GryphLightNoteAlpha, 0, f, 5);
    if (GryphLightNoteAlpha > 3) GryphLightNoteAlpha = 3;
    GryphLightDist = R / float(Razogrev2) * 0.75f + GryphLightNoteAlpha / 3.0f * 0.4f;
    GryphLightAlpha = ApproachStep(GryphLightAlpha, GryphLightDist, f, 20);
    const float yellow = R >= float(Razogrev3) ? (R - float(Razogrev3)) / float(Razogrev4 - Razogrev3) : 0.0f;
    YellowSkyAlpha = ApproachStep(YellowSkyAlpha, yellow, f, 20);
    MultGlaza1 = ApproachStep(MultGlaza1, R / float(Razogrev2), f, 20);
    const float g2 = R >= float(Razogrev2) ? (R - float(Razogrev2)) / float(Razogrev3 - 5 - Razogrev2) : 0.0f;
    MultGlaza2 = ApproachStep(MultGlaza2, g2, f, 20);
    const float g3 = R >= float(Razogrev2 + 5) ? (R - float(Razogrev2 + 5)) / float(Razogrev3 - (Razogrev2 + 5)) : 0.0f;
    MultGlaza3 = ApproachStep(MultGlaza3, g3, f, 20);
    BlueSkyAlpha->dist = R >= float(Razogrev2) ? (R - float(Razogrev2)) / float(Razogrev3 - Razogrev2) : 0.0f;
    BlueSkyAlpha->Update(f);
    LinesLightAlpha->Update(f);
    LightSFXAlpha->Update(f);
    MessagesAlpha->Update(f);
    if (MessagesAlpha->ValueAchieved()) MessagesImage.reset();
}

// How fast the music plays against the platform clock (sound cards and their
// clocks drift; 1 % is not rare): the music's advance over the frames' advance
// in the last few seconds. Kept for the next level: the device stays the same.
namespace {
struct MusicRate {
    double music = 0, wall = 0;  // decaying sums of the advances
    double Rate() const { return wall > 500 ? std::clamp(music / wall, 0.95, 1.05) : 1.0; }
    void Add(double dMusic, double dWall) {
        const double keep = std::exp(-dWall / 3000.0);
        music = music * keep + dMusic;
        wall = wall * keep + dWall;
    }
};
MusicRate s_musicRate;
}  // namespace

void TGryph::AdvanceSongClock() {
    const float dt = std::max(0.0f, GameTime - lastGameTime_);
    if (!songLocked_ || !SongChannel) {
        SongClockMs = double(GameTime) - double(StartTime);
    } else {
        // Predict by the time the frame took at the music's own rate, then
        // pull half way towards the music (whose position is already
        // a line through several mixer updates): the clock follows the music
        // within a millisecond or two and never runs backwards.
        double t = SongClockMs + double(dt) * PlaybackRate * s_musicRate.Rate();
        const double before = MusicAtStepMs;
        MusicAtStepMs = -1;
        if (SongChannel->Playing() && !SongChannel->Paused()) {
            // The channel tells song time; the offset is real time, so it
            // counts for less song time when the song is slowed down.
            const double music = SongChannel->PlayPositionMs() - double(AudioOffsetMs) * PlaybackRate;
            MusicAtStepMs = music;
            const double err = music - t;
            if (err > 250) {
                t = music;  // the music ran on while we stalled: catch up
            } else if (err < -250) {
                t = SongClockMs;  // the music stalled: wait for it
            } else {
                t += err * 0.5;
                const double heard = (music - before) / PlaybackRate;  // real ms of music
                if (before >= 0 && dt > 0 && std::fabs(heard - double(dt)) < 50) s_musicRate.Add(heard, double(dt));
            }
        }
        SongClockMs = std::max(SongClockMs, t);
        GameClock.Follow(float(double(StartTime) + SongClockMs));
    }
    lastGameTime_ = GameTime;
    SongTime = int(std::floor(SongClockMs));
}

int TGryph::LevelRand(uint32_t n) {
    levelRng_ = levelRng_ * 1664525u + 1013904223u;
    return int((levelRng_ >> 8) % n);
}

bool TGryph::ButtonDown() const {
    return stepping_ ? stepButton_ : plat::GetInput().MouseDown(1) || pickinput::ClickKeyHeld();
}
bool TGryph::SpaceDown() const { return stepping_ ? stepSpace_ : pickinput::ClickKeyHeld(); }

void TGryph::RuleStep(float f) {
    TrackMouseButton();
    // The items on the neck at this step (one leaving it now, a fret missed,
    // is still judged in it).
    stepItems_.clear();
    for (size_t i = 0; i < Items.size(); ++i) {
        TItem& item = *Items[i];
        if (!item.OnSongClock || item.IsOut) continue;
        item.time = item.ProgressAt(SongClockMs);
        if (item.Preview) {
            item.CheckHeldAndOut();
            continue;
        }
        stepItems_.push_back(i);
        if (auto* n = dynamic_cast<TNote*>(&item); n && n->Held()) n->PickNoteStars();
        item.CheckHeldAndOut();
    }
    // A click goes first to a note caught a moment ago that still waits for it.
    SettleClicks();
    for (size_t i : stepItems_) {
        TItem& item = *Items[i];
        if (CanPickUpItem(item)) {
            PickUpItem(item);
            if (item.ClickPending) PendingClicks.push_back(Items[i]);
        }
        if (item.time > geo::CatchTime + rules::kCatchLate && item.SongError == 0 && item.PickUpStarted == 0)
            ErrorPick(item);
    }
    UpdateRazogrev(f);
}

void TGryph::RunRules() {
    const auto& events = plat::GetInput().Events();
    const double now = SongClockMs;
    // A stall longer than this is judged from its last two seconds only:
    // everything older has left the catch window and counts as missed.
    double from = std::max(RulesDoneMs, now - 2000.0);
    const float gameNow = GameTime;
    const double start = double(gameNow) - now;  // game time at song time 0
    // The instant (song time) of an input event: as long before now as it
    // happened before this frame's clock reading, never before the last step.
    auto instantOf = [&](const plat::InputEvent& e) {
        const double age = std::max(0.0, double(int32_t(FrameClockMs - e.ms)));
        return std::max(from, now - age);
    };
    stepping_ = true;
    size_t next = 0;
    double last = from;
    if (playlog::Enabled()) {
        // When the hand acted, on the monotonic clock (the middle of the
        // event's millisecond), for the scripts that check the stamps.
        const double zero = plat::MonotonicMsAtClockZero();
        for (const plat::InputEvent& e : events) {
            char line[112];
            if (e.kind == plat::InputEvent::Motion)
                std::snprintf(line, sizeof line, "input kind=motion dx=%.1f monotonic_ms=%.1f", double(e.dx),
                              zero + double(e.ms) + 0.5);
            else
                std::snprintf(line, sizeof line, "input kind=%s code=%d down=%d monotonic_ms=%.1f",
                              e.kind == plat::InputEvent::Button ? "button" : "key", e.code, e.down ? 1 : 0,
                              zero + double(e.ms) + 0.5);
            playlog::Write(line);
        }
    }
    {
        // Each rule step is judged at its own instant; the clock reads the frame's
        // time again once the steps are done.
        TGameClock::TInstant instant(GameClock);
        auto apply = [&](double upTo) {
            for (; next < events.size(); ++next) {
                const plat::InputEvent& e = events[next];
                const double at = std::max(last, instantOf(e));
                if (at > upTo) break;
                last = at;
                if (Bat) Bat->ApplyEvent(e);
                const bool mouse = e.kind == plat::InputEvent::Button && e.code == 1;
                const bool clickKey = e.kind == plat::InputEvent::Key && pickinput::IsClickKey(e.code);
                if (mouse || clickKey) {
                    if (mouse) stepMouse_ = e.down;
                    if (clickKey) {
                        clickKeysHeld_ = std::max(0, clickKeysHeld_ + (e.down ? 1 : -1));
                        stepSpace_ = clickKeysHeld_ > 0;
                    }
                    instant.At(float(start + at));
                    // Every press is a click, also one made while another
                    // source (Space held for frets) keeps the "button" down.
                    if (e.down && stepButton_) {
                        stepButton_ = false;
                        TrackMouseButton();
                    }
                    stepButton_ = stepMouse_ || stepSpace_;
                    TrackMouseButton();  // a press and release inside one step both count
                }
            }
        };
        const float stepF = 1.0f / 17.0f;
        for (double s = std::floor(from) + 1; s <= now; s += 1) {
            apply(s);
            SongClockMs = s;
            instant.At(float(start + s));
            RuleStep(stepF);
        }
        apply(now);
        SongClockMs = now;
    }
    RulesDoneMs = now;
    if (Bat) {
        Bat->ApplyHeldKeys();
        Bat->InputTaken = true;
    }
    // What the window back end holds now (a focus change can drop keys unseen).
    stepMouse_ = plat::GetInput().MouseDown(1) && stepMouse_;
    stepSpace_ = pickinput::ClickKeyHeld();
    clickKeysHeld_ = stepSpace_ ? std::max(clickKeysHeld_, 1) : 0;
    stepButton_ = (stepMouse_ || stepSpace_) && stepButton_;
    stepping_ = false;
}

void TGryph::LogClock() {
    // Where the song is against the monotonic clock, as of this frame's
    // clock reading: a hand playing from outside follows it.
    if (!playlog::Enabled() || SongClockMs < nextClockLogMs_) return;
    nextClockLogMs_ = SongClockMs + 250;
    char line[120];
    std::snprintf(line, sizeof line, "clock song_ms=%.1f monotonic_ms=%.1f",
                  SongClockMs + double(AudioOffsetMs) * PlaybackRate,
                  plat::MonotonicMsAtClockZero() + double(FrameClockMs));
    playlog::Write(line);
}

int TGryph::Update(float f) {
    // The music stopped where the device went: nothing moves, nothing is
    // judged, nothing ends until the level has paused and the sound is back.
    auto& audio = plat::GetAudio();
    if (MIDI && (audio.DeviceLost() || audio.DeviceLosses() != seenLosses_)) {
        if (audio.DeviceLosses() != seenLosses_ && playlog::Enabled()) playlog::Write("sound lost");
        seenLosses_ = audio.DeviceLosses();
        lastGameTime_ = GameTime;
        if (OnSoundLost) OnSoundLost();
        return 0;
    }
    AdvanceSongClock();
    LogClock();
    if (MIDI && MIDI->notes.empty() && Items.empty()) Session.Prize("notesended");
    ReleaseEvents();
    RunRules();
    UpdateItems(f);
    UpdateEmitterList(Emitters, f);
    UpdateEmitterList(EmittersBack, f);
    if (Bat) Bat->Update(f);
    UpdateDisplayValues(f);
    TImpulseEffectController::Update(f);
    bool playing = false;
    for (const plat::ChannelRef& c : Tracks()) playing = playing || c->Playing();
    if (practising_) {
        if (SongClockMs >= double(pass_.endMs) && OnPassEnd) OnPassEnd();
    } else if (!playing && MIDI && OnSongEnd && SongClockMs >= TailEndMs) {
        // Mixing ends before the ear hears the end, and the chart runs the
        // player's latency behind the music: the song's last notes are judged
        // before the level ends.
        OnSongEnd();
    }
    return 0;
}

// ---------------------------------------------------------------- pause, stop

std::vector<plat::ChannelRef> TGryph::Tracks() const {
    std::vector<plat::ChannelRef> tracks;
    for (const plat::ChannelRef& c : {GuitarChannel, SongChannel})
        if (c && std::find(tracks.begin(), tracks.end(), c) == tracks.end()) tracks.push_back(c);
    for (const plat::ChannelRef& c : BackingChannels)
        if (c) tracks.push_back(c);
    return tracks;
}

int TGryph::Pause() {
    plat::GetAudio().PauseTogether(Tracks());
    plat::GetInput().CapturePointer(false);
    plat::GetInput().ShowPointer(true);
    SetEnable(0);
    for (auto& e : Emitters) e->Pause = 1;
    for (auto& e : EmittersBack) e->Pause = 1;
    for (auto& item : Items) {
        if (auto* n = dynamic_cast<TNote*>(item.get()); n && n->LongnoteChannel) n->LongnoteChannel->Pause();
        // The game clock runs on under the pause and is set back when play
        // resumes: a turning note or bonus held still meanwhile neither
        // changes the picture behind the pause menu nor stalls afterwards.
        if (item->AnimImage) item->AnimImage->Paused = 1;
    }
    return 0;
}

void TGryph::UnpauseEmitters() {
    const int64_t now = int64_t(plat::Millisecs());
    for (auto* list : {&Emitters, &EmittersBack})
        for (auto& e : *list) {
            e->Pause = 0;
            e->OldTime = now;
        }
}

int TGryph::Resume() {
    for (auto& item : Items) {
        if (auto* n = dynamic_cast<TNote*>(item.get()); n && n->LongnoteChannel) n->LongnoteChannel->Resume();
        if (item->AnimImage) item->AnimImage->Paused = 0;  // a finished one-shot stops itself again
    }
    plat::GetInput().ShowPointer(false);
    plat::GetInput().CapturePointer(true);
    MusicAtStepMs = -1;  // the music's advance is measured afresh
    UnpauseEmitters();
    SetEnable(1);
    plat::GetAudio().ResumeTogether(Tracks());
    return 0;
}

int TGryph::StopGame() {
    MIDI.reset();
    for (const plat::ChannelRef& c : Tracks()) c->Stop();
    GuitarChannel.reset();
    SongChannel.reset();
    BackingChannels.clear();
    Bat.reset();
    // Remove() stops a held long note's sound with the level.
    for (auto& item : Items) item->Remove();
    Items.clear();
    PendingClicks.clear();
    LastItem.reset();
    songLocked_ = false;
    practising_ = false;
    PlaybackRate = 1.0;
    allNotes_.clear();
    PassMissMs.clear();
    plat::GetInput().CapturePointer(false);
    ClearEffects();
    plat::GetInput().ShowPointer(true);
    return 0;
}

void TGryph::ClearEffects() {
    Emitters.clear();
    EmittersBack.clear();
    TImpulseEffectController::Reset();
}

// ---------------------------------------------------------------- drawing

bool TGryph::SkyCoversScreen(int slot, const plat::ImageRef& img) {
    if (img != skyChecked_[slot]) {
        skyChecked_[slot] = img;
        bool covers = false;
        if (img && img->Source() && img->handleX == 0 && img->handleY == 0 &&
            float(img->Width()) * geo::SkyScale >= float(plat::kScreenW) &&
            float(img->Height()) * geo::SkyScale >= float(plat::kScreenH) && img->Source()->EnsurePixels()) {
            const plat::Pixmap& pm = *img->Source();
            const plat::IRect& r = img->FrameRect(0);
            covers = true;
            for (int y = r.y; covers && y < r.y + r.h && y < pm.height; ++y)
                for (int x = r.x; x < r.x + r.w && x < pm.width; ++x)
                    if (plat::PixA(pm.At(x, y)) != 255) {
                        covers = false;
                        break;
                    }
            pm.DoneReading();
        }
        skyCovers_[slot] = covers;
    }
    return skyCovers_[slot];
}

int TGryph::DrawGlaza(float mult, int withFx1, int withFx2, int phase) {
    const uint32_t ms = plat::Millisecs();
    if (Razogrev >= float(Razogrev2))
        mult = std::min(mult, 1.0f) * 0.7f +
               std::sin((float(ms % 3600000u) / 10.0f + float(phase) * 50.0f) * kDegToRad) * 0.3f;
    mult = std::min(mult, 1.0f);
    if (0.8f * mult < kInvisibleAlpha) return 0;  // nothing to show
    auto& g = plat::Gfx();
    TGraphicsStateGuard keep;
    g.SetAlpha(0.8f * mult);
    g.SetScale(geo::EyeFxScale, geo::EyeFxScale);
    const TVectorRef* eyes[4] = {&Glaz1_1, &Glaz1_2, &Glaz2_1, &GLaz2_2};
    if (withFx2)
        for (auto* e : eyes) DrawAt(IMAGE_GRYPH_EYE_FX2, *e);
    if (withFx1) {
        g.SetRotation(float((ms / 60) % 360));
        g.SetAlpha(0.75f * mult);
        for (auto* e : eyes) DrawAt(IMAGE_GRYPH_EYE_FX1, *e);
    }
    return 0;
}

int TGryph::DrawMessages() {
    if (MIDI)
        for (const TMidiNoteRef& m : MIDI->Messages) {
            // Messages are numbered 1 to 6; other numbers have no picture.
            if (m->velocity < 1 || m->velocity > 6) continue;
            // A crafted chart can give times whose sum leaves the int range.
            const int end =
                int(std::clamp(int64_t(m->StartTime) + int64_t(m->Length), int64_t(INT_MIN), int64_t(INT_MAX)));
            if (m->StartTime <= SongTime && SongTime <= end) {
                MessagesAlpha->value = 1;
                if (!MessagesImage) {
                    MessagesImage = *kMessageImages[m->velocity - 1];
                    MessagesCurrentPos = MessagesPos[size_t(m->velocity - 1)];
                }
            }
        }
    if (MessagesImage && MessagesCurrentPos) {
        auto& g = plat::Gfx();
        TGraphicsStateGuard keep;
        g.SetMirror(false);  // words read the right way round on the mirrored neck too
        g.SetAlpha(MessagesAlpha->value);
        g.DrawImage(MessagesImage.get(), MessagesCurrentPos->x, MessagesCurrentPos->y);
    }
    return 0;
}

namespace {

// True when no particle of the emitter (or of its children) changes with the
// clock any more while nobody updates it: past its fade, its halo gone, no
// frames turning.
bool ParticlesSettled(const TEmitter& e, int64_t now) {
    for (const TParticle& p : e.Particles) {
        if (p.Child && !ParticlesSettled(*p.Child, now)) return false;
        if (p.Hidden) continue;
        if (p.Anim || (p.Glowing && p.GlowingAlpha > 0)) return false;
        if (p.Lifetime > 0 && now < p.TimeStart + p.Lifetime) return false;
    }
    return true;
}

}  // namespace

bool TGryph::AddMovingRects(std::vector<plat::IRect>& out) const {
    // Young particles fade by their age and the notes' gold light pulses in
    // a gold rush (on notes from 15 to 100 along the neck): anything on the
    // neck may change.
    const int64_t now = int64_t(plat::Millisecs());
    const bool goldRush = Razogrev >= float(GoldRushStart);
    if (goldRush)
        for (const TItemRef& item : Items)
            if (item && item->time > 15 && item->time < 100) return false;
    for (const auto* list : {&Emitters, &EmittersBack})
        for (const auto& e : *list)
            if (e && !ParticlesSettled(*e, now)) return false;
    const float ox = _x + _originx + ScreenShakeOffset.x, oy = _y + _originy + ScreenShakeOffset.y;
    // Everything a picture drawn at (x, y) with this scale can reach, turned about its handle.
    auto reach = [&](const plat::ImageRef& img, float x, float y, float scale) {
        if (!img) return;
        const float hx = std::max(img->handleX, float(img->Width()) - img->handleX);
        const float hy = std::max(img->handleY, float(img->Height()) - img->handleY);
        const float r = std::hypot(hx, hy) * scale + 2;
        const int x0 = int(std::floor(ox + x - r)), y0 = int(std::floor(oy + y - r));
        out.push_back(plat::IRect{x0, y0, int(std::ceil(ox + x + r)) - x0, int(std::ceil(oy + y + r)) - y0});
    };
    // The eyes' glow and glint turn and pulse by the clock.
    for (const TVectorRef* e : {&Glaz1_1, &Glaz1_2, &Glaz2_1, &GLaz2_2})
        if (*e)
            for (const plat::ImageRef* img : {&IMAGE_GRYPH_EYE_FX1, &IMAGE_GRYPH_EYE_FX2})
                reach(*img, (*e)->x, (*e)->y, geo::EyeFxScale);
    // So does the gold flare.
    if (goldRush) reach(IMAGE_GRYPH_GOLD_FLARE, geo::GoldFlarePos.x, geo::GoldFlarePos.y, geo::GoldFlareScale);
    return true;
}

int TGryph::Draw() {
    if (MIDI && playlog::Enabled()) playlog::FrameShows(SongNowMs());
    auto& g = plat::Gfx();
    TGraphicsStateGuard keep;
    // The left-handed neck: the whole playfield mirrored about the neck's middle.
    if (comfort::Lefty) g.SetMirror(true, geo::VanishingPoint.x);
    // Without flashing, the strings' and the sky's flashes stay dark.
    const bool calm = comfort::ReducedFlashing;
    g.SetBlend(plat::BLEND_ALPHA);
    g.SetScale(geo::SkyScale, geo::SkyScale);
    // A sky at full strength hides the ones under it: they are not drawn.
    const bool yellowCovers = YellowSkyAlpha >= 1 && SkyCoversScreen(2, IMAGE_BACK_YELLOWSKY);
    const bool blueCovers = yellowCovers || (BlueSkyAlpha->value >= 1 && SkyCoversScreen(1, IMAGE_BACK_BLUESKY));
    g.SetAlpha(1);
    if (!blueCovers) g.DrawImage(IMAGE_BACK_MAIN.get(), 0, 0);
    g.SetAlpha(BlueSkyAlpha->value);
    if (!yellowCovers && BlueSkyAlpha->value >= kInvisibleAlpha) g.DrawImage(IMAGE_BACK_BLUESKY.get(), 0, 0);
    g.SetAlpha(YellowSkyAlpha);
    if (YellowSkyAlpha >= kInvisibleAlpha) g.DrawImage(IMAGE_BACK_YELLOWSKY.get(), 0, 0);
    g.SetAlpha(1);
    g.SetScale(1, 1);

    DrawGlaza(MultGlaza1, 1, 1, 1);

    if (Razogrev >= float(GoldRushStart)) {
        g.SetBlend(plat::BLEND_ALPHA);
        g.SetRotation(float((plat::Millisecs() / 20) % 360));
        g.SetScale(geo::GoldFlareScale, geo::GoldFlareScale);
        g.DrawImage(IMAGE_GRYPH_GOLD_FLARE.get(), geo::GoldFlarePos.x, geo::GoldFlarePos.y);
        g.SetScale(1, 1);
        g.SetRotation(0);
    }

    g.DrawImage(IMAGE_GRYPH_BACK.get(), 0, 0);
    g.SetBlend(plat::BLEND_ALPHA);
    g.SetAlpha(GryphLightAlpha);
    if (GryphLightAlpha >= kInvisibleAlpha) g.DrawImage(IMAGE_GRYPH_LIGHT.get(), 0, 0);
    g.SetAlpha(1);

    DrawGlaza(MultGlaza2, 1, 0, 2);
    DrawGlaza(MultGlaza3, 0, 1, 3);

    g.SetAlpha(LightSFXAlpha->value);
    if (LightSFXAlpha->value >= kInvisibleAlpha && !calm)
        g.DrawImage(IMAGE_GRYPH_LIGHTSFX.get(), geo::LightSfxPos.x, geo::LightSfxPos.y);

    g.SetAlpha(LinesLightAlpha->value);
    g.SetScale(geo::SkyScale, geo::SkyScale);
    g.SetBlend(plat::BLEND_LIGHT);
    if (LinesLightAlpha->value >= kInvisibleAlpha && !calm) g.DrawImage(IMAGE_GRYPH_LINES_LIGHT.get(), 0, 0);
    g.SetScale(1, 1);
    g.SetAlpha(1);
    g.SetBlend(plat::BLEND_ALPHA);
    // Over the strings' own colours and their blaze.
    neckaid::DrawAidStrings();

    for (size_t i = 0; i < EmittersBack.size(); ++i) EmittersBack[i]->Draw();

    neckaid::DrawItems(Items);
    if (Bat) Bat->draw();
    DrawMessages();
    for (size_t i = 0; i < Emitters.size(); ++i) Emitters[i]->Draw();
    return 0;
}

// The catching rules of the neck: the catch window, clicks and the space bar,
// the points of a catch, misses, and the warm-up level that caught stars and
// frets raise (multipliers x2 and x4, the gold rush) and misses and time lower.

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
    if (!(geo::CatchTime - t < rules::kCatchEarly && t - geo::CatchTime < rules::kCatchLate) || item.PickUpStarted == 1)
        return 0;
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
            NoteClicked(*note, d);
            return 1;
        }
        if (note->Starred) Session.Hint("starpick");
        if (item.OnSongClock) {
            // The window opens 7.5 ms before the note arrives: a hand that
            // clicks on the beat clicks after this catch. Its click still
            // belongs to this note (SettleClicks).
            item.ClickPending = 1;
        } else {
            NoteUnclicked(*note);
        }
        return 1;
    }
    return 1;  // a bonus
}

void TGryph::NoteClicked(TNote& note, float d) {
    if (note.Starred) {
        // A star's click is worth more the nearer the catch point; a long
        // note keeps what its tail earned meanwhile.
        note.Points += rules::StarClickPoints(d) - rules::kNotePoints;
        LinesLightAlpha->value = 1;
        TImpulseEffectController::CreateImpulse(EFFECT_IMPULSE_STAR);
        AddRazogrev(rules::kWarmStarClicked);
        Session.Prize("starclick");
        Session.Hint("starpick");
    } else {
        Session.Prize("noteclick");
    }
}

void TGryph::NoteUnclicked(TNote& note) {
    if (!note.Starred) return;
    Session.Prize("starclickfailed");
    AddRazogrev(rules::kWarmStarUnclicked);
}

void TGryph::SettleClicks() {
    for (size_t i = 0; i < PendingClicks.size();) {
        TItem& item = *PendingClicks[i];
        auto* note = dynamic_cast<TNote*>(&item);
        // A plain note may have left the neck already; its click is still its own.
        const float t = item.ProgressAt(SongClockMs);
        const bool open = note && t - geo::CatchTime < rules::kCatchLate && !(note->Starred && item.PickUpEnded);
        if (open && !ClickAvailable()) {
            ++i;
            continue;
        }
        item.ClickPending = 0;
        if (note) {
            if (open) {
                UseClick();
                NoteClicked(*note, std::fabs(geo::CatchTime - t));
            } else {
                NoteUnclicked(*note);
            }
            LogCatch(item);
        }
        PendingClicks.erase(PendingClicks.begin() + std::ptrdiff_t(i));
    }
}

void TGryph::LogCatch(const TItem& item) const {
    if (!playlog::Enabled()) return;
    const char* kind = dynamic_cast<const TFret*>(&item)                                              ? "fret"
                       : dynamic_cast<const TBonus50*>(&item)                                         ? "bonus"
                       : dynamic_cast<const TNote*>(&item) && static_cast<const TNote&>(item).Starred ? "star"
                                                                                                      : "note";
    char line[160];
    std::snprintf(line, sizeof line, "catch kind=%s line=%d at_ms=%d song_ms=%.1f points=%d", kind, item.LineNum,
                  item.MidiNote ? item.MidiNote->StartTime : -1, double(GameTime) - double(StartTime), item.Points);
    playlog::Write(line);
}

int TGryph::PickUpItem(TItem& item) {
    item.PickUp();
    // A note still waiting for its click is logged once that is settled.
    if (!item.ClickPending) LogCatch(item);
    if (MelodyRow) MelodyRow->PickNote(item.MidiNote, 0);
    if (dynamic_cast<TNote*>(&item) || dynamic_cast<TFret*>(&item)) Session.Prize("notepick");
    // A miss mutes the guitar; the first catch more than 300 ms later brings it back.
    if (GameTime - float(ErrorTime) > 300 && GuitarChannel) GuitarChannel->SetVolume(comfort::GuitarLevel());
    return 0;
}

int TGryph::ErrorPick(TItem& item) {
    if (dynamic_cast<TBonus50*>(&item)) return 0;  // a missed bonus costs nothing
    if (dynamic_cast<TFret*>(&item)) {
        // Its SongError stays 0, so this runs every frame until it leaves the neck.
        if (item.IsOut) {
            if (practising_) PassMissMs.push_back(int(item.ArriveMs));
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
    if (practising_) PassMissMs.push_back(int(item.ArriveMs));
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
