// Shared pieces of the control tests: a fixed-width image font so text layout
// is exact, plain pictures, a listener that logs its callbacks and a fixture
// that runs frames of the widget manager against the recording renderer.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "gui/controls.h"
#include "gui/widget.h"
#include "platform/gfx.h"
#include "support.h"

namespace guitest {

// Letters are 20 pixels wide, the space 5, control characters have no glyph;
// lines are 10 pixels high. `widths` overrides single characters.
class FixedFont : public plat::ImageFont {
public:
    int height = 10;
    int letter = 20, space = 5;
    std::unordered_map<char16_t, int> widths;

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

// A solid picture of w x h named `name`.
inline plat::ImageRef Picture(const std::string& name, int w, int h, uint32_t argb = 0xffffffffu) {
    auto img = plat::Image::FromPixmap(std::make_shared<plat::Pixmap>(w, h, argb));
    img->name = name;
    return img;
}

// Logs every callback as "<event>:<id>[:<value>]".
class Listener : public TWidget {
public:
    std::vector<std::string> log;
    int DePress(int id) override { return add("depress:" + std::to_string(id)); }
    int EventMouseEnter(int id) override { return add("enter:" + std::to_string(id)); }
    int EventMouseLeave(int id) override { return add("leave:" + std::to_string(id)); }
    int EventMouseOver(int id) override { return add("over:" + std::to_string(id)); }
    int CheckBoxChecked(int id, int state) override {
        return add("checked:" + std::to_string(id) + ":" + std::to_string(state));
    }
    int ScrollBarChanged(int id, float value) override {
        values.push_back(value);
        return add("scroll:" + std::to_string(id));
    }
    int Count(const std::string& e) const { return int(std::count(log.begin(), log.end(), e)); }
    std::vector<float> values;

private:
    int add(std::string e) {
        log.push_back(std::move(e));
        return 0;
    }
};

// One recorded character of drawn text.
struct Glyph {
    char16_t c;
    float x, y;
};

class GuiTest : public ::testing::Test {
protected:
    testsupport::ScopedRecorder rec;
    testsupport::ScriptedInput input;
    testsupport::ScopedManualClock clock;
    std::shared_ptr<FixedFont> font = std::make_shared<FixedFont>();

    void SetUp() override {
        WidgetManager = std::make_shared<TWidgetmanager>();
        ScreenShakeOffset = {};
        plat::Gfx().SetImageFont(font);
    }
    void TearDown() override { WidgetManager = std::make_shared<TWidgetmanager>(); }

    // One frame of input and updates with the pointer at (x, y).
    void Frame(float x, float y) {
        input.Move(x, y);
        WidgetManager->Update(1);
        plat::GetInput().EndFrame();
        clock.Advance(17);
    }
    // A click: press and release over (x, y), one frame each.
    void Click(float x, float y, int button = 1) {
        input.Press(button);
        Frame(x, y);
        input.Release(button);
        Frame(x, y);
    }
    void DrawFrame() {
        rec->Clear();
        WidgetManager->Draw();
    }
    // Every character drawn since the last Clear, in order.
    std::vector<Glyph> Text() const {
        std::vector<Glyph> out;
        for (const auto& c : rec.rec->calls)
            if (c.kind == plat::DrawCall::TEXT)
                for (char16_t ch : c.text) out.push_back({ch, c.x, c.y});
        return out;
    }
    std::u16string TextString() const {
        std::u16string s;
        for (const auto& g : Text()) s.push_back(g.c);
        return s;
    }
    const plat::DrawCall* Last(const std::string& image) const {
        auto found = rec.rec->Find(image);
        return found.empty() ? nullptr : found.back();
    }
};

}  // namespace guitest
