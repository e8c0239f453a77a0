/*
 * Runs the practice mode: the player picks a song's sections on a strip, and the chosen part then
 * loops on the neck at a chosen speed. The file-wide state S is shared by the screen, the loop and
 * the entry points. ShowPracticeForSong, PractiseCurrentPart and ShowPractice fill S and open
 * TPracticeMenu, and its play button calls StartLoop. StartLoop starts a free-play level and gives
 * the neck a pending pass and an OnPassEnd callback. Each OnPassEnd records the pass, picks the
 * next speed (ramp or player choice), keeps best speeds and starts the next pass, while
 * TPracticeBanner shows the progress. ReturnToPractice and EndPractice stop the loop, and
 * StartPracticePlan skips the screen for command-line ranges.
 */
#include "menus/practice.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/globals.h"
#include "base/settings.h"
#include "data/strings.h"
#include "fx/bindings.h"
#include "game/gryph.h"
#include "game/hooks.h"
#include "game/level.h"
#include "game/playlog.h"
#include "game/rules.h"
#include "gui/layout.h"
#include "import/fivelane.h"
#include "import/songlist.h"
#include "menus/menusound.h"
#include "menus/profiles.h"
#include "platform/input.h"
#include "platform/sound.h"
#include "platform/stream.h"
#include "platform/text.h"

