#include "menus/storymenu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "base/globals.h"
#include "data/resources.h"
#include "data/strings.h"
#include "data/xml.h"
#include "fx/bindings.h"
#include "fx/particles.h"
#include "gui/emitters.h"
#include "gui/layout.h"
#include "import/fivelane.h"
#include "import/songlist.h"
#include "menus/menusound.h"
#include "menus/practice.h"
#include "menus/profiles.h"
#include "menus/statue.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/text.h"

TStoryMenuRef StoryMenu;

namespace {

struct XY {
    int x, y;
};

// Top-left corners of the points, level 1 first.
constexpr XY kPointPlaces[TStoryMenu::kPoints] = {
    {274, 364}, {305, 353}, {345, 327}, {388, 282}, {400, 255}, {375, 238}, {340, 224},
    {301, 198}, {277, 185}, {251, 173}, {203, 165}, {156, 152}, {141, 130}, {156, 101},
    {170, 79},  {195, 67},  {231, 57},  {275, 50},  {323, 60},  {328, 89},  {340, 119},
    {378, 134}, {423, 135}, {453, 136}, {487, 137}, {500, 157}, {488, 186}, {469, 215},
};

constexpr XY kWaterPlaces[] = {{281, 374}, {366, 320}, {357, 211}, {222, 150}, {178, 86},
                               {238, 80},  {347, 52},  {404, 121}, {531, 149}};

constexpr XY kTotemPlaces[] = {{240, 342}, {333, 267}, {325, 172}, {176, 115},
                               {138, 48},  {230, 18},  {353, 82},  {502, 101}};

TVector Vec(float x, float y) {
    TVector v;
    v.x = x;
    v.y = y;
    return v;
}

}  // namespace

int StoryCurrentLevel() {
    if (CurrentUser && CurrentUser->GameData) return CurrentUser->GameData->CurrentLevel;
    return 1;
}

int StoryTotemCount(int level) {
    // The CurrentLevel at which each further totem appears.
    static constexpr int kFrom[] = {4, 9, 13, 16, 18, 20, 22, 26};
    int n = 1;
    for (int from : kFrom)
        if (level >= from) ++n;
    return n;
}

// ---------------------------------------------------------------- level list

int TStoryMenu::LoadLevelList(const std::string& path) {
    sdXMLnodeRef doc = XmlOpen(path);
    if (!doc) std::printf("Level list %s is missing or unreadable: no levels\n", path.c_str());
    return LoadLevelListXml(doc.get());
}

int TStoryMenu::LoadLevelListXml(const sdXMLnode* root) {
    LevelList.clear();
    if (!root) return 0;
    for (const sdXMLnode* n = root->firstchild; n; n = n->NextNode) {
        if (n->Tag != "level") continue;
        auto info = std::make_shared<TLevelInfo>();
        info->id = XmlGetAttributeInt(n, "id", 0);
        info->song = XmlGetAttribute(n, "song", "");
        info->complexity = XmlGetAttributeInt(n, "complexity", 0);
        info->Skin = XmlGetAttribute(n, "skin", "");
        info->speed = XmlGetAttributeFloat(n, "speed", 0);
        // 0 (or missing) means the normal speed. A speed that is negative or
        // not a number would send the notes away from the player: use 1 too.
        if (!(info->speed > 0) || !std::isfinite(info->speed)) info->speed = 1.0f;
        LevelList.push_back(std::move(info));
    }
    return int(LevelList.size());
}

TLevelInfoRef TStoryMenu::GetLevelById(int id) {
    for (const auto& l : LevelList)
        if (l->id == id) return l;
    return nullptr;
}

// ---------------------------------------------------------------- points

TPointRef TPoint::Create(int x_, int y_) {
    auto p = std::make_shared<TPoint>();
    p->num = int(TStoryMenu::Points.size()) + 1;
    const int w = IMAGE_STORY_POINT ? IMAGE_STORY_POINT->Width() : 0;
    const int h = IMAGE_STORY_POINT ? IMAGE_STORY_POINT->Height() : 0;
    p->Resize(x_, y_, w, h);
    p->x = x_;
    p->y = y_;
    p->pos = Vec(float(x_), float(y_));
    WidgetManager->AddWidget(p);
    return p;
}

