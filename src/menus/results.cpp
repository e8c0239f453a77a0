#include "menus/results.h"

#include <algorithm>

#include "base/globals.h"
#include "data/strings.h"
#include "fx/bindings.h"
#include "fx/particles.h"
#include "gui/controls.h"
#include "gui/emitters.h"
#include "gui/layout.h"
#include "menus/menusound.h"
#include "menus/prizes.h"
#include "menus/songlistmenu.h"
#include "menus/storymenu.h"
#include "platform/clock.h"

namespace {

std::u16string Whole(float v) { return plat::Utf8To16(std::to_string(int(v))); }

void RemoveFromManager(TWidget* w) {
    if (!w) return;
    if (TWidgetRef self = w->shared_from_this()) WidgetManager->RemoveWidget(self);
}

void BackToMap() {
    if (Game) Game->StopGame(0);
    if (StoryMenu) StoryMenu->SetHided(0);
}

}  // namespace

// ---------------------------------------------------------------- effects layer

TLevelCompleteEffects::TLevelCompleteEffects() { MouseSensetive = 0; }

int TLevelCompleteEffects::AddPointsEffect(const TVector& pos) {
    if (auto e = StartEmitter(pos.x, pos.y, EFFECT_COUNTER)) Emitters.push_back(e);
    return 0;
}

int TLevelCompleteEffects::Update(float f) {
    UpdateEmitters(Emitters, f);
    return 0;
}

int TLevelCompleteEffects::Draw() {
    // Drawn from the layer's corner, which the results window keeps on its
    // own corner: the bursts land on the labels they finish.
    auto& g = plat::Gfx();
    TGraphicsStateGuard keep;
    g.SetViewport(0, 0, plat::kScreenW, plat::kScreenH);
    for (const auto& e : Emitters)
        if (e) e->Draw();
    return 0;
}

// ---------------------------------------------------------------- results window

TLevelComplete::TLevelComplete() { id = "window_levelcomplete"; }

int TLevelComplete::AddedToManager() {
    BuildStatics(this, "");
    BuildButton(this, "menu", Button_MENU_ID, 1);
    BuildButton(this, "replay", Button_REPLAY_ID, 1);
    BUTTON_NEXT = BuildButton(this, "next", Button_NEXT_ID, 1);
    EffectsLayer = std::make_shared<TLevelCompleteEffects>();
    EffectsLayer->Resize(0, 0, plat::kScreenW, plat::kScreenH);
    WidgetManager->AddWidget(EffectsLayer);
    AddChild(EffectsLayer);
    PrizesX = 399 - TPrizesControl::CollectedWidth() / 2;
    return 0;
}

void TLevelComplete::FinishCounter(const std::string& labelId) {
    PlayMenuSound(SOUND_BONUSEAT);
    if (TVectorRef at = GetLabelPos(labelId); at && EffectsLayer) EffectsLayer->AddPointsEffect(*at);
}

int TLevelComplete::Update(float f) {
    if (!Notes) return TDialog::Update(f);  // not opened through ShowLevelComplete
    switch (LabelsShowingState) {
        case 0:
            TotalScore->Update();
            Notes->Update();
            if (Notes->ValueAchieved()) {
                FinishCounter("notes");
                LabelsShowingState = 1;
                TotalScore = TLinearValue::Create(TotalScore->dist, Notes->dist + Stars->dist, 1000);
            }
            break;
        case 1:
            Stars->Update();
            TotalScore->Update();
            if (Stars->ValueAchieved()) {
                LabelsShowingState = 2;
                FinishCounter("stars");
                TotalScore = TLinearValue::Create(TotalScore->dist, Notes->dist + Stars->dist + Frets->dist, 1000);
            }
            break;
        case 2:
            TotalScore->Update();
            Frets->Update();
            if (Frets->ValueAchieved()) {
                LabelsShowingState = 3;
                FinishCounter("frets");
                TotalScore = TLinearValue::Create(TotalScore->dist,
                                                  Notes->dist + Stars->dist + Frets->dist + Melodies->dist, 1000);
            }
            break;
        case 3:
            TotalScore->Update();
            Melodies->Update();
            if (Melodies->ValueAchieved()) {
                LabelsShowingState = 4;
                FinishCounter("melodies");
            }
            break;
        case 4:
            Accuracy->Update();
            TotalScore->Update();
            if (Accuracy->ValueAchieved()) {
                LabelsShowingState = 5;
                FinishCounter("accuracy");
            }
            break;
        case 5: {
            // The system clock: it runs on while the game clock stands paused.
            const int now = int(plat::Millisecs());
            if ((PrizesAddTime == 0 || now - PrizesAddTime > 500) && !TPrizesControl::LevelPrizes.empty()) {
                AddNextPrize();
                PrizesAddTime = now;
            }
            if (TPrizesControl::LevelPrizes.empty()) LabelsShowingState = 6;
            break;
        }
        case 6:
            StarsForLevel->Update();
            if (StarsForLevel->ValueAchieved()) LabelsShowingState = 7;
            break;
        default: break;
    }
    UpdateLabels();
    return 0;
}

