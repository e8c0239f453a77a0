#include "gui/widget.h"

#include <algorithm>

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
    if (dx != 0 || dy != 0) MouseMove();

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
