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

// What the keyboard and the controllers ask of the windows: the manager turns
// keys (arrows, Tab, Return, Space, Esc) and a controller's d-pad, stick and
// buttons into these and hands them to the focused widget, then to the windows
// from the top, before it moves the focus itself.
enum TNavCommand { NAV_UP, NAV_DOWN, NAV_LEFT, NAV_RIGHT, NAV_NEXT, NAV_PREV, NAV_ACTIVATE, NAV_BACK, NAV_COUNT };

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
    // The keyboard's focus is here and shown (it was moved by a key or a
    // controller): the widget looks as under the pointer.
    int HasFocus = 0;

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

    // Keyboard and controllers. Focusable: the focus can stop here (asked only
    // of visible, enabled widgets). Activate: Return, Space or a controller's
    // A on the focused widget; 1 when it did something. NavCommand: a command
    // for the focused widget or a window (1 when taken, so the manager does
    // nothing more with it). DefaultFocus: where the focus starts when the
    // window comes on top (null: its first focusable control). TakesTyping:
    // the window reads typed text, so Space is a letter, not a press.
    // FocusChanged: the focus came (1) or went (0).
    virtual bool Focusable() const { return false; }
    virtual int Activate() { return 0; }
    virtual int NavCommand(int cmd) {
        (void)cmd;
        return 0;
    }
    virtual TWidget* DefaultFocus() { return nullptr; }
    virtual bool TakesTyping() const { return false; }
    // While true for the window on top, every key is its own (it is waiting
    // for a key to bind): the focus neither moves nor presses anything.
    virtual bool TakesAllKeys() const { return false; }
    virtual void FocusChanged(int focused) { (void)focused; }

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

    // The keyboard focus: the control Return acts on. It moves with the arrows,
    // Tab and a controller, and to the control under the pointer; it is drawn
    // (a ring, the control lit) from the first key that moves or uses it until
    // the mouse moves again.
    TWidget* Focus() const { return focus_.lock().get(); }
    bool FocusShown() const { return focusShown_; }
    // Puts the focus on `w` (null: none); `shown` draws it.
    void SetFocus(const TWidgetRef& w, bool shown);
    // The controls the focus can reach now: visible, enabled, focusable and
    // above the top modal window, in list order.
    std::vector<TWidgetRef> FocusTargets() const;
    // Moves the focus from where it is to the nearest target in a direction
    // (NAV_UP..NAV_RIGHT) or the next/previous in list order (NAV_NEXT/PREV).
    // False when there is none that way.
    bool MoveFocus(int cmd);
    // One command as the keys would give it (tests and windows use it).
    void Navigate(int cmd);

    // Runs after every update pass, once no pass walks the list: the place
    // to open and close windows in answer to what happened during the pass.
    std::function<void()> AfterUpdate;

private:
    // Passes over WidgetsList in progress; their cursors move when the list
    // changes under them so a pass neither skips nor repeats a widget.
    std::vector<size_t*> cursors_;
    std::weak_ptr<TWidget> focus_;
    bool focusShown_ = false;
    // The focus was put where it is by the player (a key, the pointer), not
    // by the window opening: it stays there.
    bool focusChosen_ = false;
    const TWidget* focusScope_ = nullptr;  // the top modal widget the focus was placed under
    bool scopeKnown_ = false;
    // This frame's keys and controller buttons as commands; done before the
    // widgets update so what the focus acted on is not acted on again.
    void ReadNavKeys();
    bool RunCommand(int cmd);
    bool IsDefaultFocus(TWidget* w) const;
    void CheckFocus();
    void DrawFocus();
    struct PassGuard;
    TGraphicsState passState_{};
    bool drawing_ = false;
    float PointerX() const;
    float PointerY() const;
};

extern std::shared_ptr<TWidgetmanager> WidgetManager;