int TLevelComplete::AddNextPrize() {
    auto& list = TPrizesControl::LevelPrizes;
    if (list.empty()) return 0;
    TPrizeRef prize = list.front();
    list.erase(list.begin());
    TVector at;
    at.x = float(PrizesX) + _x;
    at.y = 230 + _y;
    PrizeIcons.push_back(TPrizeWidget::Create(at, prize->Image, 0));
    PrizesX += (prize->Image ? prize->Image->Width() : 0) + 10;
    PlayMenuSound(SOUND_RESULT_ACHIVEMENT);
    return 0;
}

int TLevelComplete::UpdateLabels() {
    if (!Notes) return 0;
    for (const TWidgetRef& w : Widgets) {
        auto* label = dynamic_cast<TLabel*>(w.get());
        if (!label) continue;
        std::u16string v;
        if (label->id == "notes")
            v = Whole(Notes->value);
        else if (label->id == "stars")
            v = Whole(Stars->value);
        else if (label->id == "frets")
            v = Whole(Frets->value);
        else if (label->id == "melodies")
            v = Whole(Melodies->value);
        else if (label->id == "totalscore")
            v = Whole(TotalScore->value);
        else if (label->id == "accuracy")
            v = FormatDecimal(Accuracy->value, 1);
        else
            continue;
        label->text = FillCounter(label->XMLText, v);
    }
    return 0;
}

TVectorRef TLevelComplete::GetLabelPos(const std::string& labelId) {
    TLabel* label = nullptr;
    for (const TWidgetRef& w : Widgets)
        if (auto* l = dynamic_cast<TLabel*>(w.get()); l && l->id == labelId) {
            label = l;
            break;
        }
    if (!label) return nullptr;
    auto& g = plat::Gfx();
    TGraphicsStateGuard keep;
    if (label->Font) g.SetImageFont(label->Font);
    const float tw = g.TextWidth(label->text) - g.TextWidth(u"X");
    // The height of a line of digits.
    const int th = g.GetImageFont() ? g.GetImageFont()->Height(1) : 0;
    return CreateVector(label->_x - _x + tw, label->_y - _y + float(th / 2));
}

void TLevelComplete::DrawOwn() {
    TDialog::Draw();
    auto& g = plat::Gfx();
    TGraphicsStateGuard keep;
    g.SetBlend(plat::BLEND_ALPHA);
    g.SetColor(255, 255, 255);
    if (LabelsShowingState > 3 && IsHiScore == 1 && IMAGE_RESULT_HISCORE)
        g.DrawImage(IMAGE_RESULT_HISCORE.get(), 343, 351);
    static constexpr float kStar[3][2] = {{197, 408}, {240, 405}, {283, 410}};
    const float stars = StarsForLevel ? StarsForLevel->value : 0;
    for (int i = 0; i < 3; ++i) {
        const plat::ImageRef& img = stars >= float(i + 1) ? IMAGE_RESULT_STAR : IMAGE_RESULT_STAR_EMPTHY;
        if (img) g.DrawImage(img.get(), kStar[i][0], kStar[i][1]);
    }
}

namespace {

// FNV-1a over the bytes of each value.
struct KeyHash {
    uint64_t h = 1469598103934665603ull;
    template <typename T>
    void Add(const T& v) {
        const auto* p = reinterpret_cast<const unsigned char*>(&v);
        for (size_t i = 0; i < sizeof v; ++i) h = (h ^ p[i]) * 1099511628211ull;
    }
    void Add(const std::u16string& s) {
        for (char16_t c : s) Add(c);
        Add(s.size());
    }
};

}  // namespace

std::vector<TWidget*> TLevelComplete::StillWidgets() const {
    std::vector<TWidget*> out;
    for (const TWidgetRef& w : Widgets)
        if (w != EffectsLayer && !dynamic_cast<TButtonWidget*>(w.get())) out.push_back(w.get());
    for (const auto& icon : PrizeIcons)
        if (TWidgetRef w = icon.lock(); w && WidgetManager->Contains(w.get())) out.push_back(w.get());
    return out;
}

void TLevelComplete::KeepStillWidgetsInLayers(bool kept) {
    for (TWidget* w : StillWidgets()) w->InLayerCache = kept ? 1 : 0;
}

