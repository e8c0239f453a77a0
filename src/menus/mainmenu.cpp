#include "menus/mainmenu.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "base/comfort.h"
#include "base/globals.h"
#include "data/language.h"
#include "data/resources.h"
#include "data/strings.h"
#include "fx/bindings.h"
#include "gui/layout.h"
#include "menus/help.h"
#include "menus/menusound.h"
#include "menus/options.h"
#include "menus/prizes.h"
#include "menus/profiles.h"
#include "menus/quit.h"
#include "menus/songlistmenu.h"
#include "menus/storymenu.h"
#include "menus/users.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/stream.h"

TMainMenuRef MainMenu;

namespace {

void Terminate() { QuitGame(); }

}  // namespace

// ---------------------------------------------------------------- mover

TAccelObjectRef TAccelObject::Create(float target, float speedAccel, float bounceScale, float bounceAttenuation,
                                     float bounceSpeed) {
    auto a = std::make_shared<TAccelObject>();
    a->Target = target;
    a->SpeedAccel = speedAccel;
    if (bounceScale != 0) {
        // The mover steps its own bounce, so it is not put on the shared
        // list of timed visuals (which would step it a second time).
        a->ObjectImpulse = std::make_shared<TImpulse>();
        a->ObjectImpulse->Init(bounceScale, bounceAttenuation, bounceSpeed);
    }
    return a;
}

int TAccelObject::Update(float f, float& pos, int dir) {
    float p = pos;
    if (!Stopped) {
        accel += SpeedAccel;
        p = pos + f * accel * float(dir);
    } else if (!impulse) {
        p = Target;
        Death = 1;
    } else {
        impulse->Update(f);
        p = Target + impulse->impulse_strength;
        if (impulse->Death) {
            impulse = nullptr;
            p = Target;
        }
    }
    if (!Stopped && ((p >= Target && dir == 1) || (p <= Target && dir == -1))) {
        p = Target;
        Stopped = 1;
        impulse = ObjectImpulse;
    }
    pos = p;
    return 0;
}

// ---------------------------------------------------------------- help line

THelpText::THelpText() { MouseSensetive = 0; }

int THelpText::SetText(const std::u16string& s) {
    if (state == 0) {
        if (!s.empty()) {
            text = s;
            state = 1;
        }
    } else if (state == 2) {
        if (s != text) state = 3;
    }
    return 0;
}

int THelpText::Update(float f) {
    if (state == 1) {
        alpha += f / 10.0f;
        if (alpha > 1.5f) {
            alpha = 1;
            state = 2;
        }
    } else if (state == 3) {
        alpha -= f / 10.0f;
        if (!(alpha > 0)) {
            alpha = 0;
            state = 0;
        }
    }
    return 0;
}

int THelpText::Draw() {
    if (text.empty()) return 0;
    auto& g = plat::Gfx();
    TGraphicsStateGuard keep;
    if (FONT_HELP_B) g.SetImageFont(FONT_HELP_B);
    g.SetAlpha(std::min(1.0f, alpha));
    g.SetColor(0, 0, 0);
    DrawTextBlock(0, 50, text, _width, 1, 1);
    return 0;
}

// ---------------------------------------------------------------- show / hide animation

std::shared_ptr<TMainMenuUpdater> TMainMenuUpdater::Create(TMainMenu* menu) {
    auto u = std::make_shared<TMainMenuUpdater>();
    u->menu = menu;
    return u;
}

namespace {

// The x a button was laid out at (its gui.xml position).
float HomeX(const TMainMenu& m, const TButtonWidgetRef& b) { return b ? m._x + float(b->x) : 0; }

void MoveButton(const TAccelObjectRef& a, const TButtonWidgetRef& b, float f, int dir) {
    if (a && b) a->Update(f, b->_x, dir);
}

// The player's link at y, the frame's bottom line; free play rides along
// higher up the sand panel, under the help text.
constexpr int kFreePlayAbove = 355 - 217;

void PlaceLink(TMainMenu& m, float y) {
    if (m.UserLink) m.UserLink->SetPosition(int(m.UserLink->_x), int(y));
    if (m.FreePlayLink) m.FreePlayLink->SetPosition(int(m.FreePlayLink->_x), int(y) - kFreePlayAbove);
}

}  // namespace

