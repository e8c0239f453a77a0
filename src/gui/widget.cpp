#include "gui/widget.h"

#include <algorithm>
#include <cmath>

#include "platform/input.h"

std::shared_ptr<TWidgetmanager> WidgetManager = std::make_shared<TWidgetmanager>();

// ---------------------------------------------------------------- TWidget

int TWidget::Update(float) { return 0; }
int TWidget::Draw() { return 0; }

int TWidget::Resize(int x_, int y_, int width, int height) {
    _x = float(x_);
    _y = float(y_);
    _width = width;
    _height = height;
    return 0;
}

// Goes through the virtual Resize so a dialog that places its children on
// Resize also does so when it is merely moved.
int TWidget::SetPosition(int x_, int y_) { return Resize(x_, y_, _width, _height); }

int TWidget::DePress(int) { return 0; }
int TWidget::EventMouseLeave(int) { return 0; }
int TWidget::EventMouseEnter(int) { return 0; }
int TWidget::EventMouseOver(int) { return 0; }
int TWidget::CheckBoxChecked(int, int) { return 0; }
int TWidget::ScrollBarChanged(int, float) { return 0; }
int TWidget::InputFinished(int, const std::u16string&) { return 0; }
int TWidget::MouseMove(int, int) { return 0; }
int TWidget::MouseLeave() { return 0; }
int TWidget::MouseEnter() { return 0; }
int TWidget::AddedToManager() { return 0; }

int TWidget::RemovedFromManager() {
    // A child's own RemovedFromManager may change our list; walk a copy.
    std::vector<TWidgetRef> children = Widgets;
    for (auto& c : children) WidgetManager->RemoveWidget(c);
    return 0;
}

int TWidget::MouseUp(int) { return 0; }
int TWidget::MouseDown_(int) { return 0; }

int TWidget::SetEnable(int flag) {
    Enable = flag;
    return 0;
}

int TWidget::SetVisible(int flag) {
    Visible = flag;
    return 0;
}

int TWidget::SetHided(int h) {
    if (h == 0 && Visible == 0) OnShow();
    std::vector<TWidgetRef> children = Widgets;
    for (auto& c : children) c->SetHided(h);
    SetEnable(h ? 0 : 1);
    SetVisible(h ? 0 : 1);
    return 0;
}

int TWidget::OnShow() { return 0; }

void TWidget::AddChild(const TWidgetRef& child) {
    if (!child) return;
    child->Parent = this;
    Widgets.push_back(child);
}

void TWidget::RemoveChild(const TWidget* child) {
    auto it = std::find_if(Widgets.begin(), Widgets.end(), [&](const TWidgetRef& w) { return w.get() == child; });
    if (it == Widgets.end()) return;
    (*it)->Parent = nullptr;
    Widgets.erase(it);
}

// ---------------------------------------------------------------- TWidgetmanager

// Registers a pass cursor for the duration of one walk over WidgetsList.
struct TWidgetmanager::PassGuard {
    TWidgetmanager& m;
    size_t* cursor;
    PassGuard(TWidgetmanager& mgr, size_t* c) : m(mgr), cursor(c) { m.cursors_.push_back(c); }
    ~PassGuard() {
        auto it = std::find(m.cursors_.begin(), m.cursors_.end(), cursor);
        if (it != m.cursors_.end()) m.cursors_.erase(it);
    }
};

float TWidgetmanager::PointerX() const { return plat::GetInput().MouseX(); }
float TWidgetmanager::PointerY() const { return plat::GetInput().MouseY(); }

bool TWidgetmanager::Contains(const TWidget* w) const {
    return std::any_of(WidgetsList.begin(), WidgetsList.end(), [&](const TWidgetRef& r) { return r.get() == w; });
}

