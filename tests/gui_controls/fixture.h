// Shared pieces of the control tests: the fixed-width image font and plain
// pictures of the test support, a listener that logs its callbacks and a fixture
// that runs frames of the widget manager against the recording renderer.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/controls.h"
#include "gui/widget.h"
#include "platform/gfx.h"
#include "support.h"

namespace guitest {

using testsupport::FixedFont;
using testsupport::Picture;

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