int TMainMenuUpdater::StartShow() {
    TMainMenu& m = *menu;
    m.IMAGE_FRAME_Y = 650;
    m.IMAGE_LOGO_Y = -675;
    if (m.Button_MODE1) m.Button_MODE1->_x = -512;
    if (m.Button_OPTIONS) m.Button_OPTIONS->_x = -810;
    if (m.Button_HELP) m.Button_HELP->_x = -610;
    if (m.Button_SCORES) m.Button_SCORES->_x = 1132;
    if (m.Button_QUIT) m.Button_QUIT->_x = 1332;
    PlaceLink(m, 900);
    Stage = 1;
    state = 1;
    Death = 0;
    FrameAccel = TAccelObject::Create(165, 0.3f, 18);
    LogoAccel = TAccelObject::Create(0, 0.2f, 14);
    ClassicAccel = TAccelObject::Create(HomeX(m, m.Button_MODE1), 0.2f, 12);
    OptionsAccel = TAccelObject::Create(HomeX(m, m.Button_OPTIONS), 0.2f, 8);
    HelpAccel = TAccelObject::Create(HomeX(m, m.Button_HELP), 0.2f, 8);
    ScoresAccel = TAccelObject::Create(HomeX(m, m.Button_SCORES), 0.2f, 8);
    QuitAccel = TAccelObject::Create(HomeX(m, m.Button_QUIT), 0.2f, 8);
    return 0;
}

int TMainMenuUpdater::StartHiding() {
    Stage = 1;
    state = 2;
    Death = 0;
    FrameAccel = TAccelObject::Create(650, 0.2f);
    LogoAccel = TAccelObject::Create(-300, 0.2f);
    ClassicAccel = TAccelObject::Create(-300, 0.2f);
    OptionsAccel = TAccelObject::Create(-300, 0.2f);
    HelpAccel = TAccelObject::Create(-300, 0.2f);
    ScoresAccel = TAccelObject::Create(1032, 0.2f);
    QuitAccel = TAccelObject::Create(1032, 0.2f);
    return 0;
}

int TMainMenuUpdater::Update(float f) {
    if (state == 1) return UpdateShowing(f);
    if (state == 2) return UpdateHiding(f);
    return 0;
}

int TMainMenuUpdater::UpdateShowing(float f) {
    TMainMenu& m = *menu;
    if (Stage >= 1) {
        FrameAccel->Update(f, m.IMAGE_FRAME_Y, -1);
        PlaceLink(m, m.IMAGE_FRAME_Y + 355);
        if (m.HelpText) m.HelpText->_y = m.IMAGE_FRAME_Y + 125;
        LogoAccel->Update(f, m.IMAGE_LOGO_Y, 1);
        if (m.IMAGE_FRAME_Y < 400 && Stage == 1) {
            PlayMenuSound(SOUND_MENU_MAIN_OPEN);
            Stage = 2;
        }
    }
    if (Stage >= 2) {
        MoveButton(ClassicAccel, m.Button_MODE1, f, 1);
        MoveButton(OptionsAccel, m.Button_OPTIONS, f, 1);
        MoveButton(HelpAccel, m.Button_HELP, f, 1);
        MoveButton(ScoresAccel, m.Button_SCORES, f, -1);
        MoveButton(QuitAccel, m.Button_QUIT, f, -1);
    }
    return 0;
}