uint64_t TLevelComplete::StillKey() const {
    KeyHash k;
    k.Add(LabelsShowingState);
    k.Add(_x);
    k.Add(_y);
    k.Add(ScreenShakeOffset.x);
    k.Add(ScreenShakeOffset.y);
    k.Add(StarsForLevel ? StarsForLevel->value : 0.0f);
    // What lies under the window: the widgets before it, as they stand (none
    // of them is updated while this modal window is up). One that may change
    // anywhere by the clock alone keeps the picture from being kept.
    std::vector<plat::IRect> reach;
    if (!MovingUnder(reach)) k.Add(plat::Millisecs());
    if (WidgetManager)
        for (const TWidgetRef& w : WidgetManager->WidgetsList) {
            if (w.get() == this) break;
            k.Add(w.get());
            k.Add(w->Visible);
        }
    for (TWidget* w : StillWidgets()) {
        k.Add(w);
        k.Add(w->Visible);
        k.Add(w->_x);
        k.Add(w->_y);
        if (const auto* label = dynamic_cast<const TLabel*>(w)) k.Add(label->text);
    }
    return k.h;
}

namespace {

// The parts of r outside cut: up to four rectangles that do not overlap.
void Subtract(const plat::IRect& r, const plat::IRect& cut, std::vector<plat::IRect>& out) {
    const plat::IRect c = plat::Intersect(r, cut);
    if (c.w <= 0 || c.h <= 0) {
        out.push_back(r);
        return;
    }
    const plat::IRect parts[4] = {
        {r.x, r.y, r.w, c.y - r.y},                      // above
        {r.x, c.y + c.h, r.w, r.y + r.h - (c.y + c.h)},  // below
        {r.x, c.y, c.x - r.x, c.h},                      // left
        {c.x + c.w, c.y, r.x + r.w - (c.x + c.w), c.h},  // right
    };
    for (const plat::IRect& p : parts)
        if (p.w > 0 && p.h > 0) out.push_back(p);
}

}  // namespace

bool TLevelComplete::MovingUnder(std::vector<plat::IRect>& reach) const {
    if (!WidgetManager) return true;
    for (const TWidgetRef& w : WidgetManager->WidgetsList) {
        if (w.get() == this) break;
        if (w->Visible && !w->AddMovingRects(reach)) return false;
    }
    return true;
}

plat::IRect TLevelComplete::OpaqueBody() {
    const plat::Image* img = Image.get();
    if (!img) return {};
    if (bodyOpaque_ < 0) {
        // The centre tile covers the body: opaque, nothing under it shows.
        bodyOpaque_ = 0;
        const plat::PixmapRef& pm = img->Source();
        const plat::IRect f = img->FrameRect(4);
        if (pm && f.w > 0 && f.h > 0 && pm->EnsurePixels()) {
            bodyOpaque_ = 1;
            for (int y = f.y; y < f.y + f.h && bodyOpaque_; ++y)
                for (int x = f.x; x < f.x + f.w; ++x)
                    if (plat::PixA(pm->At(x, y)) != 255) {
                        bodyOpaque_ = 0;
                        break;
                    }
            pm->DoneReading();
        }
    }
    if (!bodyOpaque_) return {};
    const int tw = img->Width(), th = img->Height();
    return plat::IRect{int(_x) + tw, int(_y) + th, _width - 2 * tw, _height - 2 * th};
}

// What moves under the window by the clock alone (the lights of the level
// behind it) is drawn again over the kept picture: everything, the window
// included, but only inside those parts of the screen and not where the
// window's opaque body hides them, so every pixel comes out as if the whole
// screen had been drawn.
void TLevelComplete::DrawMovingUnder() {
    std::vector<plat::IRect> reach;
    if (!MovingUnder(reach) || reach.empty()) return;
    for (plat::IRect& r : reach) r = plat::Intersect(r, plat::IRect{0, 0, plat::kScreenW, plat::kScreenH});
    plat::JoinOverlapping(reach);
    std::vector<plat::IRect> parts;
    const plat::IRect body = OpaqueBody();
    for (const plat::IRect& r : reach)
        if (r.w > 0 && r.h > 0) Subtract(r, body, parts);
    auto& g = plat::Gfx();
    for (const plat::IRect& r : parts) {
        g.SetClip(r);
        for (const TWidgetRef& w : WidgetManager->WidgetsList) {
            if (w.get() == this) break;
            if (w->Visible && !w->InLayerCache) WidgetManager->DrawWidget(*w);
        }
        DrawOwn();
        for (TWidget* w : StillWidgets())
            if (w->Visible) WidgetManager->DrawWidget(*w);
        g.ClearClip();
    }
}

bool TLevelComplete::CoversWidgetsBelow() { return StillLayers.Holds(StillKey()); }

