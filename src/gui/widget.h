// The widget tree and the widget manager. Every on-screen element is a TWidget;
// the manager keeps the registered ones in one flat list that is at once the
// drawing order, the update order and the set of pointer targets, turns the
// polled mouse into hover/press/release events and keeps the modal widget.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/globals.h"
#include "base/values.h"

class TEmitter;  // particle emitters (effects layer)
class TWidget;
using TWidgetRef = std::shared_ptr<TWidget>;

class TWidget : public std::enable_shared_from_this<TWidget> {
public:
    float _x = 0, _y = 0;
    int _width = 0, _height = 0;
    float _originx = 0, _originy = 0;
    int IsOver = 0;
    int Modal = 0;
    int MouseSensetive = 1;
    int Enable = 1;
    int Visible = 1;
    int Clip = 1;
    // Particle emitters owned by the widget; the base class never runs them.
    std::vector<std::shared_ptr<TEmitter>> Emitters;
    std::vector<TWidgetRef> Widgets;  // children
    TWidget* Parent = nullptr;        // back-reference, not owning
    int x = 0, y = 0;                 // position relative to the parent
    int OnShowFirst = 0;
    // Drawn this frame into a window's layer cache (or shown by it): the
    // manager leaves it out.
    int InLayerCache = 0;

    TWidget() = default;
    virtual ~TWidget() = default;
    TWidget(const TWidget&) = delete;
    TWidget& operator=(const TWidget&) = delete;

    virtual int Update(float f);
    virtual int Draw();
    virtual int Resize(int x, int y, int width, int height);
    virtual int SetPosition(int x, int y);
    virtual int DePress(int id);
    virtual int EventMouseLeave(int id);
    virtual int EventMouseEnter(int id);
    virtual int EventMouseOver(int id);
    virtual int CheckBoxChecked(int id, int state);
    virtual int ScrollBarChanged(int id, float value);
    virtual int InputFinished(int id, const std::u16string& text);
    virtual int MouseMove(int dx, int dy);
    virtual int MouseLeave();
    virtual int MouseEnter();
    virtual int AddedToManager();
    virtual int RemovedFromManager();
    virtual int MouseUp(int button);
    virtual int MouseDown_(int button);
    virtual int SetEnable(int flag);
    virtual int SetVisible(int flag);
    virtual int SetHided(int flag);
    virtual int OnShow();
    // True when this frame the widget draws a picture of everything before
    // it in the list (a layer cache): the manager then starts drawing from it.
    virtual bool CoversWidgetsBelow() { return false; }
    // Screen rectangles where the widget's picture changes with the clock
    // alone, with no Update (turning or pulsing lights): a layer cache that
    // holds the widget draws them again every frame. False when it may
    // change anywhere: nothing of it can be kept.
    virtual bool AddMovingRects(std::vector<plat::IRect>& out) const {
        (void)out;
        return true;
    }

    // Appends a child (keeps it alive and sets its parent).
    void AddChild(const TWidgetRef& child);
    void RemoveChild(const TWidget* child);
};

class TWidgetmanager {
public:
    std::vector<TWidgetRef> WidgetsList;  // drawing order
    float OldMouseX = 0, OldMouseY = 0;
    int OldMouseButton = 0;
    TWidgetRef CurrentWidget;
    TWidgetRef LastDownWidget;
    TWidgetRef TopModalWidget;

    virtual ~TWidgetmanager() = default;
    TWidgetRef WidgetAt(int x, int y);
    int MouseMove();
    int MouseDown_(int button);
    int MouseUp(int button);
    int UpdateListener();
    int Update(float f);
    int Draw();
    // One widget as the manager draws it: from the state the drawing pass
    // started with, in its own origin and viewport when it clips.
    void DrawWidget(TWidget& w);
    int AddWidget(const TWidgetRef& w);
    int AddWidgetBefore(const TWidgetRef& w, const TWidgetRef& before);
    int RemoveWidget(const TWidgetRef& w);

    bool Contains(const TWidget* w) const;

    // Runs after every update pass, once no pass walks the list: the place
    // to open and close windows in answer to what happened during the pass.
    std::function<void()> AfterUpdate;

private:
    // Passes over WidgetsList in progress; their cursors move when the list
    // changes under them so a pass neither skips nor repeats a widget.
    std::vector<size_t*> cursors_;
    struct PassGuard;
    TGraphicsState passState_{};
    bool drawing_ = false;
    float PointerX() const;
    float PointerY() const;
};

extern std::shared_ptr<TWidgetmanager> WidgetManager;