int TMainMenuUpdater::UpdateHiding(float f) {
    TMainMenu& m = *menu;
    // A missing button counts as already gone, so the stages still advance.
    auto gone = [](const TButtonWidgetRef& b, float limit) { return !b || b->_x < limit; };
    if (Stage >= 1) {
        MoveButton(ClassicAccel, m.Button_MODE1, f, -1);
        if (gone(m.Button_MODE1, 20) && Stage == 1) Stage = 2;
    }
    if (Stage >= 2) {
        MoveButton(OptionsAccel, m.Button_OPTIONS, f, -1);
        MoveButton(ScoresAccel, m.Button_SCORES, f, 1);
        if (gone(m.Button_OPTIONS, 100) && Stage == 2) Stage = 3;
    }
    if (Stage >= 3) {
        MoveButton(HelpAccel, m.Button_HELP, f, -1);
        MoveButton(QuitAccel, m.Button_QUIT, f, 1);
        if (gone(m.Button_HELP, 100) && Stage == 3) Stage = 4;
    }
    if (Stage >= 4) {
        LogoAccel->Update(f, m.IMAGE_LOGO_Y, -1);
        if (m.IMAGE_LOGO_Y < -100 && Stage == 4) Stage = 5;
    }
    if (Stage >= 5) {
        FrameAccel->Update(f, m.IMAGE_FRAME_Y, 1);
        PlaceLink(m, m.IMAGE_FRAME_Y + 385);
        if (m.HelpText) m.HelpText->_y = m.IMAGE_FRAME_Y + 125;
        if (FrameAccel->IsDeath()) Death = 1;
    }
    return 0;
}

// ---------------------------------------------------------------- the menu

TMainMenu::TMainMenu() {
    id = "window_main_menu";
    // A screen, not a window over others: it confines nobody's input.
    Modal = 0;
    for (float& x : AnimalX) x = float(plat::Rand(0, plat::kScreenW));
}

TMainMenu::~TMainMenu() {
    if (LanguageListener) lang::Unlisten(LanguageListener);
}

int TMainMenu::AddedToManager() {
    HelpText = std::make_shared<THelpText>();
    HelpText->Resize(310, 290, 187, 300);
    HelpText->x = 310;
    HelpText->y = 290;
    WidgetManager->AddWidget(HelpText);
    AddChild(HelpText);

    if (IMAGE_ORV_LOGO_NA && IMAGE_ORV_LOGO_A) Button_LOGO = BuildButton(this, "logo", Button_LOGO_ID, 1);

    Button_MODE1 = BuildButton(this, "mode1", Button_MODE1_ID, 1);
    Button_OPTIONS = BuildButton(this, "options", Button_OPTIONS_ID, 1);
    Button_SCORES = BuildButton(this, "scores", Button_SCORES_ID, 1);
    Button_HELP = BuildButton(this, "help", Button_HELP_ID, 1);
    Button_QUIT = BuildButton(this, "quit", Button_QUIT_ID, 1);

    // Not a child: the animations move it off screen instead of hiding it.
    UserLink = CreateHyperLink(GetString(22), FONT_HELP, USER_LINK_ID, this);
    UserLink->Resize(312, 550, 187, 20);
    // It sits on the frame's sand panel: ink colours, not the light defaults.
    UserLink->NormalColor = MakeColor(120, 70, 30);
    UserLink->OverColor = MakeColor(190, 60, 20);
    WidgetManager->AddWidget(UserLink);
    // The song list: on the sand panel under the help text, clear of the
    // buttons beside it, in the panel's ink and the help text's bold face.
    FreePlayLink = CreateHyperLink(GetString(700), FONT_HELP_B ? FONT_HELP_B : FONT_HELP, FREE_PLAY_LINK_ID, this);
    FreePlayLink->Resize(312, 550 - kFreePlayAbove, 187, 20);
    FreePlayLink->NormalColor = MakeColor(120, 70, 30);
    FreePlayLink->OverColor = MakeColor(190, 60, 20);
    WidgetManager->AddWidget(FreePlayLink);

    StatueLeft = TStatue::Create("left");
    StatueRight = TStatue::Create("right");
    for (const auto& s : {StatueLeft, StatueRight}) {
        AddChild(s);
        WidgetManager->AddWidget(s);
    }

    if (!CurrentUser) ShowInputBox(this);

    StartShow();

    if (!StoryMenu) StoryMenu = std::make_shared<TStoryMenu>();
    StoryMenu->Resize(0, 0, plat::kScreenW, plat::kScreenH);
    WidgetManager->AddWidget(StoryMenu);
    StoryMenu->SetHided(1);
    // "back" on the map brings this menu in again.
    std::weak_ptr<TWidget> self = weak_from_this();
    StoryMenu->OnBack = [self] {
        if (auto menu = std::static_pointer_cast<TMainMenu>(self.lock())) menu->Show();
    };
    // So does "back" in the song list.
    SetSongListBack([self] {
        if (auto menu = std::static_pointer_cast<TMainMenu>(self.lock())) menu->Show();
    });

    if (MenuMusic) MenuMusic->Stop();  // added again: one tune at a time
    MenuMusic = PlayMenuSound(SOUND_MENU_BACK_SONG);
    if (MenuMusic) MenuMusic->SetVolume(comfort::MusicLevel());
    if (!LanguageListener) LanguageListener = lang::Listen([this] { LanguageChanged(); });
    return 0;
}