int TPoint::Draw() {
    auto& g = plat::Gfx();
    const float cx = float(_width / 2), cy = float(_height / 2);
    TGraphicsStateGuard keep;
    // Bursts and stars reach past the point's own rectangle.
    g.SetViewport(0, 0, plat::kScreenW, plat::kScreenH);

    if ((IsOver || HasFocus) && !locked) {
        if (!OverEmitterFlag) {
            OverEmitterFlag = 1;
            Emitter = StartEmitter(_x + cx, _y + cy, EFFECT_MAP);
            if (Emitter && TStoryMenu::Instance) TStoryMenu::Instance->Emitters.push_back(Emitter);
        }
        if (IMAGE_STORY_HIGHLIGHT) {
            g.SetBlend(plat::BLEND_LIGHT);
            g.SetColor(0, 255, 0);
            g.DrawImage(IMAGE_STORY_HIGHLIGHT.get(), cx, cy);
            g.SetColor(255, 255, 255);
        }
    } else {
        OverEmitterFlag = 0;
        if (Emitter) {
            Emitter->GenerationStop = 1;  // fades out by itself
            Emitter = nullptr;
        }
    }

    g.SetBlend(plat::BLEND_ALPHA);
    const plat::ImageRef& face = Star ? IMAGE_STORY_STAR : (locked ? IMAGE_STORY_LOCKED : IMAGE_STORY_POINT);
    if (face) g.DrawImage(face.get(), cx, cy);

    if (!locked && IMAGE_STORY_LEVELSTAR) {
        static constexpr float kStar[3][2] = {{-12, -7}, {-2, -10}, {8, -7}};
        for (int i = 1; i <= 3; ++i) {
            // Once dimmed, every star after it stays dim too.
            if (Stars < i) g.SetAlpha(0.5f);
            g.DrawImage(IMAGE_STORY_LEVELSTAR.get(), cx + kStar[i - 1][0], cy + kStar[i - 1][1]);
        }
    }
    return 0;
}

int TPoint::Activate() {
    if (locked || !TStoryMenu::Instance) return 0;
    TStoryMenu::Instance->StartLevel(num);
    return 1;
}

int TPoint::MouseUp(int) {
    // Like a button: a press taken back by sliding off the point starts nothing.
    if (IsOver && !locked && TStoryMenu::Instance) TStoryMenu::Instance->StartLevel(num);
    return 0;
}

// ---------------------------------------------------------------- the tip

namespace {

struct SongFacts {
    std::string title, style;
};

// A story song's title and style from its song.ini, read once per song.
const SongFacts& FactsOf(const std::string& song) {
    static std::map<std::string, SongFacts> known;
    static std::string knownFolder;
    if (knownFolder != TPointTip::SongsFolder) {
        known.clear();
        knownFolder = TPointTip::SongsFolder;
    }
    auto at = known.find(song);
    if (at != known.end()) return at->second;
    SongFacts f;
    f.title = songimport::TitleFromFolder(song);
    std::ifstream in(TPointTip::SongsFolder + "/" + song + "/song.ini", std::ios::binary);
    if (in) {
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const songimport::SongIni ini = songimport::ParseSongIni(bytes.str().substr(0, 64 * 1024));
        f.title = ini.Get("name", f.title);
        f.style = ini.Get("genre");
    }
    return known[song] = f;
}

std::u16string WithValue(int id, const std::string& value) {
    std::u16string s = GetString(id);
    const size_t at = s.find(u"%s");
    if (at != std::u16string::npos) s.replace(at, 2, plat::Utf8To16(value));
    return s;
}

}  // namespace

std::u16string StyleName(const std::string& style) {
    // The styles the story's songs are written in have names in every language.
    static constexpr const char* kStyles[] = {"ballad", "blues", "bossa",  "calypso", "country", "disco",
                                              "funk",   "metal", "reggae", "rock",    "ska",     "surf"};
    const std::string low = plat::ToLower(style);
    for (int i = 0; i < int(std::size(kStyles)); ++i)
        if (low == kStyles[i]) return GetString(724 + i);
    std::u16string s = plat::Utf8To16(style);
    if (!s.empty() && s[0] >= u'a' && s[0] <= u'z') s[0] = char16_t(s[0] - u'a' + u'A');
    return s;
}

