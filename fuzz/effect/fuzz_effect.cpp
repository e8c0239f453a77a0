// An effect file of arbitrary bytes: loaded, then run as an emitter (and as
// the child of its own particles) for a few hundred frames, with a slow frame
// and a pause among them, drawn into the recording renderer every frame.
#include <cstdint>
#include <memory>
#include <vector>

#include "data/resources.h"
#include "fx/particles.h"
#include "platform/clock.h"
#include "platform/gfx.h"
#include "platform/stream.h"

namespace {

plat::ImageRef Picture(const std::string& id, int frames) {
    auto pm = std::make_shared<plat::Pixmap>(8 * frames, 8, 0xffffffffu);
    auto img = frames > 1 ? plat::Image::FromPixmapFrames(pm, 8, 8, frames) : plat::Image::FromPixmap(pm);
    img->name = id;
    img->MidHandle();
    TResRef res = frames > 1 ? TResRef(std::make_shared<TResAnimImage>()) : TResRef(std::make_shared<TResImage>());
    ResManager->ResAddData(id + ".png", id, res, "fuzz");
    res->data = img;
    return img;
}

struct Setup {
    std::shared_ptr<plat::RecordingRenderer> rec = std::make_shared<plat::RecordingRenderer>();
    std::shared_ptr<plat::ManualClock> clock = std::make_shared<plat::ManualClock>(1000);
    std::shared_ptr<TResEffect> self = std::make_shared<TResEffect>();
    Setup() {
        plat::SetRenderer(rec);
        plat::SetClock(clock);
        // The limit is what is under test, not heavy load: keep runs short.
        TEmitter::MaxTreeParticles = 600;
        // The pictures the game's effects name: a still spark, an animated strip, the halo.
        Picture("IMAGE_PARTICLE_02", 1);
        Picture("IMAGE_PARTICLE_10", 6);
        GlowImage = Picture("IMAGE_PARTICLE_01", 1);
        // The effect under test is also registered, so it can name itself as its child.
        ResManager->ResAddData("fuzz.xml", "EFFECT_FUZZ", self, "fuzz");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    plat::SeedRnd(uint32_t(size));
    auto stream = std::make_shared<plat::MemoryStream>(std::vector<uint8_t>(data, data + size));
    TEffectRef fx = TEffect::Load(stream);
    if (!fx) __builtin_trap();  // never null, even for garbage
    setup.self->data = TEffectBaseRef(fx);

    auto e = TEmitter::Create(400, 300, fx, 0);
    for (int frame = 0; frame < 200; ++frame) {
        uint32_t ms = 13;
        if (frame == 40) ms = 2500;  // a stall
        if (frame == 80) e->Pause = 1;
        if (frame == 120) e->Pause = 0, e->OldTime = int64_t(setup.clock->Millisecs());
        if (frame == 160) e->GenerationStop = 1;
        setup.clock->Advance(ms);
        e->Update(float(ms) / 17.0f);
        setup.rec->calls.clear();
        e->Draw();
        if (e->TreeParticles() > TEmitter::MaxTreeParticles) __builtin_trap();
        if (e->Death) break;
    }
    e.reset();
    setup.self->data = std::monostate{};
    setup.rec->calls.clear();
    return 0;
}
