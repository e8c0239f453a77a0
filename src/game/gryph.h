// The neck: the playfield of a level. It loads a song (chart and two music
// tracks), releases the chart's events onto the neck as the song time reaches
// them, moves, catches and draws the items, keeps the warm-up level that the
// stars and frets raise, and draws the skies, eyes and lights it calls for.
// The song time is locked to the music: each frame the clock moves on by the
// time the frame took and is pulled gently towards the position of the
// music stream, never backwards. The rules of catching run on that clock in
// steps of one millisecond, with the player's input applied at the instant
// it happened, so a catch is judged the same at any frame rate.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/values.h"
#include "fx/curves.h"
#include "fx/particles.h"
#include "game/inplace.h"
#include "game/items.h"
#include "game/midi.h"
#include "game/neckhost.h"
#include "game/rules.h"
#include "gui/widget.h"
#include "platform/sound.h"

// One entry of the warm-up list.
struct TRazogrevValue {
    int value = 0;
    static TRazogrevValue Create(int value) { return TRazogrevValue{value}; }
};

class TBat;
class TNoteLineWidget;

class TGryph : public TWidget, public TNeckHost {
public:
    static constexpr int ITEM_NOTE = 1;
    static constexpr int ITEM_FRET = 2;
    static constexpr int ITEM_BONUS50 = 3;

    std::vector<TItemRef> Items;  // newest first
    // Notes caught before their click came, oldest first (SettleClicks).
    std::vector<TItemRef> PendingClicks;
    std::shared_ptr<TMidiFile> MIDI;
    int StartTime = 0;
    int SongTime = 0;
    // The song clock in ms with its fraction (SongTime is its whole part).
    double SongClockMs = 0;
    // How far the rules have been run (ms of song time).
    double RulesDoneMs = 0;
    // The music position (less the audio offset) the clock was last pulled
    // towards, read in the same instant; negative when it was not read.
    double MusicAtStepMs = -1;
    int ErrorTime = 0;
    TItemRef LastItem;
    // The guitar is muted on a miss; the song clock follows SongChannel
    // (the backing, or the guitar of a song that has nothing else).
    plat::ChannelRef SongChannel, GuitarChannel;
    plat::SoundRef SongSound, GuitarSound;
    // A library song's other stems, each a track of its own beside
    // SongChannel (a song of the game's own has none).
    std::vector<plat::SoundRef> BackingSounds;
    std::vector<plat::ChannelRef> BackingChannels;
    int MouseUpped = 0;
    int MouseUppTime = 0;
    int MouseDowned = 0;
    float GryphLightAlpha = 0;
    float GryphLightDist = 0;
    float GryphLightNoteAlpha = 0;
    TCurveValueRef LinesLightAlpha;
    TCurveValueRef LightSFXAlpha;
    float Razogrev = 0;
    std::vector<TRazogrevValue> RazogrevList;  // oldest first
    int RazogrevLastMinus = 0;
    int GOldRushLastTime = 0;
    int Razogrev2 = rules::kWarmGlow;
    int Razogrev3 = rules::kWarmX2;
    int Razogrev4 = rules::kWarmX4;
    int GoldRushStart = rules::kGoldRush;
    float YellowSkyAlpha = 0;
    float MultGlaza1 = 0, MultGlaza2 = 0, MultGlaza3 = 0;
    TCurveValueRef BlueSkyAlpha;
    int GryphTime = geo::GryphTime;
    std::vector<TVectorRef> MessagesPos;
    TCurveValueRef MessagesAlpha;
    plat::ImageRef MessagesImage;
    TVectorRef MessagesCurrentPos;
    TVectorRef Glaz1_1, Glaz1_2, Glaz2_1, GLaz2_2;
    std::vector<TEmitterRef> EmittersBack;

    // Why the last Load failed (empty after a good one).
    std::string LoadError;

    // The pick; made by Load, dropped by StopGame.
    std::shared_ptr<TBat> Bat;
    // The melody row over the neck that catches and misses are counted on
    // (none on a bare neck).
    TNoteLineWidget* MelodyRow = nullptr;
    // Called (from inside Update) when the sound device went away: the level
    // must pause until it is back.
    std::function<void()> OnSoundLost;
    // Called when both tracks have ended and the song clock has reached
    // TailEndMs, from inside Update.
    std::function<void()> OnSongEnd;
    // The song time the level ends at: the music heard to its end and the
    // catch window of its last note closed.
    double TailEndMs = 0;

    // Practice: a loop over part of the song, played again pass after pass.
    // Song time runs at PlaybackRate (0.5..1.5) against real time: the music
    // is stretched to it, and the chart, the rules and the clock follow the
    // song's own time, so only the latency offset (real milliseconds) is
    // scaled by it.
    struct TPracticePass {
        int leadInMs = 0;  // the music starts here; notes before fromMs are shown, not judged
        int fromMs = 0;
        int toMs = 0;      // notes at or after this are not released
        int endMs = 0;     // the pass is over when the clock gets here
        double rate = 1.0;
    };
    double PlaybackRate = 1.0;
    // Set before Load: the level starts as this pass instead of from the start.
    TPracticePass PendingPass;
    bool Practising() const { return practising_; }
    const TPracticePass& CurrentPass() const { return pass_; }
    // Starts a pass on the loaded song: the chart from leadInMs to toMs, both
    // tracks from leadInMs at the pass's rate, a fresh statistic.
    bool StartPass(const TPracticePass& pass);
    // Called when a pass has played out, from inside Update.
    std::function<void()> OnPassEnd;
    // Song times of the misses of the pass being played.
    std::vector<int> PassMissMs;

