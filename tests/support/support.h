// Test doubles at the platform seam: the recording renderer, the manual clock,
// scripted input, temporary folders, plain pictures and a fixed-width font.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/clock.h"
#include "platform/gfx.h"
#include "platform/input.h"

namespace testsupport {

// True in a build under AddressSanitizer.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAsan = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderAsan = true;
#else
inline constexpr bool kUnderAsan = false;
#endif
#else
inline constexpr bool kUnderAsan = false;
#endif

// Installs a recording renderer for the life of the object.
struct ScopedRecorder {
    std::shared_ptr<plat::RecordingRenderer> rec = std::make_shared<plat::RecordingRenderer>();
    ScopedRecorder() { plat::SetRenderer(rec); }
    ~ScopedRecorder() { plat::SetRenderer(nullptr); }
    plat::RecordingRenderer* operator->() { return rec.get(); }
};

// Installs a manual clock for the life of the object.
struct ScopedManualClock {
    std::shared_ptr<plat::ManualClock> clock;
    explicit ScopedManualClock(uint32_t start = 100000) : clock(std::make_shared<plat::ManualClock>(start)) {
        plat::SetClock(clock);
    }
    ~ScopedManualClock() { plat::SetClock(nullptr); }
    void Advance(uint32_t ms) { clock->Advance(ms); }
    uint32_t Now() const { return clock->Millisecs(); }
};

// Scripted mouse and keyboard. Resets the input state on creation and on exit.
struct ScriptedInput {
    ScriptedInput() { plat::GetInput().Reset(); }
    ~ScriptedInput() { plat::GetInput().Reset(); }
    void Move(float x, float y) { plat::GetInput().FeedMouseMove(x, y); }
    void Press(int button) { plat::GetInput().FeedMouseButton(button, true); }
    void Release(int button) { plat::GetInput().FeedMouseButton(button, false); }
    void KeyDown(int key) { plat::GetInput().FeedKey(key, true); }
    void KeyUp(int key) { plat::GetInput().FeedKey(key, false); }
    void Type(const std::u16string& s) {
        for (char16_t c : s) plat::GetInput().FeedChar(c);
    }
};

// A fresh temporary folder, removed with the object.
struct TempDir {
    std::filesystem::path path;
    TempDir();
    ~TempDir();
    std::string File(const std::string& name) const { return (path / name).string(); }
    void Write(const std::string& name, const std::string& bytes) const;
};

// Makes a fresh temporary folder the working directory for the life of the
// object (for the files the game writes beside itself), then goes back.
struct InTempDir : TempDir {
    std::filesystem::path oldCwd = std::filesystem::current_path();
    InTempDir() { std::filesystem::current_path(path); }
    ~InTempDir() { std::filesystem::current_path(oldCwd); }
};

// A solid picture of w x h named `name`.
inline plat::ImageRef Picture(const std::string& name, int w, int h, uint32_t argb = 0xffffffffu) {
    auto img = plat::Image::FromPixmap(std::make_shared<plat::Pixmap>(w, h, argb));
    img->name = name;
    return img;
}

// An image font of fixed advances, so text layout is exact: every letter
// `letter` pixels wide, the space `space`, lines `height` high; control
// characters have no glyph. `widths` overrides single characters.
class FixedFont : public plat::ImageFont {
public:
    int height = 10;
    int letter = 20, space = 5;
    std::unordered_map<char16_t, int> widths;

    FixedFont() = default;
    FixedFont(int letterWidth, int spaceWidth) : letter(letterWidth), space(spaceWidth) {}

    int Height(float scaleY) const override { return int(float(height) * scaleY); }
    int CharToGlyph(int code) const override { return code >= 32 && code < 0x10000 ? code : -1; }
    const plat::Glyph* LoadGlyph(int index) const override {
        auto it = cache_.find(index);
        if (it == cache_.end()) {
            plat::Glyph g;
            auto w = widths.find(char16_t(index));
            g.advance = float(w != widths.end() ? w->second : index == ' ' ? space : letter);
            it = cache_.emplace(index, g).first;
        }
        return &it->second;
    }

private:
    mutable std::unordered_map<int, plat::Glyph> cache_;
};

// The built data folder, or empty when the content pack has not been built.
std::string DataDir();

// A silent 8-bit mono PCM WAV at 1000 samples a second, `ms` long (a stand-in
// for a song's track or a sound: the silent back end plays it for exactly its length).
std::string SilentWav(uint32_t ms);

}  // namespace testsupport