TPointTip::TPointTip() {
    MouseSensetive = 0;
    Resize(0, 0, plat::kScreenW, plat::kScreenH);
}

TPointTipText TPointTip::TextFor(int level, bool locked) {
    TPointTipText t;
    t.level = level;
    t.locked = locked;
    t.head = WithValue(721, std::to_string(level));
    if (locked) {
        t.detail = GetString(722);
        return t;
    }
    if (TLevelInfoRef info = TStoryMenu::GetLevelById(level)) {
        const SongFacts& f = FactsOf(info->song);
        t.title = plat::Utf8To16(f.title);
        std::u16string style = StyleName(f.style);
        const int c = std::clamp(info->complexity, 1, 3);
        t.detail = style.empty() ? GetString(701 + c) : style + u", " + GetString(701 + c);
    }
    int score = 0;
    if (CurrentUser && CurrentUser->GameData) {
        score = CurrentUser->GameData->GetHiScore(level);
        t.stars = std::clamp(CurrentUser->GameData->GetLevelStars(level), 0, 3);
    }
    t.best = WithValue(723, std::to_string(score));
    t.practice = GetString(819);
    return t;
}

int TPointTip::Draw() {
    const TPoint* over = nullptr;
    for (const auto& p : TStoryMenu::Points)
        if ((p->IsOver || p->HasFocus) && p->Visible) over = p.get();
    if (!over || !FONT_HELP || !FONT_HELP_B) return 0;
    const TPointTipText t = TextFor(over->num, over->locked != 0);

    auto& g = plat::Gfx();
    constexpr float kPad = 8, kGap = 3, kStar = 14;
    const float headH = float(FONT_HELP_B->Height(1)), lineH = float(FONT_HELP->Height(1));
    g.SetImageFont(FONT_HELP_B);
    float w = g.TextWidth(t.title);
    g.SetImageFont(FONT_HELP);
    w = std::max({w, g.TextWidth(t.head), g.TextWidth(t.detail)});
    if (!t.locked) w = std::max({w, g.TextWidth(t.best) + 8 + 3 * kStar, g.TextWidth(t.practice)});
    w = std::ceil(w + 2 * kPad);
    const int lines = t.locked ? 2 : (t.title.empty() ? 4 : 5);
    const float h =
        std::ceil(2 * kPad + (t.title.empty() ? 0 : headH - lineH) + float(lines) * lineH + float(lines - 1) * kGap);

    // Beside the point, on whichever side has room; always on screen.
    const float cx = over->_x + float(over->_width) / 2, cy = over->_y + float(over->_height) / 2;
    float x = cx + 20;
    if (x + w > float(plat::kScreenW) - 4) x = cx - 20 - w;
    x = std::clamp(x, 4.0f, std::max(4.0f, float(plat::kScreenW) - 4 - w));
    const float y = std::clamp(cy - h / 2, 4.0f, std::max(4.0f, float(plat::kScreenH) - 4 - h));

    // A sand note with an ink border, like the map's own paper; corners cut.
    g.SetBlend(plat::BLEND_ALPHA);
    g.SetAlpha(0.35f);
    g.SetColor(40, 25, 10);
    g.DrawRect(x + 3, y + 4, w, h);  // its shadow on the sea
    g.SetAlpha(1);
    g.SetColor(120, 70, 30);
    g.DrawRect(x + 1, y, w - 2, h);
    g.DrawRect(x, y + 1, w, h - 2);
    g.SetColor(244, 226, 178);
    g.DrawRect(x + 2, y + 2, w - 4, h - 4);

    float ty = y + kPad;
    g.SetImageFont(FONT_HELP);
    g.SetColor(150, 105, 60);
    g.DrawText(t.head, x + kPad, ty);
    ty += lineH + kGap;
    if (!t.title.empty()) {
        g.SetImageFont(FONT_HELP_B);
        g.SetColor(120, 70, 30);
        g.DrawText(t.title, x + kPad, ty);
        ty += headH + kGap;
        g.SetImageFont(FONT_HELP);
    }
    g.SetColor(95, 75, 55);
    g.DrawText(t.detail, x + kPad, ty);
    if (!t.locked) {
        ty += lineH + kGap;
        g.SetColor(120, 70, 30);
        g.DrawText(t.best, x + kPad, ty);
        if (IMAGE_STORY_LEVELSTAR) {
            g.SetColor(255, 255, 255);
            const float sx = x + w - kPad - 3 * kStar + kStar / 2, sy = ty + lineH / 2;
            for (int i = 0; i < 3; ++i) {
                g.SetAlpha(i < t.stars ? 1.0f : 0.3f);
                g.DrawImage(IMAGE_STORY_LEVELSTAR.get(), sx + float(i) * kStar, sy);
            }
        }
        ty += lineH + kGap;
        g.SetAlpha(1);
        g.SetColor(150, 105, 60);
        g.DrawText(t.practice, x + kPad, ty);
    }
    return 0;
}

