// Small value types and helpers every part of the game uses: colours that fade
// between two ends, vectors, rectangles, lines, the saved drawing states and a
// few numeric and text functions.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx.h"
#include "platform/text.h"

// A colour with a start and an end between which it can be faded.
class TColor {
public:
    int r = 0, g = 0, b = 0;
    float a = 0;
    int r0 = 0, g0 = 0, b0 = 0;
    float a0 = 0;
    int r1 = 0, b1 = 0, g1 = 0;
    float a1 = 0;
    int UseAlpha = 0;

    virtual ~TColor() = default;
    // Clamps r, g, b to 0..254 in place and makes them the drawing colour
    // (and a the drawing alpha when UseAlpha is set).
    int Set();
    std::shared_ptr<TColor> Clone() const;
    int StartColor(int r, int g, int b, float a);
    int EndColor(int r, int g, int b, float a);
    int SetCalcColor(int step, int steps);
    int SetNewColor(int r, int g, int b);
    static std::shared_ptr<TColor> Create(int r, int g, int b);
};
using TColorRef = std::shared_ptr<TColor>;

TColorRef MakeColor(int r, int g, int b);
TColorRef MakeColorAlpha(int r, int g, int b, float a);
void ApplyColor(const TColorRef& color);

class TVector {
public:
    float x = 0, y = 0;
    float length = 0;
    int lengthCalculated = 0;

    virtual ~TVector() = default;
    // Makes the vector unit length; a zero vector stays zero (length 0).
    int Normilize();
    float GetLength();
    // atan2(x, y) in degrees: 0 along +y, 90 along +x.
    float GetAngle() const;
};
using TVectorRef = std::shared_ptr<TVector>;
TVectorRef CreateVector(float x, float y);

struct TRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool Contains(int px, int py) const;
    bool Intersects(const TRect& o) const;
};

class TLine {
public:
    TVectorRef Start;  // shared with whoever made the line
    TVectorRef Line;   // end minus start
    static std::shared_ptr<TLine> Create(const TVectorRef& start, const TVectorRef& end);
    void GetPoint(float t, float& x, float& y) const;
};
using TLineRef = std::shared_ptr<TLine>;

// A last-in first-out stack.
template <class T>
class LIFO {
    struct Entry {
        T Value;
        std::shared_ptr<Entry> Nxt;
    };

public:
    void Push(T value) { Current = std::make_shared<Entry>(Entry{std::move(value), Current}); }
    T Pop() {
        if (!Current) return T{};
        T v = std::move(Current->Value);
        Current = Current->Nxt;
        return v;
    }
    T Peek(int n) const {
        auto e = Current;
        while (e && n-- > 0) e = e->Nxt;
        return e ? e->Value : T{};
    }
    void Clear() {
        // Unlink one by one so a deep stack never recurses in the destructors.
        while (Current) Current = std::move(Current->Nxt);
    }
    bool IsEmpty() const { return !Current; }
    ~LIFO() { Clear(); }

private:
    std::shared_ptr<Entry> Current;
};

using TGraphicsState = plat::DrawState;
// The states PushGraphicsState saved, innermost last, held by value: once the
// stack has grown to its deepest nesting, saving allocates nothing.
extern std::vector<TGraphicsState> GraphicsStateStack;
extern TColorRef ColorWhite;
extern TColorRef ColorDarkGray;

void PushGraphicsState();
// Puts back the state of the matching PushGraphicsState; nothing without one.
void PopGraphicsState();

// Saves the drawing state and puts it back when the scope ends, by value.
//   { TGraphicsStateGuard keep; g.SetAlpha(0.5f); ... }
class TGraphicsStateGuard {
public:
    TGraphicsStateGuard() : saved_(plat::Gfx().State()) {}
    ~TGraphicsStateGuard() { plat::Gfx().SetState(saved_); }
    TGraphicsStateGuard(const TGraphicsStateGuard&) = delete;
    TGraphicsStateGuard& operator=(const TGraphicsStateGuard&) = delete;

private:
    TGraphicsState saved_;
};

float Distance(float x1, float y1, float x2, float y2);
// value + (target - value) / divisor; a divisor of 0 reaches the target at once.
float Approach(float value, float target, float divisor);
// Linear, not clamped; a duration of 0 gives `to`.
float Interpolate(float from, float to, float duration, float time);
// Fixed decimals, rounded half-up on the first dropped digit of the value's
// 17 significant digits; negative values keep their sign.
std::u16string FormatDecimal(double value, int places);
using plat::TypeNameOf;
int TextWidthOf(const std::u16string& text, const plat::ImageFontRef& font);
int LetterWidth(const plat::ImageFontRef& font);
// The n-th field (from 1); the empty text when there is no such field.
std::u16string GetField(int n, const std::u16string& text, const std::u16string& separator);
std::u16string CollapseSeparators(const std::u16string& text, const std::u16string& separator);

// Convenience for literals in code.
inline std::u16string U(const char* utf8) { return plat::Utf8To16(utf8); }
