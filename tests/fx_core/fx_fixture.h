// Shared set-up for the effects tests: a manual clock, a recording renderer,
// a fresh resource manager and helpers to make effects and pictures.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "data/resources.h"
#include "fx/particles.h"
#include "platform/clock.h"
#include "platform/gfx.h"
#include "platform/stream.h"
#include "support.h"

namespace fxtest {

inline TEffectRef EffectFromXml(const std::string& xml) {
    auto s = std::make_shared<plat::MemoryStream>(std::vector<uint8_t>(xml.begin(), xml.end()));
    return TEffect::Load(s);
}

// A picture registered and loaded under `id`, as the resource manager would
// have it after loading its scope. frames > 1 makes it an animation strip.
inline plat::ImageRef AddImage(const std::string& id, int frames = 1, int size = 8) {
    auto pm = std::make_shared<plat::Pixmap>(size * frames, size, 0xffffffffu);
    plat::ImageRef img =
        frames > 1 ? plat::Image::FromPixmapFrames(pm, size, size, frames) : plat::Image::FromPixmap(pm);
    img->name = id;
    img->MidHandle();
    TResRef res;
    if (frames > 1) {
        auto a = std::make_shared<TResAnimImage>();
        a->FramesNum = frames;
        a->FrameWidth = a->FrameHeight = size;
        res = a;
    } else {
        res = std::make_shared<TResImage>();
    }
    ResManager->ResAddData("mem/" + id + ".png", id, res, "test");
    res->data = img;
    return img;
}

inline void AddEffect(const std::string& id, const TEffectRef& e) {
    auto res = std::make_shared<TResEffect>();
    ResManager->ResAddData("mem/" + id + ".xml", id, res, "test");
    res->data = TEffectBaseRef(e);
}

class FxTest : public ::testing::Test {
protected:
    testsupport::ScopedManualClock clock{100000};
    testsupport::ScopedRecorder rec;

    FxTest() {
        ResManager = std::make_shared<TResManager>();
        GlowImage = nullptr;
        plat::SeedRnd(7);
    }
    ~FxTest() override {
        ResManager = std::make_shared<TResManager>();
        GlowImage = nullptr;
    }

    // Advances the clock by ms and runs one update with the matching frame step.
    void Step(TEmitter& e, uint32_t ms) {
        clock.Advance(ms);
        e.Update(float(ms) / 17.0f);
    }
    // frames updates of ms each.
    void Run(TEmitter& e, int frames, uint32_t ms) {
        for (int i = 0; i < frames; ++i) Step(e, ms);
    }
};

}  // namespace fxtest