// ---------------------------------------------------------------- the map

TStoryMenu::TStoryMenu() {
    id = "window_storymenu";
    Modal = 0;
    LoadLevelList("media/levels.xml");
    Instance = this;
}

TStoryMenu::~TStoryMenu() {
    if (Instance == this) Instance = nullptr;
}

int TStoryMenu::AddedToManager() {
    // Added again (a new map, tests): the old points go first.
    for (auto& p : Points) WidgetManager->RemoveWidget(p);
    Points.clear();
    for (const XY& p : kPointPlaces) Points.push_back(TPoint::Create(p.x, p.y));

    WaterEffectCoords.clear();
    for (const XY& w : kWaterPlaces) WaterEffectCoords.push_back(Vec(float(w.x), float(w.y)));
    Totems.clear();
    for (const XY& t : kTotemPlaces) Totems.push_back(Vec(float(t.x), float(t.y)));
    TotemsImages = {};
    for (int k = 1; k <= 9; ++k) TotemsImages[size_t(k)] = ResManager->GetImage("IMAGE_STORY_00" + std::to_string(k));

    for (const char* side : {"left", "right"}) {
        auto statue = TStatue::Create(side);
        AddChild(statue);
        WidgetManager->AddWidget(statue);
    }
    BUTTON_PLAY = BuildButton(this, "play", Button_PLAY_ID, 1);
    BUTTON_BACK = BuildButton(this, "back", Button_BACK_ID, 1);
    // Over the points.
    if (Tip) WidgetManager->RemoveWidget(Tip);
    Tip = std::make_shared<TPointTip>();
    WidgetManager->AddWidget(Tip);
    return 0;
}

int TStoryMenu::RemovedFromManager() {
    for (auto& p : Points) WidgetManager->RemoveWidget(p);
    Points.clear();
    if (Tip) WidgetManager->RemoveWidget(Tip);
    Tip = nullptr;
    return TDialog::RemovedFromManager();
}

int TStoryMenu::Update(float f) {
    const int level = StoryCurrentLevel();
    for (auto& p : Points) {
        p->Star = p->num == level ? 1 : 0;
        p->locked = p->num > level ? 1 : 0;
    }

    // A level restarts the game clock at 0: a splash planned on the clock of
    // before would be minutes away. None is ever planned further ahead than
    // 2 s, so one further away is due now.
    if (float(NextWaterEffectTime) - GameTime > 2000) NextWaterEffectTime = int(GameTime);
    if (GameTime - float(NextWaterEffectTime) > 0 && !WaterEffectCoords.empty()) {
        const TVector& at = WaterEffectCoords[size_t(plat::Rand(0, int(WaterEffectCoords.size()) - 1))];
        if (auto e = StartEmitter(at.x, at.y, EFFECT_water)) WaterEmitters.push_back(e);
        NextWaterEffectTime = int(GameTime + float(plat::Rand(700, 2000)));
    }
    UpdateEmitters(WaterEmitters, f);
    UpdateEmitters(Emitters, f);
    UpdateMenuMusicFocus();
    // A right click on an open level practises its song.
    if (Visible && plat::GetInput().MouseHit(2))
        for (const auto& p : Points)
            if (p->IsOver && p->Visible && !p->locked)
                if (TLevelInfoRef info = GetLevelById(p->num)) {
                    SetHided(1);
                    if (!ShowPracticeForSong("story/" + info->song, info->song, LevelSongFolder(*info), true,
                                             info->complexity, [] {
                                                 if (TStoryMenu::Instance) TStoryMenu::Instance->SetHided(0);
                                             }))
                        SetHided(0);
                    break;
                }
    return 0;
}