int TMainMenu::LanguageChanged() {
    RefreshTexts(this);
    if (UserLink) UserLink->Text = GetString(22);
    if (FreePlayLink) FreePlayLink->Text = GetString(700);
    if (HelpText) HelpText->SetText(GetString(56));
    if (StoryMenu) RefreshTexts(StoryMenu.get());
    return 0;
}

int TMainMenu::RemovedFromManager() {
    // What AddedToManager registered beside its children goes with the menu.
    WidgetManager->RemoveWidget(UserLink);
    if (LanguageListener) lang::Unlisten(LanguageListener);
    LanguageListener = 0;
    WidgetManager->RemoveWidget(FreePlayLink);
    if (StoryMenu) WidgetManager->RemoveWidget(StoryMenu);
    if (MenuMusic) MenuMusic->Stop();
    MenuMusic = nullptr;
    return TDialog::RemovedFromManager();
}

int TMainMenu::Show() {
    StartShow();
    SetHided(0);
    return 0;
}

int TMainMenu::StartShow() {
    if (HelpText) HelpText->SetText(GetString(56));
    MainMenuUpdater = TMainMenuUpdater::Create(this);
    MainMenuUpdater->StartShow();
    return 0;
}

int TMainMenu::StartHiding() {
    if (HelpText) HelpText->SetText(GetString(56));
    MainMenuUpdater = TMainMenuUpdater::Create(this);
    MainMenuUpdater->StartHiding();
    PlayMenuSound(SOUND_MENU_MAIN_CLOSE);
    return 0;
}

int TMainMenu::Update(float f) {
    auto& in = plat::GetInput();
    if (in.KeyHit(kKeyHide)) StartHiding();
    if (in.KeyHit(kKeyShow)) StartShow();

    const float w = float(plat::kScreenW);
    AnimalX[0] -= 0.25f * f;
    if (!(AnimalX[0] >= 0)) AnimalX[0] = w;
    AnimalX[1] += 1.5f * f;
    if (AnimalX[1] > w) AnimalX[1] = 0;
    AnimalX[2] += 0.6f * f;
    if (AnimalX[2] > w) AnimalX[2] = 0;

    if (MainMenuUpdater) MainMenuUpdater->Update(f);

    if (MainMenuUpdater && MainMenuUpdater->IsDeath() && MainMenuUpdater->IsHiding()) {
        // Presses made during the animation must not land on the map.
        in.FlushKeys();
        in.FlushMouse();
        SetHided(1);
        StillLayers.Drop();  // the map covers the screen until the menu comes back
        backCut_ = foreCut_ = frameCut_ = Cut{};
        cutReach_ = plat::IRect{};
        if (StoryMenu) StoryMenu->SetHided(0);
    }
    return 0;
}