TWidgetRef TWidgetmanager::WidgetAt(int px, int py) {
    bool inScope = !TopModalWidget;
    TWidgetRef best;
    float bestArea = 4000000.0f;
    const float fx = float(px), fy = float(py);
    for (auto& w : WidgetsList) {
        if (w == TopModalWidget) inScope = true;
        if (!inScope) continue;
        if (!(w->_x < fx && fx < w->_x + float(w->_width) && w->_y < fy && fy < w->_y + float(w->_height))) continue;
        if (!w->MouseSensetive || !w->Enable) continue;
        float area = float(w->_width) * float(w->_height);
        if (area < bestArea) {
            best = w;
            bestArea = area;
        }
    }
    return best;
}

int TWidgetmanager::MouseMove() {
    TWidgetRef w = WidgetAt(int(PointerX()), int(PointerY()));
    if (w) {
        if (w != CurrentWidget) {
            if (CurrentWidget) {
                CurrentWidget->IsOver = 0;
                CurrentWidget->MouseLeave();
            }
            w->IsOver = 1;
            w->MouseEnter();
        }
        CurrentWidget = w;
        // The pointer and the keyboard agree: what the pointer is over has the focus.
        if (w->Focusable() && Focus() != w.get()) SetFocus(w, false);
    } else {
        if (CurrentWidget) {
            TWidgetRef old = CurrentWidget;
            old->IsOver = 0;
            old->MouseLeave();
        }
        CurrentWidget.reset();
    }
    return 0;
}

int TWidgetmanager::MouseDown_(int button) {
    TWidgetRef w = WidgetAt(int(PointerX()), int(PointerY()));
    if (w && (!LastDownWidget || LastDownWidget == w)) {
        w->MouseDown_(button);
        LastDownWidget = w;
    }
    OldMouseButton = button;
    return 0;
}

int TWidgetmanager::MouseUp(int button) {
    if (LastDownWidget) {
        // Keep it alive through its own handler, which may remove it.
        TWidgetRef w = LastDownWidget;
        w->MouseUp(button);
        LastDownWidget.reset();
    }
    OldMouseButton = 0;
    return 0;
}

int TWidgetmanager::UpdateListener() {
    const float px = PointerX(), py = PointerY();
    TWidgetRef w = WidgetAt(int(px), int(py));
    if (w && w->IsOver == 0) {
        w->IsOver = 1;
        w->MouseEnter();
    }
    const int dx = int(px - OldMouseX), dy = int(py - OldMouseY);
    if (dx != 0 || dy != 0) {
        // The mouse is in use again: the focus is no longer drawn.
        if (focusShown_) SetFocus(focus_.lock(), false);
        MouseMove();
    }

    size_t i = 0;
    PassGuard guard(*this, &i);
    for (; i < WidgetsList.size(); ++i) {
        TWidgetRef cur = WidgetsList[i];
        if (cur->Enable) cur->MouseMove(dx, dy);
    }

    const auto& in = plat::GetInput();
    int button = 0;
    for (int b = 1; b <= 3; ++b)
        if (in.MouseDown(b)) button = b;
    if (button > 0) MouseDown_(button);
    if (OldMouseButton != button && OldMouseButton > 0) MouseUp(OldMouseButton);
    OldMouseX = px;
    OldMouseY = py;
    return 0;
}

int TWidgetmanager::Update(float f) {
    UpdateListener();
    ReadNavKeys();
    {
        bool inScope = !TopModalWidget;
        size_t i = 0;
        PassGuard guard(*this, &i);
        for (; i < WidgetsList.size(); ++i) {
            TWidgetRef w = WidgetsList[i];
            if (w == TopModalWidget) inScope = true;
            if (!inScope || !w->Enable) continue;
            w->Update(f);
            if (w->OnShowFirst == 0 && w->Visible == 1) {
                w->OnShowFirst = 1;
                w->OnShow();
            }
        }
    }
    if (AfterUpdate) {
        // Moved out while it runs, so it may replace itself.
        std::function<void()> after = std::move(AfterUpdate);
        after();
        if (!AfterUpdate) AfterUpdate = std::move(after);
    }
    return 0;
}