// What the still picture shows besides the pictures themselves: where the
// map is drawn and how many totems stand.
uint64_t TStoryMenu::StillKey() const {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    const plat::DrawState& st = plat::Gfx().State();
    mix(uint64_t(int64_t(st.originX * 64)));
    mix(uint64_t(int64_t(st.originY * 64)));
    mix(uint64_t(uint32_t(st.viewport.x)) << 32 | uint32_t(st.viewport.y));
    mix(uint64_t(uint32_t(st.viewport.w)) << 32 | uint32_t(st.viewport.h));
    mix(uint64_t(StoryTotemCount(StoryCurrentLevel())));
    return h;
}

// The map back to front, without the points' bursts; water false leaves out the splashes.
void TStoryMenu::DrawMap(bool water) {
    auto& g = plat::Gfx();
    if (IMAGE_STORY_BACK) {
        g.SetScale(2, 2);
        g.DrawImage(IMAGE_STORY_BACK.get(), 0, 0);
        g.SetScale(1, 1);
    }
    if (water) DrawEmitters(WaterEmitters);  // under the islands
    if (IMAGE_STORY_ISLANDS) g.DrawImage(IMAGE_STORY_ISLANDS.get(), 0, 0);

    const int n = StoryTotemCount(StoryCurrentLevel());
    for (int k = 1; k <= int(Totems.size()) && k <= n; ++k)
        if (const auto& img = TotemsImages[size_t(k)])
            g.DrawImage(img.get(), Totems[size_t(k - 1)].x, Totems[size_t(k - 1)].y);
}

