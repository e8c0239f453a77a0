/*
 * Implements the shared value helpers. Colours are clamped and sent to the platform drawing
 * context when Set, and can be stepped between a start and an end triple. There are small vector,
 * rectangle and line geometry functions, a global stack of saved drawing states that
 * PushGraphicsState and PopGraphicsState use in pairs, and text helpers for fixed-decimal
 * formatting, field splitting and width measuring. Colours, vectors and lines are handed out as
 * shared_ptr by their factory functions.
 */
#include "base/values.h"

#include <cmath>
#include <cstdio>
#include <cstring>

std::vector<TGraphicsState> GraphicsStateStack;
// Made with MakeColor, so UseAlpha is 0 and Set leaves the drawing alpha as it is.
TColorRef ColorWhite = MakeColor(255, 255, 255);
TColorRef ColorDarkGray = MakeColor(60, 60, 60);

// The upper bound is 254, so a colour given as 255 is drawn as 254.
static int Clamp254(int v) { return v < 0 ? 0 : (v > 254 ? 254 : v); }

int TColor::Set() {
    // The clamped values are written back into the object: after Set, an r of 300 reads as 254.
    r = Clamp254(r);
    g = Clamp254(g);
    b = Clamp254(b);
    plat::Gfx().SetColor(r, g, b);
    if (UseAlpha) plat::Gfx().SetAlpha(a);
    return 0;
}

std::shared_ptr<TColor> TColor::Clone() const { return std::make_shared<TColor>(*this); }

int TColor::StartColor(int r_, int g_, int b_, float a_) {
    r0 = r_, g0 = g_, b0 = b_, a0 = a_;
    return 0;
}

int TColor::EndColor(int r_, int g_, int b_, float a_) {
    r1 = r_, g1 = g_, b1 = b_, a1 = a_;
    return 0;
}

int TColor::SetCalcColor(int step, int steps) {
    // With steps 0, nothing changes and nothing is drawn.
    if (steps == 0) return 0;
    // Integer arithmetic: product first, then a division truncating toward zero.
    r = r0 + ((r1 - r0) * step) / steps;
    g = g0 + ((g1 - g0) * step) / steps;
    b = b0 + ((b1 - b0) * step) / steps;
    a = a0 + (a1 - a0) * float(step) / float(steps);
    return Set();
}

int TColor::SetNewColor(int r_, int g_, int b_) {
    r = r_, g = g_, b = b_;
    return 0;
}

// Sets only the current r, g, b; unlike MakeColor, the start values stay 0.
std::shared_ptr<TColor> TColor::Create(int r, int g, int b) {
    auto c = std::make_shared<TColor>();
    c->r = r, c->g = g, c->b = b;
    return c;
}

TColorRef MakeColor(int r, int g, int b) {
    auto c = std::make_shared<TColor>();
    // The start equals the current colour, so a fade begins from it; the end stays 0 until
    // EndColor is called.
    c->r = c->r0 = r;
    c->g = c->g0 = g;
    c->b = c->b0 = b;
    return c;
}

TColorRef MakeColorAlpha(int r, int g, int b, float a) {
    auto c = MakeColor(r, g, b);
    c->a = c->a0 = a;
    c->UseAlpha = 1;
    return c;
}

void ApplyColor(const TColorRef& color) {
    if (color) color->Set();
}

int TVector::Normilize() {
    // The length before normalising is stored, for (3, 4) that is 5, and the vector becomes (0.6,
    // 0.8). lengthCalculated is not set.
    length = std::sqrt(x * x + y * y);
    if (length > 0) {
        x /= length;
        y /= length;
    }
    return 0;
}

float TVector::GetLength() {
    // While lengthCalculated is nonzero, the stored length is returned without looking at x and y.
    if (!lengthCalculated) length = std::sqrt(x * x + y * y);
    return length;
}

float TVector::GetAngle() const { return float(std::atan2(double(x), double(y)) * 180.0 / M_PI); }

TVectorRef CreateVector(float x, float y) {
    auto v = std::make_shared<TVector>();
    v->x = x, v->y = y;
    return v;
}

bool TRect::Contains(int px, int py) const {
    float fx = float(px), fy = float(py);
    // The rectangle is half-open: with x 0 and width 10, 9 is inside and 10 is not.
    return x <= fx && fx < x + width && y <= fy && fy < y + height;
}

bool TRect::Intersects(const TRect& o) const {
    // Rectangles that only share an edge do not intersect.
    if (o.x + o.width <= x || o.y + o.height <= y || o.x >= x + width || o.y >= y + height) return false;
    return true;
}

std::shared_ptr<TLine> TLine::Create(const TVectorRef& start, const TVectorRef& end) {
    auto l = std::make_shared<TLine>();
    // Start is the caller's own vector, so moving it later moves the line. Line is a new vector.
    l->Start = start;
    l->Line = CreateVector(end->x - start->x, end->y - start->y);
    return l;
}