namespace {

// Where the sun can reach as it turns: its centre and the radius of its corners.
constexpr float kSunX = 400, kSunY = 317, kSunScale = 2.5f;

// The animals and the rows they swim or fly along (their tops' y).
std::array<std::pair<const plat::ImageRef*, float>, 3> Animals() {
    return {{{&IMAGE_MENU_ANIMAL_1, 370}, {&IMAGE_MENU_ANIMAL_2, 440}, {&IMAGE_MENU_ANIMAL_3, 410}}};
}

// The pixels an unscaled, unturned image drawn at (x, y) can touch, a pixel to spare.
plat::IRect Around(const plat::Image& img, float x, float y) {
    const int x0 = int(std::floor(x - img.handleX)) - 1, y0 = int(std::floor(y - img.handleY)) - 1;
    return plat::IRect{x0, y0, img.Width() + 3, img.Height() + 3};
}

plat::IRect SunReach() {
    const float r =
        IMAGE_MENU_SUN ? std::hypot(float(IMAGE_MENU_SUN->Width()), float(IMAGE_MENU_SUN->Height())) / 2 * kSunScale + 2
                       : 0;
    return plat::IRect{int(std::floor(kSunX - r)), int(std::floor(kSunY - r)), int(std::ceil(2 * r)) + 1,
                       int(std::ceil(2 * r)) + 1};
}

}  // namespace

// Everything the still picture depends on: where the menu is drawn, the
// frame and logo (they fly in and bounce), the player's line.
uint64_t TMainMenu::StillKey() const {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    auto bits = [](float f) {
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return uint64_t(u);
    };
    const plat::DrawState& st = plat::Gfx().State();
    mix(bits(st.originX));
    mix(bits(st.originY));
    mix(uint64_t(uint32_t(st.viewport.x)) << 32 | uint32_t(st.viewport.y));
    mix(uint64_t(uint32_t(st.viewport.w)) << 32 | uint32_t(st.viewport.h));
    mix(bits(IMAGE_FRAME_Y));
    mix(bits(IMAGE_LOGO_Y));
    mix(CurrentUser ? 1 : 0);
    if (CurrentUser) {
        mix(std::hash<std::u16string>()(CurrentUser->name));
        mix(std::hash<std::u16string>()(GetString(20)));
        mix(std::hash<std::u16string>()(GetString(21)));
    }
    return h;
}

// Once the frame stands, its opaque middle covers every place the sun turns through.
bool TMainMenu::SunHidden() const {
    if (!IMAGE_MENU_SUN || !IMAGE_MENU_FRAME) return !IMAGE_MENU_SUN;
    const float fx = float(plat::kScreenW) / 2 - float(IMAGE_MENU_FRAME->Width() / 2);
    if (IMAGE_FRAME_Y != std::floor(IMAGE_FRAME_Y)) return false;
    const plat::IRect sun = SunReach();
    const plat::IRect inFrame{sun.x - int(fx), sun.y - int(IMAGE_FRAME_Y), sun.w, sun.h};
    if (inFrame.x < 0 || inFrame.y < 0 || inFrame.x + inFrame.w > IMAGE_MENU_FRAME->Width() ||
        inFrame.y + inFrame.h > IMAGE_MENU_FRAME->Height())
        return false;
    return plat::OpaqueIn(*IMAGE_MENU_FRAME, inFrame);
}