void TWidgetmanager::DrawWidget(TWidget& w) {
    auto& g = plat::Gfx();
    TGraphicsStateGuard keep;
    if (drawing_) g.SetState(passState_);  // also when a window draws a widget in its own place
    if (w.Clip) {
        g.SetOrigin(w._x + w._originx + ScreenShakeOffset.x, w._y + w._originy + ScreenShakeOffset.y);
        g.SetViewport(int(w._x), int(w._y), w._width, w._height);
    }
    w.Draw();
}

int TWidgetmanager::Draw() {
    // What a layer cache shows is not drawn again under it.
    size_t first = WidgetsList.size();
    while (first > 0 && !(WidgetsList[first - 1]->Visible && WidgetsList[first - 1]->CoversWidgetsBelow())) --first;
    size_t i = first > 0 ? first - 1 : 0;
    PassGuard guard(*this, &i);
    passState_ = plat::Gfx().State();
    drawing_ = true;
    for (; i < WidgetsList.size(); ++i) {
        TWidgetRef w = WidgetsList[i];
        if (!w->Visible || w->InLayerCache) continue;
        DrawWidget(*w);
    }
    drawing_ = false;
    DrawFocus();
    return 0;
}

int TWidgetmanager::AddWidget(const TWidgetRef& w) {
    if (!w) return 0;
    WidgetsList.push_back(w);
    if (w->Modal) TopModalWidget = w;
    w->AddedToManager();
    return 0;
}

int TWidgetmanager::AddWidgetBefore(const TWidgetRef& w, const TWidgetRef& before) {
    if (!w) return 0;
    auto it = std::find(WidgetsList.begin(), WidgetsList.end(), before);
    if (it == WidgetsList.end()) return 0;
    const size_t at = size_t(it - WidgetsList.begin());
    WidgetsList.insert(it, w);
    // A pass standing at or after the insertion point keeps its place.
    for (size_t* c : cursors_)
        if (*c >= at) ++*c;
    w->AddedToManager();
    return 0;
}

int TWidgetmanager::RemoveWidget(const TWidgetRef& w) {
    if (!w) return 0;
    auto it = std::find(WidgetsList.begin(), WidgetsList.end(), w);
    if (it != WidgetsList.end()) {
        const size_t at = size_t(it - WidgetsList.begin());
        WidgetsList.erase(it);
        // A pass past the removed entry steps back so it does not skip the next one;
        // a pass standing on it moves on to what followed it.
        for (size_t* c : cursors_)
            if (*c != size_t(-1) && *c >= at) --*c;
    }
    if (w == TopModalWidget) {
        TopModalWidget.reset();
        for (auto rit = WidgetsList.rbegin(); rit != WidgetsList.rend(); ++rit)
            if ((*rit)->Modal) {
                TopModalWidget = *rit;
                break;
            }
    }
    w->RemovedFromManager();
    return 0;
}

// ---------------------------------------------------------------- keyboard focus

