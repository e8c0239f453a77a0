#include "gui/controls.h"

#include <algorithm>
#include <cmath>

#include "gui/emitters.h"
#include "platform/input.h"

namespace {

// Width of one character in the current font; control characters take none.
float CharWidth(plat::Renderer& g, char16_t c) {
    if (c < 32) return 0;
    return g.TextWidth(std::u16string(1, c));
}

}  // namespace

// ---------------------------------------------------------------- text block

bool FitsOnOneLine(const std::u16string& text, int width) {
    return DrawTextBlock(0, 0, text, width, 0, 0) <= plat::Gfx().TextHeight();
}

int DrawTextBlock(float x, float y, const std::u16string& source, int width, int centred, int draw) {
    constexpr char16_t CR = 13;
    auto& g = plat::Gfx();

    std::u16string t;
    t.reserve(source.size() + 1);
    for (size_t i = 0; i < source.size(); ++i) {
        if (source[i] == u'\\' && i + 1 < source.size() && source[i + 1] == u'n') {
            t.push_back(CR);
            ++i;
        } else {
            t.push_back(source[i]);
        }
    }
    t.push_back(u' ');  // every word, the last one too, ends with a space or a return
    if (centred) x += float(width / 2);

    const int L = g.TextHeight();
    int H = L;

    // Word wrap. A word runs up to and including the next space (or return). A line
    // breaks before the word whose next character would reach the width; the space
    // in front of it becomes the return. A word alone on its line is never split.
    size_t pos = 0;        // last character of the previous word
    float cw = 0, lw = 0;  // current line width; line width at the end of the previous word
    size_t start = 0;
    while (start < t.size()) {
        size_t end = start;
        while (end < t.size() - 1 && t[end] != u' ' && t[end] != CR) ++end;
        for (size_t i = start; i <= end; ++i) {
            const char16_t c = t[i];
            if (c == CR) {
                H += L;
                cw = 0;
                break;  // the return is the word's last character
            }
            const float w = CharWidth(g, c);
            cw += w;
            // The character's width counts twice here: a margin that keeps the
            // measured-short first letter of a wrapped word from overflowing.
            if (cw + w >= float(width) && lw > 0) {
                t[pos] = CR;
                cw = 0;
                lw = 0;
                H += L;
                i = start;  // measure again from the word's second character
            }
        }
        pos = end;
        lw = cw;
        start = end + 1;
    }

    if (draw) {
        t.back() = CR;
        const float x0 = std::trunc(x);
        float cx = x0, cy = std::trunc(y);
        size_t ls = 0;
        while (ls < t.size()) {
            size_t le = t.find(CR, ls);
            if (le == std::u16string::npos) le = t.size();
            if (centred)
                for (size_t k = ls; k < le; ++k)
                    if (t[k] >= 32) cx = std::trunc(cx - CharWidth(g, t[k]) / 2);
            for (size_t k = ls; k < le; ++k) {
                if (t[k] < 32) continue;
                g.DrawText(std::u16string(1, t[k]), cx, cy);
                cx += CharWidth(g, t[k]);
            }
            cy += float(L);
            cx = x0;
            ls = le + 1;
        }
    }
    return H;
}

// ---------------------------------------------------------------- label and picture

TLabel::TLabel() { Clip = 0; }

int TLabel::Draw() {
    auto& g = plat::Gfx();
    TGraphicsStateGuard keep;
    g.SetScale(1, 1);
    if (Font) g.SetImageFont(Font);
    ApplyColor(LabelColor);
    g.DrawText(text, _x, _y);
    return 0;
}

TImageWidget::TImageWidget() { MouseSensetive = 0; }

int TImageWidget::Draw() {
    TGraphicsStateGuard keep;
    ApplyColor(Color);
    plat::Gfx().DrawImage(Image.get(), 0, 0, 0);
    return 0;
}

// ---------------------------------------------------------------- button