// The strips of the landscape and the frame that the moving parts can reach
// (the animals' rows across the screen, the sun's circle while the frame
// leaves it in sight), cut once the menu stands.
void TMainMenu::CutReach() {
    plat::IRect reach{};
    bool any = false;
    auto add = [&](const plat::IRect& r) {
        reach = any ? plat::Join(reach, r) : r;
        any = true;
    };
    if (!sunHidden_ && IMAGE_MENU_SUN) add(SunReach());
    for (const auto& [img, y] : Animals())
        if (*img) {
            const plat::IRect r = Around(**img, 0, y);
            add(plat::IRect{0, r.y, plat::kScreenW, r.h});
        }
    // Two pixels to spare: a filtered strip drawn scaled samples no texel of its edge.
    reach = plat::Intersect(plat::IRect{reach.x - 2, reach.y - 2, reach.w + 4, reach.h + 4},
                            plat::IRect{0, 0, plat::kScreenW, plat::kScreenH});
    const float fx = float(plat::kScreenW) / 2 - float(IMAGE_MENU_FRAME ? IMAGE_MENU_FRAME->Width() / 2 : 0);
    const bool same = any && reach.x == cutReach_.x && reach.y == cutReach_.y && reach.w == cutReach_.w &&
                      reach.h == cutReach_.h && backCut_.from == IMAGE_MENU_BACK &&
                      foreCut_.from == IMAGE_MENU_BACK_LAYER1 && frameCut_.from == IMAGE_MENU_FRAME &&
                      cutFrameY_ == IMAGE_FRAME_Y;
    if (same) return;
    cutReach_ = reach;
    cutFrameY_ = IMAGE_FRAME_Y;
    auto cutOf = [&](const plat::ImageRef& img, float ix, float iy) {
        Cut c;
        c.from = img;
        // Only a picture drawn from its corner on whole pixels is cut exactly.
        if (!any || !img || ix != std::floor(ix) || iy != std::floor(iy) || img->handleX != 0 || img->handleY != 0)
            return c;
        const plat::IRect r{reach.x - int(ix), reach.y - int(iy), reach.w, reach.h};
        c.image = plat::CutImage(img, r);
        c.x = ix + float(std::max(r.x, 0));
        c.y = iy + float(std::max(r.y, 0));
        return c;
    };
    backCut_ = cutOf(IMAGE_MENU_BACK, 0, 0);
    foreCut_ = cutOf(IMAGE_MENU_BACK_LAYER1, 0, 0);
    frameCut_ = cutOf(IMAGE_MENU_FRAME, fx, IMAGE_FRAME_Y);
}

// The landscape back to front; moving false leaves out the sun and the animals.
void TMainMenu::DrawLandscape(bool moving, bool cut) {
    auto& g = plat::Gfx();
    const float sw = float(plat::kScreenW);
    // A strip stands for its picture while it was cut from the picture in use.
    auto draw = [&](const plat::ImageRef& img, const Cut& c, float x, float y) {
        if (!img) return;
        if (cut && c.image && c.from == img)
            g.DrawImage(c.image.get(), c.x, c.y);
        else
            g.DrawImage(img.get(), x, y);
    };
    draw(IMAGE_MENU_BACK, backCut_, 0, 0);

    if (moving && IMAGE_MENU_SUN) {
        g.SetRotation(sunAngle_);
        g.SetScale(kSunScale, kSunScale);
        g.DrawImage(IMAGE_MENU_SUN.get(), kSunX, kSunY);
        g.SetScale(1, 1);
        g.SetRotation(0);
    }

    if (moving) {
        const auto animals = Animals();
        for (size_t i = 0; i < animals.size(); ++i)
            if (*animals[i].first) g.DrawImage(animals[i].first->get(), AnimalX[i], animals[i].second);
    }
    draw(IMAGE_MENU_BACK_LAYER1, foreCut_, 0, 0);

    if (IMAGE_MENU_FRAME)
        draw(IMAGE_MENU_FRAME, frameCut_, sw / 2 - float(IMAGE_MENU_FRAME->Width() / 2), IMAGE_FRAME_Y);

    if (IMAGE_MENU_LOGO) {
        const float lx = sw / 2 - float(IMAGE_MENU_LOGO->Width() / 2);
        g.SetAlpha(0.4f);
        g.SetColor(60, 60, 60);
        g.DrawImage(IMAGE_MENU_LOGO.get(), lx, IMAGE_LOGO_Y + 2);
        g.SetAlpha(1);
        ApplyColor(ColorWhite);
        g.DrawImage(IMAGE_MENU_LOGO.get(), lx, IMAGE_LOGO_Y);
    }

    if (CurrentUser) {
        if (FONT_HELP) g.SetImageFont(FONT_HELP);
        g.SetColor(70, 40, 20);  // ink on the frame's sand panel
        DrawTextBlock(255, IMAGE_FRAME_Y + 310, GetString(20) + u" " + CurrentUser->name, kPlayerLineWidth, 1, 1);
        DrawTextBlock(300, IMAGE_FRAME_Y + 330, GetString(21), 200, 1, 1);
    }
}