namespace {

struct NavKey {
    int key;
    int cmd;
};

// Every key and controller button the menus answer. A guitar walks them with
// its strum bar, takes with its green fret and goes back with its red one.
constexpr NavKey kNavKeys[] = {
    {plat::KEY_UP, NAV_UP},
    {plat::KEY_PAD_UP, NAV_UP},
    {plat::KEY_STICK_UP, NAV_UP},
    {plat::KEY_STRUM_UP, NAV_UP},
    {plat::KEY_DOWN, NAV_DOWN},
    {plat::KEY_PAD_DOWN, NAV_DOWN},
    {plat::KEY_STICK_DOWN, NAV_DOWN},
    {plat::KEY_STRUM_DOWN, NAV_DOWN},
    {plat::KEY_LEFT, NAV_LEFT},
    {plat::KEY_PAD_LEFT, NAV_LEFT},
    {plat::KEY_STICK_LEFT, NAV_LEFT},
    {plat::KEY_RIGHT, NAV_RIGHT},
    {plat::KEY_PAD_RIGHT, NAV_RIGHT},
    {plat::KEY_STICK_RIGHT, NAV_RIGHT},
    {plat::KEY_TAB, NAV_NEXT},
    {plat::KEY_PAD_RB, NAV_NEXT},
    {plat::KEY_PAD_LB, NAV_PREV},
    {plat::KEY_RETURN, NAV_ACTIVATE},
    {plat::KEY_ENTER_PAD, NAV_ACTIVATE},
    {plat::KEY_SPACE, NAV_ACTIVATE},
    {plat::KEY_PAD_A, NAV_ACTIVATE},
    {plat::KEY_PAD_START, NAV_ACTIVATE},
    {plat::KEY_FRET1, NAV_ACTIVATE},
    {plat::KEY_GUITAR_START, NAV_ACTIVATE},
    {plat::KEY_ESCAPE, NAV_BACK},
    {plat::KEY_PAD_B, NAV_BACK},
    {plat::KEY_PAD_BACK, NAV_BACK},
    {plat::KEY_FRET2, NAV_BACK},
    {plat::KEY_GUITAR_BACK, NAV_BACK},
};

struct Box {
    float x0, y0, x1, y1;
    float cx() const { return (x0 + x1) / 2; }
    float cy() const { return (y0 + y1) / 2; }
};

Box BoxOf(const TWidget& w) { return {w._x, w._y, w._x + float(w._width), w._y + float(w._height)}; }

// How far apart two ranges are (0 when they overlap).
float Gap(float a0, float a1, float b0, float b1) { return std::max({0.0f, b0 - a1, a0 - b1}); }

// A control the player can see: it and every window it sits in shown and
// enabled, and some of it on the screen (the main menu's links are moved off
// the screen while a level plays, not hidden).
bool Reachable(const TWidget& w) {
    for (const TWidget* p = &w; p; p = p->Parent)
        if (!p->Visible || !p->Enable) return false;
    return w._x < float(plat::kScreenW) && w._y < float(plat::kScreenH) && w._x + float(w._width) > 0 &&
           w._y + float(w._height) > 0;
}

}  // namespace

std::vector<TWidgetRef> TWidgetmanager::FocusTargets() const {
    std::vector<TWidgetRef> out;
    bool inScope = !TopModalWidget;
    for (const TWidgetRef& w : WidgetsList) {
        if (w == TopModalWidget) inScope = true;
        if (inScope && w->Focusable() && Reachable(*w)) out.push_back(w);
    }
    return out;
}

void TWidgetmanager::SetFocus(const TWidgetRef& w, bool shown) {
    TWidgetRef old = focus_.lock();
    const bool wasShown = focusShown_, nowShown = shown && w;
    // A control hears of the focus (and tells what the pointer over it would)
    // only while the focus is shown: where a window starts it is no news.
    if (old && (old != w || (wasShown && !nowShown))) {
        old->HasFocus = 0;
        if (wasShown) old->FocusChanged(0);
    }
    focus_ = w;
    focusShown_ = nowShown;
    focusChosen_ = true;
    if (w) {
        w->HasFocus = nowShown ? 1 : 0;
        if (nowShown && (old != w || !wasShown)) w->FocusChanged(1);
    }
}

void TWidgetmanager::CheckFocus() {
    const std::vector<TWidgetRef> targets = FocusTargets();
    TWidgetRef f = focus_.lock();
    const bool valid = f && std::find(targets.begin(), targets.end(), f) != targets.end();
    // Until a key shows it, the focus waits on the window's own first choice,
    // which may slide onto the screen after the window opened.
    if (scopeKnown_ && focusScope_ == TopModalWidget.get() && valid &&
        (focusShown_ || focusChosen_ || IsDefaultFocus(f.get())))
        return;
    scopeKnown_ = true;
    focusScope_ = TopModalWidget.get();
    // The window on top says where its focus starts; else its first control.
    TWidgetRef start;
    auto ask = [&](const TWidgetRef& window) {
        if (TWidget* d = window->DefaultFocus())
            for (const TWidgetRef& t : targets)
                if (t.get() == d) start = t;
    };
    if (TopModalWidget)
        ask(TopModalWidget);
    else
        for (auto it = WidgetsList.rbegin(); it != WidgetsList.rend() && !start; ++it)
            if ((*it)->Visible && (*it)->Enable) ask(*it);
    if (!start && !targets.empty()) start = targets.front();
    SetFocus(start, focusShown_);
    focusChosen_ = false;
}