TButtonWidgetRef CreateButton(int x, int y, const plat::ImageRef& image, const std::u16string& label, int id,
                              TWidget* listener, int translateX, int translateY) {
    auto b = std::make_shared<TButtonWidget>();
    b->Resize(x, y, image ? image->Width() : 0, image ? image->Height() : 0);
    b->ButtonImage = image;
    b->Label = label;
    b->ID = id;
    b->Listener = ListenerOf(listener);
    b->TranslateX = translateX;
    b->TranslateY = translateY;
    return b;
}

int TButtonWidget::Update(float f) {
    if (IsOver || HasFocus)
        OverAlpha = std::min(1.0f, OverAlpha + OverAlphaSpeed * f);
    else
        OverAlpha = std::max(0.0f, OverAlpha - OverAlphaSpeed * f);
    if (IsOver)
        if (auto l = Listener.lock()) l->EventMouseOver(ID);
    UpdateEmitters(Emitters, f);
    return 0;
}

int TButtonWidget::Draw() {
    auto& g = plat::Gfx();
    // The hover burst lies under the face and is not clipped by the button.
    DrawEmitters(Emitters);

    TGraphicsStateGuard keep;
    if (IsDown && IsOver) {
        const plat::IRect v = g.GetViewport();
        g.SetViewport(v.x + TranslateX, v.y + TranslateY, v.w, v.h);
        g.SetOrigin(float(v.x + TranslateX), float(v.y + TranslateY));
    }
    g.SetBlend(plat::BLEND_ALPHA);
    g.SetColor(255, 255, 255);
    // A switched-off button (the player list's "new" at five players) is drawn
    // faded, so it does not look clickable.
    constexpr float kDisabledAlpha = 0.45f;
    if (!Enable) g.SetAlpha(kDisabledAlpha);
    const float w = float(_width), h = float(_height);
    if (ButtonImage) g.DrawImageRect(ButtonImage.get(), 0, 0, w, h);
    if (OverAlpha > 0 && OverImage) {
        g.SetAlpha(OverAlpha);
        g.DrawImageRect(OverImage.get(), 0, 0, w, h);
    }
    if (IsDown && IsOver && DownImage) {
        g.SetAlpha(1);
        g.DrawImageRect(DownImage.get(), 0, 0, w, h);
    }
    if (Font) g.SetImageFont(Font);
    if (!Label.empty()) {
        g.SetAlpha(Enable ? 1.0f : kDisabledAlpha);
        g.SetColor(255, 255, 255);
        const float tw = g.TextWidth(Label);
        const int ty = _height / 2 - g.TextHeight() / 2 + LabelYDef;
        int tx = 0;
        if (LabelJustify == 2)
            tx = int(float(_width / 2) - tw / 2);
        else if (LabelJustify == 3)
            tx = int(float(_width) - tw);
        g.DrawText(Label, float(tx), float(ty));
    }
    return 0;
}

int TButtonWidget::MouseUp(int button) {
    // Any button's release is a click, as long as this button took the press and
    // the pointer is still over it.
    if (IsOver) {
        if (auto l = Listener.lock()) {
            OverAlpha = 0;
            l->DePress(ID);
        }
    }
    IsDown = 0;
    return 0;
}

int TButtonWidget::MouseDown_(int button) {
    if (button == 1) IsDown = 1;
    return 0;
}

int TButtonWidget::MouseLeave() {
    if (auto l = Listener.lock()) l->EventMouseLeave(ID);
    return 0;
}

int TButtonWidget::MouseEnter() {
    if (auto l = Listener.lock()) l->EventMouseEnter(ID);
    if (EffectOver)
        if (auto e = StartEmitter(_x + float(_width / 2), _y + float(_height / 2), EffectOver)) Emitters.push_back(e);
    return 0;
}

int TButtonWidget::Activate() {
    if (!Enable) return 0;
    auto l = Listener.lock();
    if (!l) return 0;
    OverAlpha = 0;
    l->DePress(ID);
    return 1;
}

