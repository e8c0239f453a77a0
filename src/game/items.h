// Everything that travels down the neck: notes (plain, long with a starred
// tail, starred, linked into melodies), frets across all lines and bonuses.
// An item's place along the neck is its progress `time`: 0 where it enters,
// 81.5 at the pick, 100 at the near edge; it moves SpeedCoef units per 30 ms
// of the game clock, so frames of any length move it by the time they took.
#pragma once
#include <array>
#include <memory>
#include <vector>

#include "base/values.h"
#include "data/resources.h"
#include "fx/curves.h"
#include "fx/particles.h"
#include "game/geometry.h"
#include "game/midi.h"
#include "game/neckhost.h"
#include "game/rules.h"
#include "platform/sound.h"

class TItem;
class TNote;
using TItemRef = std::shared_ptr<TItem>;

// Colours of the sparks of a long note's stars and of a fret.
extern TColorRef StarSparkColor;
extern TColorRef FretSparkColor;

// Recolours an effect description (shared by all its emitters) to one colour,
// keeping the effect's own start and end alpha.
void SetEffectColor(const TEffectRef& effect, int r, int g, int b);

class TItem {
public:
    plat::ImageRef Image;
    float time = 0;       // progress along the neck
    float scale = 0;      // drawing scale from the perspective
    float UpdTime = 0;    // GameTime at the last update
    bool Placed = false;  // UpdTime holds a time (the first update sets it)
    // A chart item's place is a function of the song clock: it reaches the
    // catch point exactly at ArriveMs of song time, at any frame rate. Items
    // made without a chart move on the game clock instead.
    bool OnSongClock = false;
    double ArriveMs = 0;
    // Shown but not judged: the notes of the bar before a practice loop.
    bool Preview = false;
    int LineNum = 0;
    TVectorRef pos;  // screen position, none before the first update
    TColor color;    // fade-in from transparent gold to white
    int SongError = 0;
    int IsOut = 0;
    int PickUpStarted = 0;
    int PickUpEnded = 0;
    // Caught on the pick's line before any click came: a click in the rest of
    // its window (up to 45 ms after the catch point at speed 1) still counts
    // for it. The neck settles it (TGryph::SettleClicks).
    int ClickPending = 0;
    int single = 0;
    TItemRef Prev;  // the earlier note of a melody link
    TAnimImageRef AnimImage;
    TNeckHost* owner = nullptr;  // the neck it travels down; none for a loose item
    int Points = rules::kNotePoints;
    float SpeedCoef;
    TMidiNoteRef MidiNote;

    TItem();
    virtual ~TItem() = default;
    TItem(const TItem&) = delete;
    TItem& operator=(const TItem&) = delete;

    virtual int Draw();
    virtual int Update(float f);
    virtual int IsOutCheck();
    virtual int PickUpEnd();
    virtual int Remove();
    // 1 when it starts the catch, 0 when the item was already caught.
    virtual int PickUp();
    virtual int SetPrevious(const TItemRef& item);

    // Progress along the neck at a song time (OnSongClock items).
    float ProgressAt(double songMs) const { return geo::CatchTime - float((ArriveMs - songMs) / 30.0) * SpeedCoef; }
    // Letting go of a held item whose line the pick left, and leaving the neck.
    void CheckHeldAndOut();

    static TVectorRef to2d(float x, float y, float z);
    static float LineX(int line) { return geo::LineX(line); }
    static float LineY(float progress) { return geo::LineY(progress); }

protected:
    // The fade-in of far items (invisible up to 15, opaque by 22).
    void ApplyFade();
    // Adds an emitter to the neck's front list.
    void AddEmitter(const TEmitterRef& e);
};

class TNote;
using TNoteRef = std::shared_ptr<TNote>;

// One star on the tail of a long note.
class TNoteStar {
public:
    TNote* Note = nullptr;  // the note that owns this star
    float fX = 0;           // sideways offset from the line
    float fZ = 0;           // progress behind the note's head
    float scale_ = 0;
    TVectorRef StarPos;
    int NeedDraw = 0;

    int Update();
    int Draw();
    // 1 when the held note carries the star past the pick (20 points).
    int Picked();
};

class TNote : public TItem {
public:
    float length = 0;  // tail length in 30-ms units
    int Starred = 0;
    std::array<float, 6> tri1{}, tri2{};  // the tail
    std::array<float, 6> tri3{}, tri4{};  // the melody link
    float MinLength = 4.0f;               // longer than this is a long note
    float PrevDist = -1;
    std::vector<std::unique_ptr<TNoteStar>> StarsList;
    TEmitterRef Emitter;  // gold glow during a gold rush
    int NoteLineZ1 = 0;
    float NoteLineHead = 0;  // the tail's near end, exact
    plat::ChannelRef LongnoteChannel;

    ~TNote() override;
    static TNoteRef Create(int line, int single, float length, int starred);

    bool IsLong() const { return length > MinLength; }
    bool Held() const { return PickUpStarted && !PickUpEnded; }

    int Draw() override;
    int Update(float f) override;
    int IsOutCheck() override;
    int PickUp() override;
    int Remove() override;
    int SetPrevious(const TItemRef& item) override;

    int InitEmitter();
    int DrawNoteLine();
    int DrawNoteStars();
    int DrawNoteLink();
    int UpdateNoteLine();
    int UpdateNoteStars();
    // Counts the tail stars the held note has carried past the pick.
    int PickNoteStars();
    int UpdateNoteLink();
};

class TFret : public TItem {
public:
    static std::shared_ptr<TFret> Create();
    int PickUp() override;
};

class TBonus50 : public TItem {
public:
    static constexpr float gSpeedCoef = 1.5f;
    TEmitterRef Emitter;

    ~TBonus50() override;
    static std::shared_ptr<TBonus50> Create();
    // With its picture (1..7) and line chosen by the caller.
    static std::shared_ptr<TBonus50> Create(int picture, int line);
    int Update(float f) override;
    int PickUp() override;
    int Remove() override;
    int InitEmitter();
};
