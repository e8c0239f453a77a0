// Test doubles at the platform seam: the recording renderer, the manual clock,
// scripted input and temporary folders.
#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/gfx.h"
#include "platform/input.h"

namespace testsupport {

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

// The built data folder, or empty when the content pack has not been built.
std::string DataDir();

}  // namespace testsupport