// Over the still picture: the sea, the splashes, the islands and the totems
// again inside the rectangles the splashes reach, each splash drawn once.
void TStoryMenu::DrawSplashes(const plat::DrawState& base) {
    struct Group {
        float x0, y0, x1, y1;
        std::vector<TEmitter*> emitters;
    };
    std::vector<Group> groups;
    for (const auto& e : WaterEmitters) {
        if (!e || e->Particles.empty()) continue;
        Group gr{1e9f, 1e9f, -1e9f, -1e9f, {e.get()}};
        e->Reach(gr.x0, gr.y0, gr.x1, gr.y1);
        groups.push_back(std::move(gr));
    }
    auto overlap = [](const Group& a, const Group& b) {
        return a.x0 <= b.x1 + 1 && b.x0 <= a.x1 + 1 && a.y0 <= b.y1 + 1 && b.y0 <= a.y1 + 1;
    };
    for (size_t i = 0; i < groups.size(); ++i)
        for (size_t j = i + 1; j < groups.size(); ++j)
            if (overlap(groups[i], groups[j])) {
                Group& a = groups[i];
                Group& b = groups[j];
                a.x0 = std::min(a.x0, b.x0);
                a.y0 = std::min(a.y0, b.y0);
                a.x1 = std::max(a.x1, b.x1);
                a.y1 = std::max(a.y1, b.y1);
                a.emitters.insert(a.emitters.end(), b.emitters.begin(), b.emitters.end());
                groups[j] = std::move(groups.back());
                groups.pop_back();
                j = i;  // the grown rectangle may reach others it missed
            }
    auto& g = plat::Gfx();
    const plat::IRect& v = base.viewport;
    for (const Group& gr : groups) {
        // Whole pixels, one to spare for the filtering of fractional positions.
        const int x0 = std::max(v.x, int(std::floor(gr.x0)) - 1), y0 = std::max(v.y, int(std::floor(gr.y0)) - 1);
        const int x1 = std::min(v.x + v.w, int(std::ceil(gr.x1)) + 2),
                  y1 = std::min(v.y + v.h, int(std::ceil(gr.y1)) + 2);
        g.SetState(base);
        // Off screen the splashes are still "drawn" (nothing shows): their
        // particles step their animations when drawn.
        g.SetViewport(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
        if (IMAGE_STORY_BACK) {
            g.SetScale(2, 2);
            g.DrawImage(IMAGE_STORY_BACK.get(), 0, 0);
            g.SetScale(1, 1);
        }
        const plat::DrawState keep = g.State();
        g.SetOrigin(0, 0);  // as the shared emitter drawing does
        for (TEmitter* e : gr.emitters) e->Draw();
        g.SetState(keep);
        if (IMAGE_STORY_ISLANDS) g.DrawImage(IMAGE_STORY_ISLANDS.get(), 0, 0);
        const int n = StoryTotemCount(StoryCurrentLevel());
        for (int k = 1; k <= int(Totems.size()) && k <= n; ++k)
            if (const auto& img = TotemsImages[size_t(k)])
                g.DrawImage(img.get(), Totems[size_t(k - 1)].x, Totems[size_t(k - 1)].y);
    }
    g.SetState(base);
}

int TStoryMenu::Draw() {
    auto& g = plat::Gfx();
    TGraphicsStateGuard keep;
    g.SetBlend(plat::BLEND_ALPHA);
    const plat::DrawState base = g.State();
    const uint64_t key = StillKey();
    if (StillLayers.Holds(key)) {
        g.DrawLayers(StillLayers);
        DrawSplashes(base);
    } else if (key != lastStillKey_) {
        // Drawn whole until it has held still for a frame.
        lastStillKey_ = key;
        DrawMap(true);
    } else {
        DrawMap(false);
        g.CaptureLayers(StillLayers, key);
        DrawSplashes(base);
    }
    g.SetState(base);
    DrawEmitters(Emitters);  // the points' hover bursts, over the islands
    return 0;
}

int TStoryMenu::SetHided(int flag) {
    if (flag == 0) {
        PlayMenuSound(SOUND_MENU_MAP_OPEN);
        for (auto& p : Points)
            p->Stars = (CurrentUser && CurrentUser->GameData) ? CurrentUser->GameData->GetLevelStars(p->num) : 0;
    }
    // Effects hold still while the map is away and resume without a burst of
    // catch-up particles when it comes back.
    const int64_t now = int64_t(plat::Millisecs());
    for (auto* list : {&WaterEmitters, &Emitters})
        for (auto& e : *list) {
            e->Pause = flag ? 1 : 0;
            e->OldTime = now;
        }
    for (auto& p : Points) p->SetHided(flag);
    if (Tip) Tip->SetHided(flag);
    if (flag) StillLayers.Drop();  // nothing to keep while the map is away
    return TDialog::SetHided(flag);
}

int TStoryMenu::DePress(int id_) {
    if (id_ == Button_PLAY_ID) {
        const int level = StoryCurrentLevel();
        // A finished story replays any level but the first.
        StartLevel(level > LevelsCount ? plat::Rand(2, LevelsCount) : level);
    } else if (id_ == Button_BACK_ID) {
        SetHided(1);
        if (OnBack) OnBack();
    }
    return 0;
}

TWidget* TStoryMenu::DefaultFocus() {
    const int level = std::clamp(StoryCurrentLevel(), 1, int(Points.size()));
    for (auto& p : Points)
        if (p->num == level) return p.get();
    return nullptr;
}

int TStoryMenu::NavCommand(int cmd) {
    if (cmd == NAV_BACK) {
        DePress(Button_BACK_ID);
        return 1;
    }
    if (cmd != NAV_UP && cmd != NAV_DOWN && cmd != NAV_LEFT && cmd != NAV_RIGHT) return 0;
    const int open = std::min(StoryCurrentLevel(), int(Points.size()));
    if (open < 1) return 0;
    // From the level in focus (or the one the player is at) to its neighbour.
    int at = std::clamp(StoryCurrentLevel(), 1, open);
    if (auto* p = dynamic_cast<TPoint*>(WidgetManager->Focus())) at = p->num;
    const int to = std::clamp(at + (cmd == NAV_LEFT || cmd == NAV_UP ? -1 : 1), 1, open);
    for (auto& p : Points)
        if (p->num == to) WidgetManager->SetFocus(p, true);
    return 1;
}

bool TStoryMenu::StartLevel(int levelId) {
    TLevelInfoRef info = GetLevelById(levelId);
    if (!info) {
        hooks::LevelStartFailed("Level " + std::to_string(levelId) + " is not in media/levels.xml.");
        return false;
    }
    if (!Game) return false;
    SetHided(1);
    // The menus' pictures are read again after the level: it has the memory meanwhile.
    if (ResManager) ResManager->ReleasePictures("Menu", true);
    Game->LevelInfo = info;
    if (!Game->StartLevel(0)) {
        // Level play has told the player why; the map comes back.
        SetHided(0);
        return false;
    }
    return true;
}