void TButtonWidget::FocusChanged(int focused) {
    // What the pointer over it would tell (the main menu's help line): the
    // pointer has told it already when it is over the button.
    if (IsOver) return;
    if (auto l = Listener.lock()) {
        if (focused)
            l->EventMouseEnter(ID);
        else
            l->EventMouseLeave(ID);
    }
}

int TButtonWidget::SetHided(int flag) {
    OverAlpha = 0;
    IsOver = 0;
    return TWidget::SetHided(flag);
}

// ---------------------------------------------------------------- slider

TScrollBarHRef CreateScrollBar(const plat::ImageRef& empty, const plat::ImageRef& full, const plat::ImageRef& marker,
                               int height, int id, TWidget* listener) {
    auto s = std::make_shared<TScrollBarH>();
    s->Image_Empty = empty;
    s->Image_Full = full;
    s->Image_Marker = marker;
    s->Height = std::max({height, empty ? empty->Height() : 0, marker ? marker->Height() : 0});
    s->SetPosition(0, 0);
    s->Listener = ListenerOf(listener);
    s->ID = id;
    return s;
}

int TScrollBarH::SetPosition(int x_, int y_) {
    Offset_x = float((Image_Marker ? Image_Marker->Width() : 0) / 2);
    const int barW = Image_Empty ? Image_Empty->Width() : 0;
    return Resize(int(float(x_) - Offset_x), y_, int(float(barW) + Offset_x), Height);
}

int TScrollBarH::AddedToManager() {
    if (Image_Marker) Image_Marker->MidHandle();
    return 0;
}

int TScrollBarH::Draw() {
    auto& g = plat::Gfx();
    const float w = Image_Empty ? float(Image_Empty->Width()) : 0.0f;
    if (Image_Empty) g.DrawImage(Image_Empty.get(), Offset_x, float(Height / 2 - Image_Empty->Height() / 2));
    TGraphicsStateGuard keep;
    if (Image_Full) {
        // Only the filled part of the bar shows.
        g.SetViewport(int(_x), int(_y), int(w * Value + Offset_x), _height);
        g.DrawImage(Image_Full.get(), Offset_x, float(Height / 2 - Image_Full->Height() / 2));
    }
    if (Image_Marker) {
        // The marker may overhang the widget on both sides.
        g.SetViewport(int(_x - Offset_x), int(_y), int(float(_width) + 2 * Offset_x), _height);
        g.DrawImage(Image_Marker.get(), w * Value + Offset_x, float(Height / 2));
    }
    return 0;
}

int TScrollBarH::MouseDown_(int button) {
    if (button == 1) IsDown = 1;
    return 0;
}

int TScrollBarH::MouseUp(int) {
    IsDown = 0;
    return 0;
}

int TScrollBarH::MouseMove(int, int) {
    if (!IsDown) return 0;
    const float w = Image_Empty ? float(Image_Empty->Width()) : 0.0f;
    if (w <= 0) return 0;
    const float p = plat::GetInput().MouseX() - _x;
    // Outside the track the value stays where it was last set.
    if (Offset_x / 2 <= p && p <= w + Offset_x / 2) {
        Value = (p - Offset_x / 2) / w;
        if (auto l = Listener.lock()) l->ScrollBarChanged(ID, Value);
    }
    return 0;
}

void TScrollBarH::SetValue(float v) {
    Value = std::clamp(v, 0.0f, 1.0f);
    if (auto l = Listener.lock()) l->ScrollBarChanged(ID, Value);
}

int TScrollBarH::NavCommand(int cmd) {
    if (cmd != NAV_LEFT && cmd != NAV_RIGHT) return 0;
    // On the twentieths, so a few presses reach the ends and the middle exactly.
    const float step = 0.05f;
    const float at = std::round(Value / step);
    SetValue((at + (cmd == NAV_RIGHT ? 1.0f : -1.0f)) * step);
    return 1;
}

// ---------------------------------------------------------------- check box