// The window draws its still layers itself: from its layer cache once it has
// held still for a frame, else the level under it (drawn by the manager),
// its frame and its still children, which it then keeps. The manager draws
// only the buttons, the bursts and whatever opens over the window.
int TLevelComplete::Draw() {
    auto& g = plat::Gfx();
    const uint64_t key = StillKey();
    if (StillLayers.Holds(key)) {
        {
            TGraphicsStateGuard keep;
            g.SetOrigin(0, 0);
            g.SetViewport(0, 0, plat::kScreenW, plat::kScreenH);
            g.DrawLayers(StillLayers);
        }
        KeepStillWidgetsInLayers(true);
        DrawMovingUnder();
        return 0;
    }
    DrawOwn();
    if (key != lastStillKey_ || !CountedUp()) {
        // Still counting: drawn as it comes, nothing kept until it holds
        // still. Not between two counters either: the picture would be
        // thrown away at the next one, and the level's pictures it let go
        // read again, for a frame holding the level, the window and the
        // picture at once.
        lastStillKey_ = key;
        KeepStillWidgetsInLayers(false);
        return 0;
    }
    for (TWidget* w : StillWidgets())
        if (w->Visible) WidgetManager->DrawWidget(*w);
    KeepStillWidgetsInLayers(true);
    // Nothing under the buttons is drawn again while the picture holds (but
    // what turns under the window, read again): the level's pictures and the
    // window's own go before the copy is made, not a frame later.
    g.CaptureLayers(StillLayers, key, plat::Renderer::LayerPictures::GiveUpFirst);
    return 0;
}

int TLevelComplete::RemovedFromManager() {
    // The prize icons outlive the window until the level stops: drawn again by the manager.
    KeepStillWidgetsInLayers(false);
    StillLayers.Drop();
    return TDialog::RemovedFromManager();
}

int TLevelComplete::OnShow() {
    PlayMenuSound(SOUND_MENU_DIALOGOPEN);
    return 0;
}

int TLevelComplete::DePress(int id_) {
    TWidgetRef keep = shared_from_this();  // the handler runs to its end
    RemoveFromManager(this);
    switch (id_) {
        case Button_MENU_ID:
            if (FreePlayRunning())
                ReturnToSongList();
            else
                BackToMap();
            break;
        case Button_REPLAY_ID:
            if (Game) Game->ReplayGame();
            break;
        case Button_NEXT_ID:
            if (FreePlayRunning())
                ReturnToSongList();
            else if (FinalLevel == 1)
                ShowGameOver();
            else if (Game)
                Game->StartNextLevel();
            break;
        default: break;
    }
    return 0;
}

TLevelCompleteRef ShowLevelComplete(const TLevelStatRef& statIn, int finalLevel) {
    TLevelStatRef stat = statIn ? statIn : std::make_shared<TLevelStat>();
    auto w = std::make_shared<TLevelComplete>();
    SetupWindow(w);
    w->FinalLevel = finalLevel;
    w->IsHiScore = stat->IsHiScore;
    w->Notes = TLinearValue::Create(0, float(stat->Notes), 600);
    w->Frets = TLinearValue::Create(0, float(stat->Frets), 600);
    w->Stars = TLinearValue::Create(0, float(stat->Stars), 600);
    w->Melodies = TLinearValue::Create(0, float(stat->Melodies), 600);
    stat->Accuracy = std::clamp(stat->Accuracy, 0, 100);
    w->Accuracy = TLinearValue::Create(0, float(stat->Accuracy), 600);
    w->TotalScore = TLinearValue::Create(0, float(stat->Notes), 600);
    w->StarsForLevel = TLinearValue::Create(0, float(stat->StarsForLevel), 800);
    w->UpdateLabels();
    return w;
}

int TLevelComplete::NavCommand(int cmd) {
    if (cmd != NAV_BACK) return 0;
    DePress(Button_MENU_ID);
    return 1;
}

// ---------------------------------------------------------------- game over

TGameOver::TGameOver() { id = "window_gameover"; }

int TGameOver::AddedToManager() {
    BuildStatics(this, "");
    BUTTON_OK = BuildButton(this, "ok", Button_OK_ID, 1);
    return 0;
}

int TGameOver::OnShow() {
    PlayMenuSound(SOUND_MENU_DIALOGOPEN);
    return 0;
}

int TGameOver::DePress(int id_) {
    TWidgetRef keep = shared_from_this();
    RemoveFromManager(this);
    if (id_ == Button_OK_ID) BackToMap();
    return 0;
}

int TGameOver::NavCommand(int cmd) {
    if (cmd != NAV_BACK) return 0;
    DePress(Button_OK_ID);
    return 1;
}

TGameOverRef ShowGameOver() {
    auto w = std::make_shared<TGameOver>();
    SetupWindow(w);
    return w;
}