// Over the still picture: the whole landscape again, but only inside the
// rectangles the sun and the animals can touch this frame, so every pixel
// comes out as if everything had been drawn.
void TMainMenu::DrawMoving(const plat::DrawState& base) {
    std::vector<plat::IRect> rects;
    if (!sunHidden_ && IMAGE_MENU_SUN) rects.push_back(SunReach());
    const auto animals = Animals();
    for (size_t i = 0; i < animals.size(); ++i)
        if (*animals[i].first) rects.push_back(Around(**animals[i].first, AnimalX[i], animals[i].second));
    plat::JoinOverlapping(rects);
    auto& g = plat::Gfx();
    for (const plat::IRect& moving : rects) {
        const plat::IRect r = plat::Intersect(moving, base.viewport);
        if (r.w <= 0 || r.h <= 0) continue;
        g.SetState(base);
        g.SetViewport(r.x, r.y, r.w, r.h);
        DrawLandscape(true, true);
    }
    g.SetState(base);
}

int TMainMenu::Draw() {
    auto& g = plat::Gfx();
    {
        TGraphicsStateGuard keep;
        g.SetBlend(plat::BLEND_ALPHA);
        const plat::DrawState base = g.State();
        sunAngle_ = float((plat::Millisecs() / 50) % 360);
        const uint64_t key = StillKey();
        if (StillLayers.Holds(key)) {
            g.DrawLayers(StillLayers);
            DrawMoving(base);
        } else if (key != lastStillKey_) {
            // Still flying in: drawn whole, nothing kept until it holds still.
            lastStillKey_ = key;
            DrawLandscape(true);
        } else {
            DrawLandscape(false);
            sunHidden_ = SunHidden();
            g.CaptureLayers(StillLayers, key);
            CutReach();
            // The menu stands: the pictures of its windows and of the map, not
            // drawn yet, need not stay decoded until they are.
            if (ResManager) ResManager->ReleasePictures("Menu", false);
            DrawMoving(base);
        }
    }

    // Here rather than in Update: the menu is still drawn, though frozen,
    // while one of its windows is open over it.
    UpdateMenuMusicFocus();
    return 0;
}

int TMainMenu::NavCommand(int cmd) {
    if (cmd != NAV_BACK) return 0;
    DePress(Button_QUIT_ID);
    return 1;
}

int TMainMenu::DePress(int id_) {
    switch (id_) {
        case Button_MODE1_ID:
            StartHiding();  // the map is shown when the animation ends
            break;
        case Button_OPTIONS_ID: ShowOptions(); break;
        case Button_HELP_ID: ShowHelp(); break;
        case Button_SCORES_ID: ShowPrizesWindow(); break;
        case Button_QUIT_ID:
            if (auto box = ShowMessageBox(this, GetString(62), 2, GetString(60), GetString(61)))
                BuildStatics(box.get(), "window_exit");
            break;
        case TMessageBox::Button_1_ID: Terminate(); break;
        case USER_LINK_ID: ShowUserOptions(); break;
        case FREE_PLAY_LINK_ID: ShowSongList(); break;
        case Button_LOGO_ID:
            if (plat::FileExists(kWebsiteFile)) plat::OpenDocument(kWebsiteFile);
            break;
        default: break;
    }
    return 0;
}

int TMainMenu::EventMouseOver(int id_) {
    int entry = 0;
    switch (id_) {
        case Button_MODE1_ID: entry = 5; break;
        case Button_OPTIONS_ID: entry = 1; break;
        case Button_SCORES_ID: entry = 2; break;
        case Button_HELP_ID: entry = 3; break;
        case Button_QUIT_ID: entry = 4; break;
        default: return 0;
    }
    if (HelpText) HelpText->SetText(GetString(entry));
    return 0;
}

int TMainMenu::EventMouseLeave(int) {
    if (HelpText) HelpText->SetText(u"");
    return 0;
}

int TMainMenu::InputFinished(int, const std::u16string& text) {
    if (text.empty()) {
        // A profile is needed to play: ask again.
        ShowInputBox(this);
        return 0;
    }
    CurrentUser = TUserOptions::CreateUser(text);
    TUserOptions::SaveUserList();
    return 0;
}