namespace {

// Texts of the practice screen.
enum : int {
    kTextTitle = 800,
    kTextHint = 801,
    kTextSpeed = 802,
    kTextRamp = 803,
    kTextCleanAt = 804,
    kTextLowest = 805,
    kTextHighest = 806,
    kTextLoop = 807,
    kTextPlay = 808,
    kTextPass = 810,
    kTextFaster = 811,
    kTextSlower = 812,
    kTextNextPass = 813,
    kTextBanner = 814,
    kTextBars = 815,
    kTextPasses = 816,
    kTextNoPasses = 817,
    kTextSectionFirst = 820,  // intro verse pre chorus solo bridge outro
};
// SectionLabel matches these case-insensitively, and entry k is shown as text kTextSectionFirst +
// k, so this order must follow those texts.
const char* const kSectionTypes[] = {"intro", "verse", "pre", "chorus", "solo", "bridge", "outro"};
// OnPassEnd drops the oldest pass line once a fifth arrives, so the screen and the banner see at
// most four.
constexpr size_t kLinesKept = 4;
// Only the last eight results are kept; Draw turns their miss times into marks under the strip.
constexpr size_t kResultsKept = 8;

// ShowPractice resets this only when a song with another key arrives, so passes and lines survive
// a return to the screen; StartPracticePlan always resets it.
TPracticeState S;
// Held weakly so ShowPractice can reuse a window still in the manager without keeping a closed one
// alive.
std::weak_ptr<TPracticeMenu> Window;
// Where the screen's "back" leads (unset: the song list).
std::function<void()> Back;
// True from StartLoop until EndPractice or a failed StartLevel; the banner and OnPassEnd do
// nothing while it is false.
bool Looping = false;
// The count-in beat last clicked (index into the pass's beats), for the banner.
int CountInShown = -1;
// The pass the neck is playing; the banner reads its count-in times and start from here.
practice::Pass CurrentPass;

// Best speeds are keyed by this name, so without a user they are all kept under the empty name.
std::string ProfileName() { return CurrentUser ? plat::Utf16To8(CurrentUser->name) : std::string(); }

// A text with its "%s" filled in order.
std::u16string Fill(int id, std::initializer_list<std::string> values) {
    std::u16string s = GetString(id);
    size_t from = 0;
    // Each value replaces the first "%s" after the text last inserted, so "%s" inside a value is
    // never filled; values beyond the last "%s" are ignored. Example: "Pass %s at %s" with {"3",
    // "80 %"} gives "Pass 3 at 80 %".
    for (const std::string& v : values) {
        const size_t at = s.find(u"%s", from);
        if (at == std::u16string::npos) break;
        const std::u16string w = plat::Utf8To16(v);
        s.replace(at, 2, w);
        from = at + w.size();
    }
    return s;
}

std::string Percent(int v) { return std::to_string(v) + " %"; }

// Minutes and seconds, both truncated: 75400 ms gives 1:15.
std::string Clock(int ms) {
    char b[16];
    std::snprintf(b, sizeof b, "%d:%02d", ms / 60000, ms / 1000 % 60);
    return b;
}

// A section's name as shown: our own section kinds in the player's language,
// other names as the song wrote them, repeated ones numbered, unnamed ones by
// their bars.
std::u16string SectionLabel(const TPracticeSong& song, size_t i) {
    const auto& secs = song.sections;
    if (i >= secs.size()) return {};
    const practice::Section& s = secs[i];
    // Unnamed sections are shown by 1-based bar numbers. The bar length is floored at 1 ms so the
    // division cannot be by zero. Example with 2000 ms bars: 4000..12000 gives a = 3, b = 6,
    // "3-6"; 4000..6000 gives b = max(3, 3), "3".
    if (s.name.empty()) {
        const double bar = std::max(1.0, song.meter.BarMs());
        const int a = int(std::lround(s.startMs / bar)) + 1;
        const int b = std::max(a, int(std::lround(s.endMs / bar)));
        return Fill(kTextBars, {a == b ? std::to_string(a) : std::to_string(a) + "-" + std::to_string(b)});
    }
    std::string lower = s.name;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    std::u16string name;
    for (size_t k = 0; k < std::size(kSectionTypes); ++k)
        if (lower == kSectionTypes[k]) name = GetString(kTextSectionFirst + int(k));
    // Names that are not a known kind keep their spelling with the first letter raised; the name
    // is not empty here.
    if (name.empty()) {
        std::string n = s.name;
        n[0] = char(std::toupper(static_cast<unsigned char>(n[0])));
        name = plat::Utf8To16(n);
    }
    // count is how many sections share this name, case-insensitively, and nth is this one's place
    // among them. Only repeated names get a number, so the second of three choruses reads "Chorus
    // 2".
    int count = 0, nth = 0;
    for (size_t k = 0; k < secs.size(); ++k) {
        std::string o = secs[k].name;
        for (char& c : o) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (o == lower) {
            ++count;
            if (k <= i) ++nth;
        }
    }
    if (count > 1) name += u" " + plat::Utf8To16(std::to_string(nth));
    return name;
}

// Drops characters from the end until the text fits width w, measuring again each time; it returns
// empty when not even one character fits.
std::u16string Cut(std::u16string t, float w) {
    auto& g = plat::Gfx();
    while (!t.empty() && g.TextWidth(t) > w) t.pop_back();
    return t;
}

// Read from the settings at each pass end, so the ramp follows what the screen last set.
practice::Ramp CurrentRamp() {
    const settings::PracticeSettings& p = settings::Practice;
    return practice::Ramp{p.ramp, p.cleanAt, p.rampMin, p.rampMax};
}

// The speed is a percent, turned into a playback rate: 75 gives 0.75.
TGryph::TPracticePass NeckPass(const practice::Pass& p, int speed) {
    TGryph::TPracticePass n;
    n.leadInMs = p.leadInMs;
    n.fromMs = p.fromMs;
    n.toMs = p.toMs;
    n.endMs = p.EndMs();
    n.rate = double(speed) / 100.0;
    return n;
}

// A failed save is only reported on stderr; play goes on.
void SaveSettings() {
    if (!settings::Save()) std::fprintf(stderr, "Cannot save %s\n", settings::kFile);
}

// The story's levels, through the game's hooks (the map keeps the list).
std::vector<TLevelInfoRef> StoryLevels() {
    std::vector<TLevelInfoRef> out;
    for (int id = 1; id <= LevelsCount; ++id)
        if (TLevelInfoRef l = hooks::GetLevelById(id)) out.push_back(l);
    return out;
}

// The skin and item speed of the song's own level at its difficulty, else of
// the story's first level of that difficulty, else of its first level.
void LookOf(const TPracticeSong& song, std::string& skin, float& speed) {
    const std::vector<TLevelInfoRef> levels = StoryLevels();
    const TLevelInfo* pick = nullptr;
    // With no break, the last matching level in list order wins. The next loop stops taking levels
    // once pick is set, so it keeps the first of that difficulty.
    for (const auto& l : levels)
        if (song.story && l->song == song.song && l->complexity == song.complexity) pick = l.get();
    for (const auto& l : levels)
        if (!pick && l->complexity == song.complexity) pick = l.get();
    if (!pick && !levels.empty()) pick = levels.front().get();
    skin = pick ? pick->Skin : std::string();
    // A level speed that is zero or negative falls back to 1.
    speed = pick && pick->speed > 0 ? pick->speed : 1.0f;
}

void OnPassEnd();

// The title song.ini gives, else the folder's name (a story song's in words).
std::string TitleOf(const TPracticeSong& song) {
    std::vector<uint8_t> ini;
    if (plat::ReadFileBytes(song.folder + "song.ini", ini)) {
        const std::string t = songimport::ParseSongIni(std::string(ini.begin(), ini.end())).Get("name");
        if (!t.empty()) return t;
    }
    return song.story ? songimport::TitleFromFolder(song.song) : song.song;
}

// A millisecond range is used only when both ends are set and in order, as StartPracticePlan sets
// them. ShowPractice puts both at -1, which makes the pass come from sections first..last.
practice::Pass PassOfState() {
    if (S.fromMs >= 0 && S.toMs > S.fromMs) return practice::MakePassMs(S.fromMs, S.toMs, S.song.meter);
    return practice::MakePass(S.song.sections, S.first, S.last, S.song.meter);
}

// The banner over the neck while a part loops: the speed, the last pass's
// line, the next pass's speed when the player changed it, and the count-in.
class TPracticeBanner : public TWidget {
public:
    // The wheel and the +/- keys (and their shifted twins) change only the pending speed, which
    // OnPassEnd takes for the next pass. Landing back on the current speed clears it, and the
    // banner then stops showing a next speed.
    int Update(float) override {
        if (!Looping || !Game || !Game->Gryph || !Game->Visible) return 0;
        auto& in = plat::GetInput();
        int steps = in.WheelSteps();
        for (char16_t c = in.GetChar(); c; c = in.GetChar()) {
            if (c == u'+' || c == u'=') ++steps;
            if (c == u'-' || c == u'_') --steps;
        }
        if (steps != 0) {
            const int base = S.pending ? S.pending : S.speed;
            S.pending = settings::NearestPracticeSpeed(base + steps * settings::kPracticeSpeedStep);
            if (S.pending == S.speed) S.pending = 0;
        }
        // The count-in: a click on each beat of the bar before the part.
        const double now = Game->Gryph->SongClockMs;
        // beat is the last count-in time already reached, and none once the part itself has begun.
        // A click plays only when the index grows, so each beat clicks once. StartPass resets
        // CountInShown, so the next pass's first beat clicks again.
        int beat = -1;
        for (size_t k = 0; k < CurrentPass.countIn.size(); ++k)
            if (now >= CurrentPass.countIn[k]) beat = int(k);
        if (now >= CurrentPass.fromMs) beat = -1;
        if (beat > CountInShown && beat >= 0) PlayGameSound(SOUND_GRYPH_CLICK);
        CountInShown = beat;
        return 0;
    }
    int Draw() override {
        if (!Looping || !Game || !Game->Visible) return 0;
        auto& g = plat::Gfx();
        TGraphicsStateGuard keep;
        g.SetBlend(plat::BLEND_ALPHA);
        if (FONT_HELP_B) g.SetImageFont(FONT_HELP_B);
        std::u16string head = Fill(kTextBanner, {Percent(S.speed), std::to_string(S.passes + 1)});
        if (S.pending) head += u"  " + Fill(kTextNextPass, {Percent(S.pending)});
        // Left of the score, which stands at the top right.
        constexpr float kLeft = 8, kWidth = 580, kMid = kLeft + kWidth / 2;
        // The dark box is 28 px tall with the heading alone and 48 px with the last pass line
        // under it.
        head = Cut(head, kWidth - 10);
        const float w = g.TextWidth(head);
        g.SetColor(20, 12, 4);
        g.SetAlpha(0.55f);
        const float lines = S.lines.empty() ? 1.0f : 2.0f;
        g.DrawRect(kLeft, 6, kWidth, 8 + 20 * lines);
        g.SetAlpha(1);
        g.SetColor(255, 240, 200);
        g.DrawText(head, kMid - w / 2, 9);
        if (!S.lines.empty()) {
            if (FONT_HELP) g.SetImageFont(FONT_HELP);
            const std::u16string l = Cut(S.lines.back(), kWidth - 10);
            g.SetColor(250, 232, 190);
            g.DrawText(l, kMid - g.TextWidth(l) / 2, 29);
        }
        if (CountInShown >= 0 && FONT_BUTTONBIG) {
            g.SetImageFont(FONT_BUTTONBIG);
            const std::u16string n = plat::Utf8To16(std::to_string(CountInShown + 1));
            g.SetColor(255, 255, 255);
            // The count-in number is shown from 1, large, near the middle of the screen.
            g.DrawText(n, 400 - g.TextWidth(n) / 2, 200);
        }
        return 0;
    }
};
std::shared_ptr<TPracticeBanner> Banner;

// One banner is made and reused. It is added only when not yet in the manager, and its size is set
// again on each show.
void ShowBanner() {
    if (!Banner) Banner = std::make_shared<TPracticeBanner>();
    if (!WidgetManager->Contains(Banner.get())) WidgetManager->AddWidget(Banner);
    // Over the whole neck, taking no clicks.
    Banner->MouseSensetive = 0;
    Banner->Resize(0, 0, plat::kScreenW, plat::kScreenH);
}

void HideBanner() {
    if (Banner && WidgetManager && WidgetManager->Contains(Banner.get())) WidgetManager->RemoveWidget(Banner);
}

// The pass is rebuilt from S and S.speed is set before the neck starts, so the banner and
// OnPassEnd read the speed of the pass being played.
bool StartPass(int speed) {
    if (!Game || !Game->Gryph) return false;
    CurrentPass = PassOfState();
    CountInShown = -1;
    S.speed = speed;
    return Game->Gryph->StartPass(NeckPass(CurrentPass, speed));
}

// The neck calls this at the end of each pass. Without a session stat, notes and caught count as
// 0.
void OnPassEnd() {
    if (!Looping || !Game || !Game->Gryph) return;
    TGryph& neck = *Game->Gryph;
    const TLevelStatRef stat = Game->Session.Stat;
    practice::PassResult r;
    r.speed = S.speed;
    r.notes = stat ? stat->NotesAll : 0;
    r.caught = stat ? stat->NotesCount : 0;
    r.accuracy = rules::AccuracyPercent(r.caught, r.notes);
    r.missMs = neck.PassMissMs;
    ++S.passes;
    const practice::Ramp ramp = CurrentRamp();
    // A speed the player chose during the pass overrides the ramp's choice.
    const int next = S.pending ? S.pending : practice::NextSpeed(S.speed, r, ramp);
    std::u16string line = Fill(kTextPass, {std::to_string(S.passes), Percent(r.speed), Percent(r.accuracy),
                                           std::to_string(r.Misses())});
    if (next > r.speed) line += u", " + Fill(kTextFaster, {Percent(next)});
    if (next < r.speed) line += u", " + Fill(kTextSlower, {Percent(next)});
    S.lines.push_back(line);
    if (S.lines.size() > kLinesKept) S.lines.erase(S.lines.begin());
    S.results.push_back(r);
    if (S.results.size() > kResultsKept) S.results.erase(S.results.begin());
    // Only a clean pass counts toward best speeds. It is recorded at its own speed for every
    // section in the range; the i < size test guards a range beyond the sections. The file is
    // saved only when some record changed.
    if (practice::Clean(r, ramp.cleanAt)) {
        practice::BestSpeeds best;
        best.Load();
        bool changed = false;
        for (size_t i = S.first; i <= S.last && i < S.song.sections.size(); ++i)
            changed |= best.Record(ProfileName(), S.song.key, practice::SectionKey(S.song.sections, i), r.speed);
        if (changed && !best.Save()) std::fprintf(stderr, "Cannot save %s\n", practice::kBestFile);
    }
    if (playlog::Enabled()) {
        char buf[200];
        std::snprintf(buf, sizeof buf, "practice_pass n=%d speed=%d accuracy=%d notes=%d misses=%d next_speed=%d",
                      S.passes, r.speed, r.accuracy, r.notes, r.Misses(), next);
        playlog::Write(buf);
    }
    // The pending speed is used up. The next speed is kept in the settings, and the next pass
    // starts at once, with no pause between passes.
    S.pending = 0;
    settings::Practice.speed = next;
    StartPass(next);
}

bool StartLoop() {
    if (!Game || S.song.sections.empty()) return false;
    auto info = std::make_shared<TLevelInfo>();
    // Id 0 is no level of the story, and free play wins no prizes.
    info->id = 0;
    info->song = S.song.song;
    // Only the player's own songs get a folder; a story song is given by its name alone.
    if (!S.song.story) info->folder = S.song.folder;
    info->complexity = S.song.complexity;
    info->freePlay = true;
    LookOf(S.song, info->Skin, info->speed);
    // The neck is made here when the game has none yet, because the pending pass and the callback
    // are set on it next.
    if (!Game->Gryph) Game->AddedToManager();
    CurrentPass = PassOfState();
    CountInShown = -1;
    // Set before StartLevel, so the level opens on the pass with its lead-in rather than from the
    // song's start.
    Game->Gryph->PendingPass = NeckPass(CurrentPass, S.speed);
    Game->Gryph->OnPassEnd = OnPassEnd;
    Game->LevelInfo = info;
    // Set before the level starts and undone when the start fails, so no banner or pass end acts
    // on a level that never ran.
    Looping = true;
    if (!Game->StartLevel(0)) {
        Looping = false;
        return false;
    }
    ShowBanner();
    return true;
}

}  // namespace