    explicit TGryph(TPlaySession& session);
    ~TGryph() override;

    // What the items, the pick and the displays ask of the neck.
    // Items are drawn where they will be when the frame is seen, so a note
    // is on the catch line on screen at the millisecond it is judged.
    double SongNowMs() const override { return SongClockMs + double(PresentLeadMs); }
    int PickLine() const override;
    float WarmUp() const override { return Razogrev; }
    int PointsMult() const override;
    bool GoldRush() const override;
    void CatchStarted() override;
    void AddFrontEmitter(const TEmitterRef& e) override;

    // Prepares a level: chart, tracks, clock, pick. False (with LoadError set
    // and nothing playing) when the chart or a track is missing or unreadable.
    // A library song played in place brings its chart and stems (inPlace).
    bool Load(const std::string& song, int complexity, int reuseSounds, const std::string& folder = "",
              const TInPlaceSongRef& inPlace = nullptr);
    // Every track of the level, each once: guitar, song, the other stems.
    std::vector<plat::ChannelRef> Tracks() const;
    int Update(float f) override;
    int Draw() override;
    bool AddMovingRects(std::vector<plat::IRect>& out) const override;
    int Pause();
    int Resume();
    int StopGame();
    // Reads the eye positions of a skin from media/skins.xml. False when the
    // skin has no entry (after the fatal message).
    bool LoadGlazPos(const std::string& skin);

    int GetItemType(const TMidiNote& note, float& speed) const;
    int AddItem(const TMidiNoteRef& note, int kind, float speed);
    TItemRef AddNote(const TMidiNoteRef& note);

    // The catching rules.
    int CanPickUpItem(TItem& item);
    int PickUpItem(TItem& item);
    int ErrorPick(TItem& item);

    int DrawMessages();
    int DrawGlaza(float mult, int withFx1, int withFx2, int phase);

    // Pieces of Update, in its order.
    void ReleaseEvents();
    void UpdateItems(float f);
    void TrackMouseButton();
    void UpdateRazogrev(float f);
    void UpdateDisplayValues(float f);

    // Moves the song clock to this frame: locked to the music while a level
    // plays, the game clock otherwise.
    void AdvanceSongClock();
    // Runs the rules from RulesDoneMs up to the song clock in 1 ms steps,
    // feeding the frame's input at the instants it happened.
    void RunRules();
    // One step of the rules at song time ms.
    void RuleStep(float f);
    // The rewards of a note caught with a click (d: its distance from the
    // catch point), or of a starred one caught without.
    void NoteClicked(TNote& note, float d);
    void NoteUnclicked(TNote& note);
    // Notes caught before their click came: a click while the window is open
    // counts for them; a closed window settles them as caught unclicked.
    void SettleClicks();
    // The play log's line for a catch whose verdict is known.
    void LogCatch(const TItem& item) const;
    // A press waiting to be used, or a release less than 300 ms ago.
    bool ClickAvailable() const;
    void UseClick();
    void AddRazogrev(int value);
    void RemoveOldestRazogrev(int count);
    // The time a chart event is released onto the neck (ms of song time).
    float ReleaseTime(const TMidiNote& note, float speed) const;

private:
    bool ButtonDown() const;
    bool SpaceDown() const;
    void UnpauseEmitters();
    // While the rules step: the button and space bar as of the step's instant.
    bool stepping_ = false;
    bool stepButton_ = false;  // the left button or a click key, as the steps see it
    bool stepSpace_ = false;   // a click key held (frets are taken while it is)
    bool stepMouse_ = false;
    int clickKeysHeld_ = 0;
    // The game clock at the last update: what a frame took.
    float lastGameTime_ = 0;
    bool songLocked_ = false;
    // The files the loaded sounds were read from (a retry keeps them).
    std::vector<std::string> soundFiles_;
    bool practising_ = false;
    TPracticePass pass_;
    // The whole chart as loaded; each practice pass takes its part of it.
    std::vector<TMidiNoteRef> allNotes_;
    // Restarts both tracks at ms of song time, playing at rate.
    void StartMusicAt(int ms, double rate);
    // The music's and the guitar's volumes, as the comfort settings have them.
    void SetTrackVolumes();
    // The sound device's losses already acted on.
    uint32_t seenLosses_ = 0;
    // The items a rule step judges (their places in Items).
    std::vector<size_t> stepItems_;
    // The play log's song clock lines: the next is due at this song time.
    double nextClockLogMs_ = 0;
    void LogClock();
    // Bonus lines and pictures come from the level's own generator, so the
    // same chart gives the same bonuses whatever else drew random numbers.
    uint32_t levelRng_ = 1;
    int LevelRand(uint32_t n);  // 0..n-1
    // Drops the level's particle emitters and the impulses along the neck.
    void ClearEffects();
    // Whether a sky picture, drawn at the sky scale from the top left, hides
    // the whole screen (then the skies under it need not be drawn).
    bool SkyCoversScreen(int slot, const plat::ImageRef& img);
    plat::ImageRef skyChecked_[3];
    bool skyCovers_[3] = {false, false, false};
};