bool TWidgetmanager::MoveFocus(int cmd) {
    const std::vector<TWidgetRef> targets = FocusTargets();
    if (targets.empty()) return false;
    TWidgetRef f = focus_.lock();
    auto at = std::find(targets.begin(), targets.end(), f);
    if (at == targets.end()) {
        SetFocus(targets.front(), true);
        return true;
    }
    if (cmd == NAV_NEXT || cmd == NAV_PREV) {
        const size_t n = targets.size(), i = size_t(at - targets.begin());
        SetFocus(targets[cmd == NAV_NEXT ? (i + 1) % n : (i + n - 1) % n], true);
        return true;
    }
    // The nearest control that way: distance along the direction, plus three
    // times how far it stands off to the side (nothing when they overlap).
    const Box from = BoxOf(*f);
    TWidgetRef best;
    float bestScore = 1e30f;
    for (const TWidgetRef& t : targets) {
        if (t == f) continue;
        const Box b = BoxOf(*t);
        float along = 0, side = 0;
        switch (cmd) {
            case NAV_UP:
                along = from.cy() - b.cy();
                side = Gap(from.x0, from.x1, b.x0, b.x1);
                break;
            case NAV_DOWN:
                along = b.cy() - from.cy();
                side = Gap(from.x0, from.x1, b.x0, b.x1);
                break;
            case NAV_LEFT:
                along = from.cx() - b.cx();
                side = Gap(from.y0, from.y1, b.y0, b.y1);
                break;
            case NAV_RIGHT:
                along = b.cx() - from.cx();
                side = Gap(from.y0, from.y1, b.y0, b.y1);
                break;
            default: return false;
        }
        if (along <= 2) continue;
        const float score = along + 3 * side;
        if (score < bestScore) {
            bestScore = score;
            best = t;
        }
    }
    if (!best) return false;
    SetFocus(best, true);
    return true;
}

bool TWidgetmanager::RunCommand(int cmd) {
    TWidgetRef f = focus_.lock();
    if (f && f->NavCommand(cmd)) return true;
    if (TopModalWidget) {
        TWidgetRef top = TopModalWidget;
        if (top != f && top->NavCommand(cmd)) return true;
    } else {
        // From the top of the list down: the window in front answers first.
        std::vector<TWidgetRef> all = WidgetsList;
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (*it != f && (*it)->Visible && (*it)->Enable && Contains(it->get()) && (*it)->NavCommand(cmd))
                return true;
    }
    switch (cmd) {
        case NAV_ACTIVATE:
            // Until the player moves the focus, Return belongs to the window
            // (OK in most of them); only a window that names its first focus
            // has it pressed.
            if (!f || (!focusShown_ && !IsDefaultFocus(f.get()))) return false;
            return f->Activate() != 0;
        case NAV_BACK: return false;
        default: {
            if (FocusTargets().empty()) return false;
            // Showing the focus is the first press's work; it does not move yet.
            if (f && !focusShown_) {
                SetFocus(f, true);
                return true;
            }
            MoveFocus(cmd);
            return true;  // nothing that way: the focus stays, the key is used
        }
    }
}

bool TWidgetmanager::IsDefaultFocus(TWidget* w) const {
    if (TopModalWidget) return TopModalWidget->DefaultFocus() == w;
    for (auto it = WidgetsList.rbegin(); it != WidgetsList.rend(); ++it)
        if ((*it)->Visible && (*it)->Enable && (*it)->DefaultFocus() == w) return true;
    return false;
}