// ---------------------------------------------------------------- the song

bool FindPracticeSong(const std::string& name, TPracticeSong& song) {
    // Names with a path separator, "." or ".." are refused, so the name is always one folder
    // directly under the two song roots.
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name == "." ||
        name == "..")
        return false;
    song = TPracticeSong{};
    song.song = name;
    // A story song wins when both roots hold a folder of that name.
    if (plat::FileExists("media/songs/" + name + "/notes.mid")) {
        song.story = true;
        song.key = "story/" + name;
        song.folder = "media/songs/" + name + "/";
    } else if (plat::FileExists(std::string(songimport::kSongsFolder) + "/" + name + "/notes.mid")) {
        song.key = "own/" + name;
        song.folder = std::string(songimport::kSongsFolder) + "/" + name + "/";
    } else {
        return false;
    }
    song.title = TitleOf(song);
    // The difficulty the story gives the song; medium for the player's own.
    for (const auto& l : StoryLevels())
        if (song.story && l->song == name) {
            song.complexity = std::clamp(l->complexity, 1, 3);
            break;
        }
    return true;
}

// The chart is read at song.complexity with its diagnostics and error lists off. Both audio files
// must have a length, and the longer one is the song's. On failure, why says what is wrong, and
// lengthMs or meter may already be changed.
bool LoadPracticeSong(TPracticeSong& song, std::string& why) {
    TMidiFile chart;
    chart.Diagnostics = nullptr;
    chart.Errors = nullptr;
    chart.Load(song.folder + "notes.mid", song.complexity);
    if (!chart.Error.empty()) {
        why = "notes.mid: " + chart.Error;
        return false;
    }
    const uint32_t guitar = plat::SoundFileDurationMs(song.folder + "guitar.ogg");
    const uint32_t music = plat::SoundFileDurationMs(song.folder + "song.ogg");
    if (guitar == 0 || music == 0) {
        why = std::string(guitar == 0 ? "guitar.ogg" : "song.ogg") + " is missing or unreadable";
        return false;
    }
    song.lengthMs = int(std::max(guitar, music));
    song.meter = practice::MeterOf(chart);
    song.sections = practice::MakeSections(chart.Sections, song.lengthMs, song.meter);
    if (song.sections.empty()) {
        why = "the song has no length";
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- the screen

TPracticeMenu::TPracticeMenu() { id = "window_practice"; }

// The texts and buttons are built before TDialog::AddedToManager. Pending keys are flushed so the
// key that opened the screen does not act on it.
int TPracticeMenu::AddedToManager() {
    BuildStatics(this, "");
    BuildButton(this, "back", Button_BACK_ID, 1);
    BuildButton(this, "play", Button_PLAY_ID, 1);
    TDialog::AddedToManager();
    plat::GetInput().FlushKeys();
    return 0;
}

int TPracticeMenu::RemovedFromManager() {
    TDialog::RemovedFromManager();
    plat::GetInput().FlushKeys();
    return 0;
}

// x and y are relative to the window. x maps linearly onto song time: halfway along the strip is
// lengthMs / 2. It returns -1 off the strip or for a song with no sections or length.
int TPracticeMenu::SectionAtX(float x, float y) const {
    if (y < kStripY || y >= kStripY + kStripH || x < kStripX || x >= kStripX + kStripW) return -1;
    const auto& secs = S.song.sections;
    if (secs.empty() || S.song.lengthMs <= 0) return -1;
    const double ms = double(x - kStripX) / kStripW * S.song.lengthMs;
    return int(practice::SectionAt(secs, ms));
}

int TPracticeMenu::MouseDown(int button) {
    // A press on the strip chooses sections; anywhere else it moves the window.
    auto& in = plat::GetInput();
    // Returning 0 keeps a press on the strip from starting a window drag; Update does the
    // choosing.
    if (button == 1 && SectionAtX(in.MouseX() - _x, in.MouseY() - _y) >= 0) return 0;
    return TDialog::MouseDown(button);
}

// Values start at 1. Knobs and Act rely on Clean, Low and High each being a Down/Up pair in this
// order (kCleanDown + 2 * gi), and on the three difficulties following one another (kEasy + d).
enum KnobAction {
    kSpeedDown = 1,
    kSpeedUp,
    kRampToggle,
    kCleanDown,
    kCleanUp,
    kLowDown,
    kLowUp,
    kHighDown,
    kHighUp,
    kEasy,
    kMedium,
    kHard,
};

// The positions are relative to the window. Update's hit test and Draw both use this list, so the
// buttons drawn are the ones that answer.
std::vector<TPracticeMenu::Knob> TPracticeMenu::Knobs() const {
    std::vector<Knob> k;
    for (int d = 0; d < 3; ++d) k.push_back({470.0f + 95.0f * float(d), 80, 90, 26, kEasy + d});
    k.push_back({170, 250, 28, 26, kSpeedDown});
    k.push_back({290, 250, 28, 26, kSpeedUp});
    k.push_back({30, 292, 22, 22, kRampToggle});
    const float groups[] = {30, 280, 530};
    for (int gi = 0; gi < 3; ++gi) {
        k.push_back({groups[gi] + 150, 326, 28, 26, kCleanDown + 2 * gi});
        k.push_back({groups[gi] + 182, 326, 28, 26, kCleanUp + 2 * gi});
    }
    return k;
}

void TPracticeMenu::Act(int action) {
    settings::PracticeSettings& p = settings::Practice;
    const int step = settings::kPracticeSpeedStep;
    switch (action) {
        case kSpeedDown: p.speed = settings::NearestPracticeSpeed(p.speed - step); break;
        case kSpeedUp: p.speed = settings::NearestPracticeSpeed(p.speed + step); break;
        case kRampToggle: p.ramp = !p.ramp; break;
        // The clean-at threshold stays within 50..100 % in steps of 5.
        case kCleanDown: p.cleanAt = std::max(50, p.cleanAt - 5); break;
        case kCleanUp: p.cleanAt = std::min(100, p.cleanAt + 5); break;
        case kLowDown: p.rampMin = settings::NearestPracticeSpeed(p.rampMin - step); break;
        // Raising the lowest speed stops at the highest speed, and lowering the highest stops at
        // the lowest, so rampMin never passes rampMax.
        case kLowUp: p.rampMin = settings::NearestPracticeSpeed(p.rampMin + step, settings::kPracticeSpeedMin, p.rampMax); break;
        case kHighDown: p.rampMax = settings::NearestPracticeSpeed(p.rampMax - step, p.rampMin); break;
        case kHighUp: p.rampMax = settings::NearestPracticeSpeed(p.rampMax + step); break;
        case kEasy:
        case kMedium:
        case kHard: {
            const int c = action - kEasy + 1;
            if (c == S.song.complexity) break;
            // The song is changed on a copy, so a failed load leaves S.song, its sections and the
            // selection as they were.
            TPracticeSong song = S.song;
            song.complexity = c;
            std::string why;
            if (LoadPracticeSong(song, why)) {
                S.song = song;
                // A successful load has at least one section, so size() - 1 is safe. The selection
                // is cut to fit the new chart's sections.
                S.first = std::min(S.first, song.sections.size() - 1);
                S.last = std::clamp(S.last, S.first, song.sections.size() - 1);
            }
            break;
        }
        default: break;
    }
    // Every action ends with S.speed following the setting, so the banner and the next pass start
    // from it.
    S.speed = p.speed;
}

int TPracticeMenu::Update(float f) {
    if (!Visible) return TDialog::Update(f);
    auto& in = plat::GetInput();
    const float mx = in.MouseX() - _x, my = in.MouseY() - _y;
    const int over = SectionAtX(mx, my);
    if (in.MouseHit(1)) {
        // A press on the strip starts a drag and clears any millisecond range, so from here the
        // sections define the pass.
        if (over >= 0) {
            dragFrom_ = over;
            S.fromMs = S.toMs = -1;
            S.first = S.last = size_t(over);
        } else {
            for (const Knob& k : Knobs())
                if (mx >= k.x && mx < k.x + k.w && my >= k.y && my < k.y + k.h) Act(k.action);
        }
    }
    // While the button is held, the range spans the pressed section and the one under the mouse,
    // in either direction. Leaving the strip keeps the last range, and release ends the drag.
    if (dragFrom_ >= 0) {
        if (in.MouseDown(1)) {
            if (over >= 0) {
                S.first = size_t(std::min(dragFrom_, over));
                S.last = size_t(std::max(dragFrom_, over));
            }
        } else {
            dragFrom_ = -1;
        }
    }
    // The same wheel and +/- handling as the banner, but here it changes the set speed at once.
    int steps = in.WheelSteps();
    for (char16_t c = in.GetChar(); c; c = in.GetChar()) {
        if (c == u'+' || c == u'=') ++steps;
        if (c == u'-' || c == u'_') --steps;
    }
    if (steps != 0) {
        settings::Practice.speed =
            settings::NearestPracticeSpeed(settings::Practice.speed + steps * settings::kPracticeSpeedStep);
        S.speed = settings::Practice.speed;
    }
    if (in.EnterHit()) DePress(Button_PLAY_ID);
    if (in.KeyHit(plat::KEY_ESCAPE)) DePress(Button_BACK_ID);
    return TDialog::Update(f);
}

int TPracticeMenu::Draw() {
    TDialog::Draw();
    auto& g = plat::Gfx();
    TGraphicsStateGuard keep;
    g.SetBlend(plat::BLEND_ALPHA);
    const float x0 = _x, y0 = _y;
    const settings::PracticeSettings& p = settings::Practice;
    auto text = [&](const std::u16string& t, float x, float y) { g.DrawText(t, x0 + x, y0 + y); };
    auto box = [&](float x, float y, float w, float h, bool on) {
        g.SetAlpha(1);
        g.SetColor(120, 70, 30);
        g.DrawRect(x0 + x, y0 + y, w, h);
        if (on)
            g.SetColor(200, 120, 40);
        else
            g.SetColor(244, 226, 178);
        g.DrawRect(x0 + x + 2, y0 + y + 2, w - 4, h - 4);
    };
    if (FONT_MAIN) g.SetImageFont(FONT_MAIN);

    // The song and its difficulty.
    g.SetColor(255, 250, 235);
    g.SetAlpha(1);
    text(Cut(plat::Utf8To16(S.song.title), 420), 30, 82);
    for (const Knob& k : Knobs()) {
        if (k.action < kEasy) continue;
        const bool on = k.action - kEasy + 1 == S.song.complexity;
        box(k.x, k.y, k.w, k.h, on);
        const std::u16string t = Cut(GetString(702 + k.action - kEasy), k.w - 6);
        g.SetColor(on ? 255 : 90, on ? 255 : 60, on ? 255 : 30);
        text(t, k.x + (k.w - g.TextWidth(t)) / 2, k.y + 3);
    }

    // The strip of sections: the chosen ones lit, each with its name, the best
    // speed it was cleared at, and the misses of the last passes under it.
    const auto& secs = S.song.sections;
    // The length is at least 1 ms, so a song without length draws without a division by zero.
    const float len = float(std::max(1, S.song.lengthMs));
    practice::BestSpeeds best;
    // Best speeds are read from their file each time the screen is drawn.
    best.Load();
    const std::string profile = ProfileName();
    if (FONT_HELP) g.SetImageFont(FONT_HELP);
    for (size_t i = 0; i < secs.size(); ++i) {
        const float a = kStripX + kStripW * float(secs[i].startMs) / len;
        const float b = kStripX + kStripW * float(secs[i].endMs) / len;
        const bool chosen = i >= S.first && i <= S.last;
        g.SetAlpha(1);
        g.SetColor(90, 55, 25);
        g.DrawRect(x0 + a, y0 + kStripY, std::max(1.0f, b - a), kStripH);
        if (chosen)
            g.SetColor(236, 150, 50);
        else
            g.SetColor(i % 2 ? 226 : 240, i % 2 ? 206 : 220, i % 2 ? 160 : 172);
        g.DrawRect(x0 + a + 1, y0 + kStripY + 1, std::max(0.0f, b - a - 2), kStripH - 2);
        g.SetColor(60, 35, 15);
        const std::u16string name = Cut(SectionLabel(S.song, i), b - a - 6);
        text(name, a + 4, kStripY + 6);
        if (int speed = best.Get(profile, S.song.key, practice::SectionKey(secs, i)); speed > 0) {
            const std::u16string sp = Cut(plat::Utf8To16(Percent(speed)), b - a - 6);
            g.SetColor(30, 110, 40);
            text(sp, a + 4, kStripY + 30);
        }
    }
    // The misses of the last passes, the newest brightest.
    for (size_t r = 0; r < S.results.size(); ++r) {
        // The oldest result is faintest. With eight kept, the first is drawn at 0.35 + 0.65 * 1/8
        // ≈ 0.43 and the newest at 1.
        const float alpha = 0.35f + 0.65f * float(r + 1) / float(S.results.size());
        for (int ms : S.results[r].missMs) {
            const float x = kStripX + kStripW * float(ms) / len;
            g.SetAlpha(alpha);
            g.SetColor(200, 30, 20);
            g.DrawRect(x0 + x - 1, y0 + kStripY + kStripH + 2, 3, 10);
        }
    }

    if (FONT_MAIN) g.SetImageFont(FONT_MAIN);
    g.SetAlpha(1);
    g.SetColor(250, 232, 190);
    if (!secs.empty()) {
        // The selection is clamped here too, so drawing never indexes past the sections.
        const size_t a = std::min(S.first, secs.size() - 1), b = std::min(S.last, secs.size() - 1);
        std::u16string range = SectionLabel(S.song, a);
        if (b != a) range += u" - " + SectionLabel(S.song, b);
        range += plat::Utf8To16("  (" + Clock(secs[a].startMs) + " - " + Clock(secs[b].endMs) + ")");
        text(Cut(Fill(kTextLoop, {plat::Utf16To8(range)}), 720), 30, 210);
    }

    // Speed and the ramp.
    text(GetString(kTextSpeed), 30, 252);
    const std::u16string sp = plat::Utf8To16(Percent(p.speed));
    text(sp, 244 - g.TextWidth(sp) / 2, 252);
    text(Cut(GetString(kTextRamp), 680), 62, 292);
    const std::u16string groups[] = {Fill(kTextCleanAt, {Percent(p.cleanAt)}), Fill(kTextLowest, {Percent(p.rampMin)}),
                                     Fill(kTextHighest, {Percent(p.rampMax)})};
    const float gx[] = {30, 280, 530};
    for (int gi = 0; gi < 3; ++gi) {
        g.SetColor(250, 232, 190);
        // The three ramp settings are drawn at half strength while the ramp is off.
        g.SetAlpha(p.ramp ? 1.0f : 0.5f);
        text(Cut(groups[gi], 145), gx[gi], 328);
    }
    for (const Knob& k : Knobs()) {
        if (k.action >= kEasy) continue;
        if (k.action == kRampToggle) {
            box(k.x, k.y, k.w, k.h, p.ramp);
            continue;
        }
        box(k.x, k.y, k.w, k.h, false);
        // Every step button gets a bar; the up buttons also get the upright stroke, which makes a
        // plus.
        const bool down = k.action == kSpeedDown || k.action == kCleanDown || k.action == kLowDown ||
                          k.action == kHighDown;
        g.SetColor(90, 55, 25);
        g.DrawRect(x0 + k.x + 8, y0 + k.y + k.h / 2 - 1, k.w - 16, 3);
        if (!down) g.DrawRect(x0 + k.x + k.w / 2 - 1, y0 + k.y + 7, 3, k.h - 14);
    }

    // The passes so far.
    g.SetAlpha(1);
    g.SetColor(255, 255, 255);
    text(GetString(kTextPasses), 30, 368);
    g.SetColor(250, 232, 190);
    if (S.lines.empty()) text(GetString(kTextNoPasses), 30, 394);
    for (size_t i = 0; i < S.lines.size(); ++i) text(Cut(S.lines[i], 720), 30, 394 + 24 * float(i));
    return 0;
}

int TPracticeMenu::DePress(int pressed) {
    auto self = weak_from_this().lock();
    // Removes the window only when it is still in the manager; both buttons close it before moving
    // on.
    auto close = [&] {
        if (self && WidgetManager->Contains(self.get())) WidgetManager->RemoveWidget(self);
    };
    switch (pressed) {
        case Button_BACK_ID:
            SaveSettings();
            close();
            // Without a stored Back, the back button leads to the main menu.
            if (Back)
                Back();
            else
                hooks::MainMenuShow();
            break;
        case Button_PLAY_ID: {
            SaveSettings();
            S.speed = settings::Practice.speed;
            S.pending = 0;
            // The window leaves while the part loops, and comes back after.
            close();
            // The window comes back with the same song and selection when the loop cannot start.
            if (!StartLoop()) ShowPractice(S.song, S.first, S.last);
            break;
        }
        default: break;
    }
    return 0;
}

// ---------------------------------------------------------------- entries

TPracticeMenuRef ShowPractice(const TPracticeSong& song, size_t first, size_t last) {
    // The state is reset only for another song, so returning with the same key keeps the passes,
    // lines and results.
    if (S.song.key != song.key) {
        S = TPracticeState{};
        S.speed = settings::Practice.speed;
    }
    S.song = song;
    S.fromMs = S.toMs = -1;
    // first and last are clamped into the sections, first ≤ last; with no sections both become 0.
    // The millisecond range is cleared, so passes come from the sections.
    S.first = std::min(first, song.sections.empty() ? 0 : song.sections.size() - 1);
    S.last = std::clamp(last, S.first, song.sections.empty() ? 0 : song.sections.size() - 1);
    // A window still in the manager is reused, with S already updated for it.
    if (auto w = Window.lock(); w && WidgetManager->Contains(w.get())) return w;
    auto w = std::make_shared<TPracticeMenu>();
    SetupWindow(w);
    Window = w;
    return w;
}

bool ShowPracticeForSong(const std::string& key, const std::string& name, const std::string& folder, bool story,
                         int complexity, std::function<void()> back) {
    TPracticeSong song;
    song.key = key;
    song.song = name;
    song.folder = folder;
    song.story = story;
    song.complexity = std::clamp(complexity, 1, 3);
    song.title = TitleOf(song);
    std::string why;
    if (!LoadPracticeSong(song, why)) {
        std::fprintf(stderr, "Practice: %s: %s\n", name.c_str(), why.c_str());
        return false;
    }
    // Back is replaced only when the song loaded; all its sections start chosen.
    Back = std::move(back);
    ShowPractice(song, 0, song.sections.size() - 1);
    return true;
}

bool PractiseCurrentPart() {
    if (!Game || !Game->LevelInfo || !Game->Gryph) return false;
    // Copied first, because StopGame below ends the level this refers to.
    const TLevelInfo info = *Game->LevelInfo;
    const double at = std::max(0.0, Game->Gryph->SongClockMs);
    // Asking during a loop returns to the practice screen instead.
    if (Looping) {
        ReturnToPractice();
        return true;
    }
    TPracticeSong song;
    song.song = info.song;
    // A level without a folder is a story song.
    song.story = info.folder.empty();
    song.folder = LevelSongFolder(info);
    song.key = (song.story ? "story/" : "own/") + info.song;
    song.complexity = std::clamp(info.complexity, 1, 3);
    song.title = TitleOf(song);
    std::string why;
    if (!LoadPracticeSong(song, why)) {
        std::fprintf(stderr, "Practice: %s: %s\n", info.song.c_str(), why.c_str());
        return false;
    }
    // The level ends without a result: nothing of it is kept. Back from
    // practice leads to where the level was started from.
    Game->StopGame(0);
    // Only a story level (id above 0) returns to the story menu; otherwise Back is cleared, which
    // leads to the song list.
    if (info.id > 0)
        Back = [] { hooks::StoryMenuShow(); };
    else
        Back = nullptr;
    // The section under the song clock when asked, with the clock floored at 0, becomes the chosen
    // part.
    const size_t i = practice::SectionAt(song.sections, at);
    ShowPractice(song, i, i);
    return true;
}

bool PracticeRunning() { return Looping; }

// Unhooks the pass callback and stops the banner. The last speed played goes back into the
// settings and is saved.
void EndPractice() {
    Looping = false;
    CountInShown = -1;
    HideBanner();
    if (Game && Game->Gryph) Game->Gryph->OnPassEnd = nullptr;
    settings::Practice.speed = S.speed;
    SaveSettings();
}

void ReturnToPractice() {
    EndPractice();
    if (Game) Game->StopGame(0);
    ShowPractice(S.song, S.first, S.last);
}

// Arguments it does not know are skipped. Each flag needs a non-empty next argument, which it
// consumes, and a repeated flag overwrites the earlier value. Example: "--practice Foo --to
// chorus" sets song and to.
bool ParsePracticeArgs(int argc, const char* const* argv, TPracticeRequest& out, std::string& why) {
    out = TPracticeRequest{};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i] ? argv[i] : "";
        std::string* value = nullptr;
        if (a == "--practice")
            value = &out.song;
        else if (a == "--speed")
            value = &out.speed;
        else if (a == "--from")
            value = &out.from;
        else if (a == "--to")
            value = &out.to;
        else
            continue;
        if (i + 1 >= argc || !argv[i + 1] || !*argv[i + 1]) {
            why = a + " needs a value";
            return false;
        }
        *value = argv[++i];
        if (a == "--practice") out.wanted = true;
    }
    // --speed, --from and --to are refused without --practice.
    if (!out.wanted && (!out.speed.empty() || !out.from.empty() || !out.to.empty())) {
        why = "--speed, --from and --to go with --practice SONG";
        return false;
    }
    return true;
}