TCheckboxRef CreateCheckbox(const plat::ImageRef& checked, const plat::ImageRef& unchecked, int state, int x, int y,
                            int id, TWidget* listener) {
    auto c = std::make_shared<TCheckbox>();
    c->_x = float(x);
    c->_y = float(y);
    c->_width = checked ? checked->Width() : 0;
    c->_height = checked ? checked->Height() : 0;
    c->Checked = state;
    c->CheckedImage = checked;
    c->UnCheckedImage = unchecked;
    c->Listener = ListenerOf(listener);
    c->id = id;
    return c;
}

int TCheckbox::Draw() {
    auto& g = plat::Gfx();
    TGraphicsStateGuard keep;
    g.SetBlend(plat::BLEND_ALPHA);
    g.DrawImage(Checked ? CheckedImage.get() : UnCheckedImage.get(), 0, 0, 0);
    return 0;
}

int TCheckbox::SetPosition(int x_, int y_) { return Resize(x_, y_, _width, _height); }

int TCheckbox::MouseUp(int button) {
    if (button == 1 && IsOver) {
        Checked = Checked ? 0 : 1;
        if (auto l = Listener.lock()) l->CheckBoxChecked(id, Checked);
    }
    return 0;
}

int TCheckbox::Activate() {
    Checked = Checked ? 0 : 1;
    if (auto l = Listener.lock()) l->CheckBoxChecked(id, Checked);
    return 1;
}

// ---------------------------------------------------------------- hyperlink

THyperLinkRef CreateHyperLink(const std::u16string& text, const plat::ImageFontRef& font, int id, TWidget* listener) {
    auto h = std::make_shared<THyperLink>();
    h->Text = text;
    h->Font = font;
    h->ID = id;
    h->Listener = ListenerOf(listener);
    return h;
}

int THyperLink::MouseUp(int) {
    if (IsOver)
        if (auto l = Listener.lock()) l->DePress(ID);
    return 0;
}

int THyperLink::Activate() {
    auto l = Listener.lock();
    if (!l) return 0;
    l->DePress(ID);
    return 1;
}

int THyperLink::Draw() {
    auto& g = plat::Gfx();
    TGraphicsStateGuard keep;
    g.SetScale(1, 1);
    if (Font) g.SetImageFont(Font);
    ApplyColor(IsOver || HasFocus ? OverColor : NormalColor);
    DrawTextBlock(0, 0, Text, _width, 1, 1);
    return 0;
}

// ---------------------------------------------------------------- list box

float TListbox::RowHeight() const {
    auto& g = plat::Gfx();
    TGraphicsStateGuard keep;
    if (Font) g.SetImageFont(Font);
    const float r = 1.8f * float(g.TextHeight());
    return r;
}

int TListbox::Draw() {
    auto& g = plat::Gfx();
    TGraphicsStateGuard keep;
    if (Font) g.SetImageFont(Font);
    const float R = 1.8f * float(g.TextHeight());
    float y0 = 0;
    for (size_t i = 0; i < List.size(); ++i) {
        const std::u16string& s = List[i];
        if (int(i) + 1 == Selected) {
            g.SetAlpha(0.2f);
            g.DrawRect(0, y0, float(_width), R);
            g.SetAlpha(1);
        }
        const int tw = int(g.TextWidth(s));
        g.DrawText(s, float(_width / 2 - tw / 2), y0 + R / 2 - float(g.TextHeight() / 2));
        y0 += R;
    }
    return 0;
}

int TListbox::MouseDown_(int button) {
    if (button != 1) return 0;
    const float R = RowHeight();
    if (!(R > 0)) return 0;  // no font to measure rows with
    const int n = int((plat::GetInput().MouseY() - _y) / R + 1);
    if (n >= 1 && n <= int(List.size())) Selected = n;
    return 0;
}

int TListbox::NavCommand(int cmd) {
    if (cmd != NAV_UP && cmd != NAV_DOWN) return 0;
    const int n = int(List.size());
    if (n == 0) return 0;
    Selected = std::clamp(Selected + (cmd == NAV_DOWN ? 1 : -1), 1, n);
    return 1;
}
