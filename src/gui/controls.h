// The controls every window is built from: the word-wrapping text drawer, labels,
// pictures, image buttons, the horizontal slider, check boxes, text links and the
// list box. Controls report to their Listener (usually the window that built
// them) through the callbacks every TWidget has.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "base/values.h"
#include "gui/widget.h"
#include "platform/gfx.h"

class TEffect;  // particle effect description (effects layer)
using TEffectRef = std::shared_ptr<TEffect>;

// The listener of a control is a back-reference: a control never keeps its
// window alive, and a callback to a window that is gone goes nowhere.
using TListenerRef = std::weak_ptr<TWidget>;
inline TListenerRef ListenerOf(TWidget* w) { return w ? w->weak_from_this() : TListenerRef(); }

// Lays out `text` in lines no wider than `width` and, when `draw` is set, draws
// it one character at a time in the current font, colour, alpha and scale. A
// two-character backslash-n breaks the line. With `centred` set every line is
// centred on x + width / 2. Returns the height of the block.
int DrawTextBlock(float x, float y, const std::u16string& text, int width, int centred, int draw);
// True when DrawTextBlock lays the text out on a single line `width` wide in
// the current font (its wrapping keeps a margin: a line a few pixels short
// of the width may still break).
bool FitsOnOneLine(const std::u16string& text, int width);

class TLabel : public TWidget {
public:
    std::u16string text;
    std::u16string XMLText;  // the text the layout gave it; windows that rewrite `text` use it as a template
    int TextId = 0;          // its string-table entry (0: none), for a change of language
    float CentreX = -1;      // x of its middle when the layout centres it, else -1
    TColorRef LabelColor = MakeColor(200, 200, 200);
    plat::ImageFontRef Font;
    std::string id;

    TLabel();
    int Draw() override;
};

class TImageWidget : public TWidget {
public:
    plat::ImageRef Image;
    TColorRef Color;
    std::string id;

    TImageWidget();
    int Draw() override;
};

class TButtonWidget : public TWidget {
public:
    int ID = 0;
    plat::ImageRef ButtonImage;
    plat::ImageRef OverImage;
    plat::ImageRef DownImage;
    TListenerRef Listener;
    plat::ImageFontRef Font;
    float OverAlphaSpeed = 0.1f;
    int IsDown = 0;
    int TranslateX = 0, TranslateY = 0;
    std::u16string Label;
    int TextId = 0;        // the string-table entry of Label (0: none), for a change of language
    int LabelJustify = 2;  // 1 left, 2 centred, 3 right
    int LabelYDef = 0;
    float OverAlpha = 0;
    TEffectRef EffectOver;

    int Update(float f) override;
    int Draw() override;
    int MouseUp(int button) override;
    int MouseDown_(int button) override;
    int MouseLeave() override;
    int MouseEnter() override;
    int SetHided(int flag) override;
    bool Focusable() const override { return !Listener.expired(); }
    int Activate() override;
    void FocusChanged(int focused) override;
};
using TButtonWidgetRef = std::shared_ptr<TButtonWidget>;

// A button sized to `image`, not registered with the manager. While pressed under
// the pointer its face shifts by (translateX, translateY).
TButtonWidgetRef CreateButton(int x, int y, const plat::ImageRef& image, const std::u16string& label, int id,
                              TWidget* listener, int translateX, int translateY);

// A horizontal slider. The bar starts Offset_x (half the marker) inside the
// widget so the marker can overhang both ends of the bar.
class TScrollBarH : public TWidget {
public:
    plat::ImageRef Image_Empty, Image_Full, Image_Marker;
    float Value = 0;  // 0..1
    int Height = 0;
    float Offset_x = 0;
    TListenerRef Listener;
    int ID = 0;
    int IsDown = 0;

    int Draw() override;
    int MouseDown_(int button) override;
    int MouseUp(int button) override;
    int MouseMove(int dx, int dy) override;
    int AddedToManager() override;
    int SetPosition(int x, int y) override;
    // Left and right move it by a twentieth.
    bool Focusable() const override { return true; }
    int NavCommand(int cmd) override;
    // Sets the value (clamped to 0..1) and tells the listener.
    void SetValue(float v);
};
using TScrollBarHRef = std::shared_ptr<TScrollBarH>;

TScrollBarHRef CreateScrollBar(const plat::ImageRef& empty, const plat::ImageRef& full, const plat::ImageRef& marker,
                               int height, int id, TWidget* listener);

class TCheckbox : public TWidget {
public:
    plat::ImageRef CheckedImage, UnCheckedImage;
    int Checked = 0;
    TListenerRef Listener;
    int id = 0;

    int Draw() override;
    int SetPosition(int x, int y) override;
    int MouseUp(int button) override;
    bool Focusable() const override { return true; }
    int Activate() override;  // ticks or unticks it
};
using TCheckboxRef = std::shared_ptr<TCheckbox>;

TCheckboxRef CreateCheckbox(const plat::ImageRef& checked, const plat::ImageRef& unchecked, int state, int x, int y,
                            int id, TWidget* listener);

class THyperLink : public TWidget {
public:
    std::u16string Text;
    TColorRef NormalColor = MakeColor(200, 200, 200);
    TColorRef OverColor = MakeColor(255, 255, 255);
    plat::ImageFontRef Font;
    TListenerRef Listener;
    int ID = 0;

    int MouseUp(int button) override;
    int Draw() override;
    bool Focusable() const override { return !Listener.expired(); }
    int Activate() override;
};
using THyperLinkRef = std::shared_ptr<THyperLink>;

// Its size is the caller's to set.
THyperLinkRef CreateHyperLink(const std::u16string& text, const plat::ImageFontRef& font, int id, TWidget* listener);

// A list of text rows; the owner reads Selected (1-based). Rows are 1.8 times
// the height of the font.
class TListbox : public TWidget {
public:
    plat::ImageFontRef Font;
    std::vector<std::u16string> List;
    int Selected = 1;

    int Draw() override;
    int MouseDown_(int button) override;
    float RowHeight() const;
    // Up and down choose the row above or below.
    bool Focusable() const override { return !List.empty(); }
    int NavCommand(int cmd) override;
};
using TListboxRef = std::shared_ptr<TListbox>;