void TLine::GetPoint(float t, float& x, float& y) const {
    // t 0 gives the start point and t 1 the end point.
    x = Start->x + t * Line->x;
    y = Start->y + t * Line->y;
}

void PushGraphicsState() { GraphicsStateStack.push_back(plat::Gfx().State()); }

void PopGraphicsState() {
    if (GraphicsStateStack.empty()) return;
    plat::Gfx().SetState(GraphicsStateStack.back());
    GraphicsStateStack.pop_back();
}

float Distance(float x1, float y1, float x2, float y2) {
    float dx = x1 - x2, dy = y1 - y2;
    return std::sqrt(dx * dx + dy * dy);
}

float Approach(float value, float target, float divisor) {
    if (divisor == 0) return target;
    return value + (target - value) / divisor;
}

float Interpolate(float from, float to, float duration, float time) {
    if (duration == 0) return to;
    return from + (to - from) * time / duration;
}

std::u16string FormatDecimal(double value, int places) {
    if (places < 0) places = 0;
    // NaN and the infinities give "0".
    if (!std::isfinite(value)) return u"0";
    bool negative = value < 0;
    double mag = std::fabs(value);
    // The value's 17 significant digits and its decimal exponent.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.16e", mag);
    std::string digits;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    int exp10 = (*p == 'e') ? std::atoi(p + 1) : 0;
    // digits[0] stands for 10^exp10. Build an integer digit string scaled by 10^places.
    int intDigits = exp10 + 1;      // digits before the point (may be <= 0)
    // Example: 9.996 with 2 places. exp10 is 0, so keep is 3 and kept is "999". The next digit is
    // 6, so the value rounds up, the carry turns kept into "1000", and the result is "10.00".
    int keep = intDigits + places;  // digits kept from `digits`
    std::string kept;
    bool roundUp = false;
    if (mag == 0) {
        kept = "";
    } else if (keep < 0) {
        kept = "";
    } else {
        if (keep <= int(digits.size())) {
            kept = digits.substr(0, size_t(keep));
            roundUp = keep < int(digits.size()) && digits[size_t(keep)] >= '5';
        } else {
            kept = digits + std::string(size_t(keep) - digits.size(), '0');
        }
    }
    if (roundUp) {
        int i = int(kept.size()) - 1;
        while (i >= 0 && kept[size_t(i)] == '9') kept[size_t(i--)] = '0';
        if (i >= 0)
            kept[size_t(i)]++;
        else
            kept.insert(kept.begin(), '1');
    }
    // Pad so there is at least one integer digit and `places` fraction digits.
    while (int(kept.size()) < places + 1) kept.insert(kept.begin(), '0');
    std::string intPart = kept.substr(0, kept.size() - size_t(places));
    std::string frac = kept.substr(kept.size() - size_t(places));
    size_t nz = intPart.find_first_not_of('0');
    intPart = nz == std::string::npos ? "0" : intPart.substr(nz);
    std::string out = intPart;
    if (places > 0) out += "." + frac;
    // A value that rounds to zero loses its minus sign, so the text is never "-0.00".
    bool allZero = out.find_first_not_of("0.") == std::string::npos;
    if (negative && !allZero) out.insert(out.begin(), '-');
    return plat::Utf8To16(out);
}

int TextWidthOf(const std::u16string& text, const plat::ImageFontRef& font) {
    // The guard puts the previous font back after measuring. A null font measures with the font
    // already current.
    TGraphicsStateGuard keep;
    if (font) plat::Gfx().SetImageFont(font);
    return int(plat::Gfx().TextWidth(text));
}

int LetterWidth(const plat::ImageFontRef& font) { return TextWidthOf(u"A", font); }

std::u16string GetField(int n, const std::u16string& text, const std::u16string& separator) {
    // GetField(2, u"a|b|c", u"|") gives "b", and GetField(4, ...) gives "". With an empty
    // separator the whole text is field 1.
    if (n < 1) return u"";
    if (separator.empty()) return n == 1 ? text : u"";
    size_t start = 0;
    for (int i = 1; i < n; ++i) {
        size_t at = text.find(separator, start);
        if (at == std::u16string::npos) return u"";
        start = at + separator.size();
    }
    size_t end = text.find(separator, start);
    if (end == std::u16string::npos) return text.substr(start);
    return text.substr(start, end - start);
}

// Any control character below 32 also counts as space.
static bool IsSpace16(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c < 32; }

std::u16string CollapseSeparators(const std::u16string& text, const std::u16string& separator) {
    size_t a = 0, b = text.size();
    while (a < b && IsSpace16(text[a])) ++a;
    while (b > a && IsSpace16(text[b - 1])) --b;
    // Only whitespace is trimmed from the ends; a separator at either end stays.
    std::u16string s = text.substr(a, b - a);
    if (separator.empty()) return s;
    std::u16string twice = separator + separator;
    // Each pass removes one copy of a doubled separator until none is left: "a|||b" becomes "a|b".
    for (size_t at; (at = s.find(twice)) != std::u16string::npos;) s.erase(at, separator.size());
    return s;
}
