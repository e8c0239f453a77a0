/*
 * Reads and writes the key=value settings file and holds the settings that belong to no other
 * module: language, library folders, practice speeds and window placement. Load applies each
 * recognised line to these or to globals such as AudioOffsetMs, FrameCap and MouseSensitivity; a
 * rejected value gets a message on stderr and the old value stays. Keys it does not know go to
 * comfort::ReadSetting, after comfort::BeginReading has been called. Save keeps the lines it does
 * not own, appends its own keys and comfort::WriteSettings, and writes atomically. MeasureOffsetMs
 * estimates the audio offset from beat and click times.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "base/comfort.h"
#include "base/globals.h"
#include "base/settings.h"
#include "platform/stream.h"

namespace settings {

std::string Language;
std::string LibraryFolders;
PracticeSettings Practice;

// Clamps the percent into [lo, hi], divides by the step, rounds to the nearest whole step and
// multiplies back, so the result is a multiple of kPracticeSpeedStep.
int NearestPracticeSpeed(double percent, int lo, int hi) {
    lo = std::clamp(lo, kPracticeSpeedMin, kPracticeSpeedMax);
    // hi is raised to at least lo, so the range is never inverted.
    hi = std::clamp(hi, lo, kPracticeSpeedMax);
    // NaN or infinity becomes 100 before any clamping.
    if (!std::isfinite(percent)) percent = 100;
    const double stepped = std::round(std::clamp(percent, double(lo), double(hi)) / kPracticeSpeedStep);
    int v = int(stepped) * kPracticeSpeedStep;
    // Bounds that are not on a step keep the speed inside them.
    while (v < lo) v += kPracticeSpeedStep;
    while (v > hi) v -= kPracticeSpeedStep;
    // A last clamp to the global bounds, for when stepping inward leaves them.
    return std::clamp(v, kPracticeSpeedMin, kPracticeSpeedMax);
}
plat::WindowPlacement Window;

namespace {

// The five keys that ReadPracticeKey handles and that Save drops and writes again.
bool IsPracticeKey(const std::string& key) {
    return key == "practice_speed" || key == "practice_ramp" || key == "practice_ramp_min" ||
           key == "practice_ramp_max" || key == "practice_clean";
}

// A practice key: numbers out of range are taken to the nearest good value.
void ReadPracticeKey(const std::string& path, const std::string& key, const std::string& text) {
    // strtod takes the leading number only; text after it is ignored here, unlike in ParseNumber.
    char* end = nullptr;
    const std::string& t = text;
    const double v = std::strtod(t.c_str(), &end);
    // No number at all, or infinity or NaN: the setting keeps its value.
    if (end == t.c_str() || !std::isfinite(v)) {
        std::fprintf(stderr, "%s: %s \"%s\" ignored\n", path.c_str(), key.c_str(), t.c_str());
        return;
    }
    PracticeSettings& p = Practice;
    // was is the number as written, rounded; got is what is stored. A difference between them is
    // reported below.
    int got = 0, was = 0;
    if (key == "practice_speed") {
        was = int(std::lround(v));
        got = p.speed = NearestPracticeSpeed(v);
    } else if (key == "practice_ramp") {
        // Any nonzero number turns the ramp on. 2 or 0.5 store true and are still reported,
        // because double(was) differs from v.
        got = was = v != 0;
        p.ramp = v != 0;
    } else if (key == "practice_ramp_min") {
        was = int(std::lround(v));
        got = p.rampMin = NearestPracticeSpeed(v);
    } else if (key == "practice_ramp_max") {
        was = int(std::lround(v));
        got = p.rampMax = NearestPracticeSpeed(v);
    } else if (key == "practice_clean") {
        was = int(std::lround(v));
        // For example, 120 is stored as 100 and reported.
        got = p.cleanAt = std::clamp(was, 50, 100);
    } else {
        return;
    }
    // Also reports a number that was not whole: "80.4" rounds to 80, and 80.0 != 80.4.
    if (got != was || double(was) != v)
        std::fprintf(stderr, "%s: %s %s read as %d\n", path.c_str(), key.c_str(), t.c_str(), got);
}

// A language code as the options write it: "de", "pt-BR", "pt_BR".
bool PlausibleLanguage(const std::string& code) {
    // Empty is rejected here; Load accepts an empty value separately, meaning no language is set.
    if (code.empty() || code.size() > 16) return false;
    for (char c : code)
        if (!std::isalpha(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    return true;
}

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    size_t b = s.find_last_not_of(" \t\r");
    // An all-blank string gives empty; when a is found, b is found too.
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

bool ParseNumber(const std::string& text, float lo, float hi, float& out) {
    const std::string t = Trim(text);
    if (t.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    // Compared as the float it is kept in: the bounds themselves, as written, read back.
    if (end == t.c_str() || *end != 0 || !std::isfinite(v) || float(v) < lo || float(v) > hi) return false;
    out = float(v);
    return true;
}

// "A<sep>B" with two whole numbers within [lo, hi].
bool ParsePair(const std::string& text, char sep, int lo, int hi, int& a, int& b) {
    const std::string t = Trim(text);
    const size_t at = t.find(sep);
    if (at == std::string::npos) return false;
    float fa = 0, fb = 0;
    if (!ParseNumber(t.substr(0, at), float(lo), float(hi), fa) || !ParseNumber(t.substr(at + 1), float(lo), float(hi), fb))
        return false;
    // Fractions are rejected, so "800x600.5" fails.
    if (fa != std::floor(fa) || fb != std::floor(fb)) return false;
    // a and b are written only on success, so a failed pair leaves the caller's values untouched.
    a = int(fa);
    b = int(fb);
    return true;
}

bool WindowKey(const std::string& key) {
    return key == "window_position" || key == "window_size" || key == "window_maximised";
}

// A missing or unreadable file gives no lines. getline splits on '\n' only; a '\r' is left for
// Trim to remove.
std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::vector<std::string> lines;
    if (!plat::ReadFileBytes(path, bytes)) return lines;
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

bool Load(const std::string& path) {
    // A missing file is no error: the defaults stay and Load reports success.
    if (!plat::FileExists(path)) return true;
    std::vector<uint8_t> bytes;
    if (!plat::ReadFileBytes(path, bytes)) {
        std::fprintf(stderr, "%s could not be read; using the default settings\n", path.c_str());
        return false;
    }
    // Must come before the first comfort::ReadSetting call in the loop.
    comfort::BeginReading();
    for (const std::string& raw : ReadLines(path)) {
        const std::string line = Trim(raw);
        // Blank lines, '#' comment lines and lines without '=' are skipped.
        if (line.empty() || line[0] == '#') continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        // The value is not trimmed here; each branch trims it, or ParseNumber trims it.
        const std::string key = Trim(line.substr(0, eq)), value = line.substr(eq + 1);
        float v = 0;
        if (key == "audio_offset_ms") {
            if (ParseNumber(value, kMinOffsetMs, kMaxOffsetMs, v))
                AudioOffsetMs = v;
            else
                std::fprintf(stderr, "%s: audio_offset_ms \"%s\" ignored\n", path.c_str(), Trim(value).c_str());
        } else if (key == "language") {
            const std::string code = Trim(value);
            // An empty code is accepted and clears Language, so lang::Resolve falls back to the
            // environment.
            if (code.empty() || PlausibleLanguage(code))
                Language = code;
            else
                std::fprintf(stderr, "%s: language \"%s\" ignored\n", path.c_str(), code.c_str());
        } else if (key == "library_folders") {
            LibraryFolders = Trim(value);
        } else if (IsPracticeKey(key)) {
            ReadPracticeKey(path, key, Trim(value));
        } else if (key == "frame_cap") {
            // Accepts 0 (no cap) or a whole number from kMinFrameCap to kMaxFrameCap.
            if (ParseNumber(value, 0, float(kMaxFrameCap), v) && (v == 0 || v >= float(kMinFrameCap)) &&
                v == std::floor(v))
                FrameCap = int(v);
            else
                std::fprintf(stderr, "%s: frame_cap \"%s\" ignored\n", path.c_str(), Trim(value).c_str());
        } else if (key == "window_position") {
            // Window.x and Window.y are passed straight in, since ParsePair assigns them only when
            // both halves are good.
            if (!ParsePair(value, ',', -100000, 100000, Window.x, Window.y))
                std::fprintf(stderr, "%s: window_position \"%s\" ignored\n", path.c_str(), Trim(value).c_str());
        } else if (key == "window_size") {
            int w = 0, h = 0;
            // Each side must be at least 1.
            if (ParsePair(value, 'x', 1, 100000, w, h)) {
                Window.w = w;
                Window.h = h;
            } else {
                std::fprintf(stderr, "%s: window_size \"%s\" ignored\n", path.c_str(), Trim(value).c_str());
            }
        } else if (key == "window_maximised") {
            // Only exactly "1" means maximised; any other value, such as "true", clears it.
            Window.maximised = Trim(value) == "1";
        } else if (key == "mouse_sensitivity") {
            if (ParseNumber(value, kMinSensitivity, kMaxSensitivity, v))
                MouseSensitivity = v;
            else
                std::fprintf(stderr, "%s: mouse_sensitivity \"%s\" ignored\n", path.c_str(), Trim(value).c_str());
        } else {
            comfort::ReadSetting(key, value, path);
        }
    }
    // The ramp's bounds the wrong way round: the one read last gives way.
    if (Practice.rampMin > Practice.rampMax) Practice.rampMin = Practice.rampMax;
    return true;
}

bool Save(const std::string& path) {
    std::string out;
    // Keep what a newer version (or the player) put there.
    for (const std::string& raw : ReadLines(path)) {
        const std::string line = Trim(raw);
        const size_t eq = line.find('=');
        // A line without '=' gets an empty key. It is kept unless it is blank, which carries
        // comments through.
        const std::string key = eq == std::string::npos ? std::string() : Trim(line.substr(0, eq));
        if (key == "audio_offset_ms" || key == "mouse_sensitivity" || key == "language" || key == "frame_cap" ||
            key == "library_folders" || WindowKey(key) || comfort::Owns(key))
            continue;
        if (IsPracticeKey(key)) continue;
        if (!line.empty()) out += line + "\n";
    }
    char buf[96];
    // The offset is written rounded to whole milliseconds, and the sensitivity with two decimals.
    std::snprintf(buf, sizeof buf, "audio_offset_ms=%d\nmouse_sensitivity=%.2f\n", int(std::lround(AudioOffsetMs)),
                  double(MouseSensitivity));
    out += buf;
    // The frame cap, language and folders are written only when set; when they are absent, Load
    // leaves its defaults.
    if (FrameCap != 0) out += "frame_cap=" + std::to_string(FrameCap) + "\n";
    if (!Language.empty()) out += "language=" + Language + "\n";
    if (!LibraryFolders.empty()) out += "library_folders=" + LibraryFolders + "\n";
    std::snprintf(buf, sizeof buf, "practice_speed=%d\npractice_ramp=%d\n", Practice.speed, Practice.ramp ? 1 : 0);
    out += buf;
    std::snprintf(buf, sizeof buf, "practice_ramp_min=%d\npractice_ramp_max=%d\npractice_clean=%d\n", Practice.rampMin,
                  Practice.rampMax, Practice.cleanAt);
    out += buf;
    // The window is written only once a real size is known.
    if (Window.w > 0 && Window.h > 0) {
        char win[160];
        std::snprintf(win, sizeof win, "window_position=%d,%d\nwindow_size=%dx%d\nwindow_maximised=%d\n", Window.x,
                      Window.y, Window.w, Window.h, Window.maximised ? 1 : 0);
        out += win;
    }
    out += comfort::WriteSettings();
    // Save's result is whether the atomic write succeeded.
    return plat::WriteFileAtomic(path, out.data(), out.size());
}

bool MeasureOffsetMs(const std::vector<double>& beatsMs, const std::vector<double>& clicksMs, double& offsetMs,
                     size_t minClicks) {
    // Each false return leaves offsetMs untouched.
    if (beatsMs.size() < 2 || clicksMs.empty()) return false;
    std::vector<double> beats = beatsMs;
    std::sort(beats.begin(), beats.end());
    // The smallest spacing between sorted beats is taken as the beat period.
    double gap = 1e300;
    for (size_t i = 1; i < beats.size(); ++i) gap = std::min(gap, beats[i] - beats[i - 1]);
    // Duplicate beat times give a gap of 0, so the estimate fails.
    if (!(gap > 0) || !std::isfinite(gap)) return false;
    // First where the clicks fall within the beat, from all of them at once:
    // the mean direction of their phases, so no window around the beats cuts
    // a late player's clicks off. Read as a delay from a quarter beat early
    // to three quarters late (-150..450 ms at 100 bpm).
    constexpr double kTau = 6.283185307179586;
    double sx = 0, sy = 0;
    for (double c : clicksMs) {
        // Each click becomes an angle on the beat cycle. With gap 600 and beats[0] 0, clicks at
        // 650 and 50 give the same angle.
        const double a = kTau * (c - beats[0]) / gap;
        sx += std::cos(a);
        sy += std::sin(a);
    }
    if (std::hypot(sx, sy) < 1e-9) return false;  // no common phase at all
    // atan2 gives a guess in [-gap/2, gap/2]. With gap 600, a guess of -200 lies below -150 and
    // becomes 400.
    double guess = std::atan2(sy, sx) / kTau * gap;
    while (guess < -gap / 4) guess += gap;
    while (guess >= gap * 3 / 4) guess -= gap;
    // Then each click against its own beat, the one the guess points to;
    // clicks further than a quarter beat from the guess are stray.
    std::vector<double> diffs;
    for (double c : clicksMs) {
        // The beat nearest to c - guess is either the first beat at or after it or the one before;
        // both are compared.
        auto it = std::lower_bound(beats.begin(), beats.end(), c - guess);
        double best = 1e300;
        // At the first beat the two candidates are the same one.
        for (auto b : {it, it == beats.begin() ? it : it - 1})
            if (b != beats.end() && std::fabs(c - *b - guess) < std::fabs(best - guess)) best = c - *b;
        if (std::fabs(best - guess) <= gap / 4) diffs.push_back(best);
    }
    // At least minClicks matched clicks are needed, and never fewer than one.
    if (diffs.size() < std::max<size_t>(minClicks, 1)) return false;
    // The mean of the middle half: a fumbled click at either end does not move
    // it, and it wobbles less than the median for a steady hand.
    std::sort(diffs.begin(), diffs.end());
    // A quarter is cut from each end. For n = 10, cut is 2 and diffs[2..7] are averaged; below 4
    // clicks it is the plain mean.
    const size_t n = diffs.size(), cut = n / 4;
    double sum = 0;
    for (size_t i = cut; i < n - cut; ++i) sum += diffs[i];
    // n - 2*cut is at least 1, because cut is at most n/4.
    offsetMs = sum / double(n - 2 * cut);
    return true;
}

}  // namespace settings