void TWidgetmanager::Navigate(int cmd) {
    CheckFocus();
    RunCommand(cmd);
}

void TWidgetmanager::ReadNavKeys() {
    auto& in = plat::GetInput();
    // Most frames press none of these keys: then only a focus that went away
    // (hidden, removed, another window on top) is looked at again.
    bool anyHit = false;
    for (const NavKey& nk : kNavKeys) anyHit = anyHit || in.KeyHit(nk.key) > 0;
    if (!anyHit) {
        TWidgetRef f = focus_.lock();
        const bool stale = !scopeKnown_ || focusScope_ != TopModalWidget.get() ||
                           (f && (!Reachable(*f) || !Contains(f.get()))) ||
                           (f && !focusShown_ && !focusChosen_ && !IsDefaultFocus(f.get()));
        if (stale) CheckFocus();
        return;
    }
    CheckFocus();
    // The window on top (or, with none modal, any window shown) may keep keys to itself.
    bool typing = false, allKeys = false;
    if (TopModalWidget) {
        typing = TopModalWidget->TakesTyping();
        allKeys = TopModalWidget->TakesAllKeys();
    } else {
        for (const TWidgetRef& w : WidgetsList)
            if (w->Visible && w->Enable) {
                typing = typing || w->TakesTyping();
                allKeys = allKeys || w->TakesAllKeys();
            }
    }
    if (allKeys) return;
    const bool menu = !FocusTargets().empty();
    for (const NavKey& nk : kNavKeys) {
        const int hits = in.KeyHit(nk.key);
        if (hits <= 0) continue;
        if (nk.key == plat::KEY_SPACE && typing) continue;
        int cmd = nk.cmd;
        if (nk.key == plat::KEY_TAB && in.KeyDown(plat::KEY_SHIFT)) cmd = NAV_PREV;
        bool taken = false;
        for (int h = 0; h < hits; ++h) taken = RunCommand(cmd) || taken;
        if (menu && cmd != NAV_ACTIVATE && cmd != NAV_BACK && !focusShown_ && Focus()) SetFocus(focus_.lock(), true);
        if (taken) {
            in.TakeKeyHit(nk.key);
        } else if (menu && plat::IsControllerKey(nk.key) && (cmd == NAV_ACTIVATE || cmd == NAV_BACK)) {
            // A window that reads Return or Esc itself hears the controller as those keys.
            const int key = cmd == NAV_ACTIVATE ? plat::KEY_RETURN : plat::KEY_ESCAPE;
            in.FeedKey(key, true);
            in.FeedKey(key, false);
        }
        CheckFocus();
    }
}

void TWidgetmanager::DrawFocus() {
    TWidgetRef f = focus_.lock();
    if (!focusShown_ || !f || !f->Visible || !Contains(f.get())) return;
    auto& g = plat::Gfx();
    TGraphicsStateGuard keep;
    g.SetOrigin(0, 0);
    g.SetViewport(0, 0, plat::kScreenW, plat::kScreenH);
    g.SetBlend(plat::BLEND_ALPHA);
    g.SetScale(1, 1);
    g.SetRotation(0);
    const float x = std::floor(f->_x) - 4, y = std::floor(f->_y) - 4;
    const float w = float(f->_width) + 8, h = float(f->_height) + 8;
    // A dark rim outside a gold ring: it reads on sand and on night sky alike.
    auto ring = [&](float ix, float iy, float iw, float ih, float t) {
        g.DrawRect(ix, iy, iw, t);
        g.DrawRect(ix, iy + ih - t, iw, t);
        g.DrawRect(ix, iy + t, t, ih - 2 * t);
        g.DrawRect(ix + iw - t, iy + t, t, ih - 2 * t);
    };
    g.SetColor(40, 20, 10);
    g.SetAlpha(0.7f);
    ring(x - 1, y - 1, w + 2, h + 2, 1);
    g.SetColor(255, 214, 102);
    g.SetAlpha(1);
    ring(x, y, w, h, 3);
}