namespace {

// Seconds ("20", "20.5") or a section's name; false when it is neither.
bool PointOf(const TPracticeSong& song, const std::string& text, bool end, int& ms) {
    // Only text that is wholly a number counts as seconds ("20.5" gives 20500 ms). The 1e7 s bound
    // keeps the milliseconds inside an int. Anything else is looked up as a section name, with the
    // start for --from and the end for --to.
    char* stop = nullptr;
    const double v = std::strtod(text.c_str(), &stop);
    if (stop != text.c_str() && *stop == 0) {
        if (!std::isfinite(v) || std::fabs(v) > 1e7) return false;
        ms = int(std::lround(v * 1000.0));
        return true;
    }
    size_t i = 0;
    if (!practice::SectionByName(song.sections, text, i)) return false;
    ms = end ? song.sections[i].endMs : song.sections[i].startMs;
    return true;
}

}  // namespace

bool ResolvePracticeRequest(const TPracticeRequest& r, TPracticePlan& plan, std::string& why) {
    plan = TPracticePlan{};
    if (!FindPracticeSong(r.song, plan.song)) {
        why = "There is no song \"" + r.song + "\" (looked in media/songs and " + songimport::kSongsFolder + ").";
        return false;
    }
    std::string bad;
    if (!LoadPracticeSong(plan.song, bad)) {
        why = "The song \"" + r.song + "\" cannot be practised: " + bad + ".";
        return false;
    }
    const int length = plan.song.lengthMs;
    plan.fromMs = 0;
    plan.toMs = length;
    if (!r.from.empty() && !PointOf(plan.song, r.from, false, plan.fromMs)) {
        why = "--from " + r.from + ": neither seconds nor a section of \"" + r.song + "\".";
        return false;
    }
    if (!r.to.empty() && !PointOf(plan.song, r.to, true, plan.toMs)) {
        why = "--to " + r.to + ": neither seconds nor a section of \"" + r.song + "\".";
        return false;
    }
    if (plan.fromMs < 0 || plan.toMs <= plan.fromMs || plan.fromMs >= length || plan.toMs > length) {
        char b[160];
        std::snprintf(b, sizeof b, "The range %.3f s to %.3f s is not inside the song (0 s to %.3f s).",
                      plan.fromMs / 1000.0, plan.toMs / 1000.0, length / 1000.0);
        why = b;
        return false;
    }
    plan.speed = settings::Practice.speed;
    if (!r.speed.empty()) {
        char* stop = nullptr;
        const double v = std::strtod(r.speed.c_str(), &stop);
        if (stop == r.speed.c_str() || *stop != 0 || !std::isfinite(v)) {
            why = "--speed " + r.speed + ": not a number of percent.";
            return false;
        }
        // A speed is snapped to the nearest practice speed, and stderr tells the speed used when
        // it differs from the one asked for.
        plan.speed = settings::NearestPracticeSpeed(v);
        if (double(plan.speed) != v)
            std::fprintf(stderr, "--speed %s: practising at %d %%\n", r.speed.c_str(), plan.speed);
    }
    return true;
}

bool StartPracticePlan(const TPracticePlan& plan) {
    // The state is always reset, and the millisecond range defines the pass.
    S = TPracticeState{};
    S.song = plan.song;
    S.fromMs = plan.fromMs;
    S.toMs = plan.toMs;
    S.first = practice::SectionAt(plan.song.sections, plan.fromMs);
    // toMs - 1 keeps a range that ends exactly at a section's end from reaching into the next
    // section; last is never before first.
    S.last = std::max(S.first, practice::SectionAt(plan.song.sections, plan.toMs - 1));
    S.speed = plan.speed;
    settings::Practice.speed = S.speed;
    // A cleared Back means the screen's back button leads to the main menu.
    Back = nullptr;
    return StartLoop();
}

const TPracticeState& PracticeState() { return S; }
