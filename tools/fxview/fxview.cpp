// ri-fxview: runs one or more particle effects in the game's window for a
// number of frames and saves a screenshot of the last one.
//
//   ri-fxview <screenshot.png> <effect>... [--data DIR] [--frames N] [--period MS] [--still]
//                                          [--impulse]
//
// An effect is the path of an effect file, or with --data an effect id of the
// built resource list (EFFECT_NOTE). With --data the start-up scope of the
// built game is loaded (particle pictures, fonts, effects); without it the
// particle pictures are generated here and every effect file next to a given
// one is registered as EFFECT_<NAME>, so children named by id are found.
// Effects that stop on their own (bursts) start again every --period ms;
// unless --still, every emitter sways sideways so trails show. With --impulse
// the effects are fired in turn as neck impulses up the six guide lines of the
// neck (pick on the middle line), one every --period ms. The clock is
// simulated (13 ms per frame), so the same run gives the same picture.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/globals.h"
#include "data/resources.h"
#include "fx/bindings.h"
#include "fx/impulse.h"
#include "fx/particles.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kFrameMs = 13;

int Usage() {
    std::fprintf(stderr,
                 "usage: ri-fxview <screenshot.png> <effect.xml|EFFECT_ID>... [--data DIR] [--frames N]\n"
                 "                 [--period MS] [--still] [--impulse]\n");
    return 2;
}

// A white picture whose alpha falls from the centre: exponent shapes the falloff.
plat::PixmapRef Blob(int size, float exponent, float core) {
    auto pm = std::make_shared<plat::Pixmap>(size, size, 0);
    const float r = size / 2.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float d = std::hypot(x + 0.5f - r, y + 0.5f - r) / r;
            float a = d >= 1 ? 0 : std::pow(1 - d, exponent);
            if (d < core) a = 1;
            pm->At(x, y) = plat::Argb(int(a * 255), 255, 255, 255);
        }
    return pm;
}

void Register(const std::string& id, const plat::ImageRef& img, bool strip) {
    img->name = id;
    img->MidHandle();
    TResRef res = strip ? TResRef(std::make_shared<TResAnimImage>()) : TResRef(std::make_shared<TResImage>());
    ResManager->ResAddData("generated/" + id, id, res, "fxview");
    res->data = img;
}

// Stand-ins for the particle pictures: 01 a soft halo, 10 a twinkling strip,
// the rest small sparks with a hot centre.
void GenerateSprites() {
    Register("IMAGE_PARTICLE_01", plat::Image::FromPixmap(Blob(64, 2.0f, 0)), false);
    for (int i = 2; i <= 9; ++i) {
        char id[32];
        std::snprintf(id, sizeof id, "IMAGE_PARTICLE_%02d", i);
        Register(id, plat::Image::FromPixmap(Blob(16 + 2 * (i % 3), 1.5f, 0.15f)), false);
    }
    auto strip = std::make_shared<plat::Pixmap>(16 * 6, 16, 0);
    for (int f = 0; f < 6; ++f) {
        auto b = Blob(16, 1.0f + f * 0.5f, 0.1f);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) strip->At(f * 16 + x, y) = b->At(x, y);
    }
    Register("IMAGE_PARTICLE_10", plat::Image::FromPixmapFrames(strip, 16, 16, 6), true);
    IMAGE_PARTICLE_01 = ResManager->GetImage("IMAGE_PARTICLE_01");
    GlowImage = MakeGlowImage(IMAGE_PARTICLE_01);
}

// Every effect file in the folder, as EFFECT_<FILE NAME> (children are named by id).
void RegisterSiblings(const fs::path& dir) {
    std::error_code ec;
    std::vector<fs::path> files;
    for (const auto& f : fs::directory_iterator(dir, ec))
        if (f.path().extension() == ".xml") files.push_back(f.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        std::string id = "EFFECT_" + f.stem().string();
        for (char& c : id) c = char(std::toupper((unsigned char)c));
        auto res = std::make_shared<TResEffect>();
        ResManager->ResAddData(f.string(), id, res, "fxview");
        if (auto fx = TEffect::Load(plat::OpenFileRead(f.string()))) res->data = TEffectBaseRef(fx);
    }
}

struct Shown {
    std::string name;
    TEffectRef fx;
    float x = 0, y = 0;
    std::vector<TEmitterRef> emitters;
    uint32_t lastStart = 0;
};

// The six guide lines, thin, so the impulses are seen against them.
void DrawGuideLines() {
    auto& g = plat::Gfx();
    g.SetBlend(plat::BLEND_ALPHA);
    g.SetColor(90, 100, 150);
    g.SetAlpha(0.8f);
    for (const TLineRef& l : ImpulseLines) {
        if (!l) continue;
        float x0, y0, x1, y1;
        l->GetPoint(0, x0, y0);
        l->GetPoint(1, x1, y1);
        g.DrawTriangle(x0 - 1, y0, x0 + 1, y0, x1, y1);
    }
    g.SetAlpha(1);
    g.SetColor(255, 255, 255);
}

int RunImpulses(std::vector<Shown>& shown, int frames, uint32_t period, const fs::path& outPath,
                plat::ManualClock& clock) {
    std::vector<TEmitterRef> back;  // the neck's list behind the items
    ImpulseHost.PickLine = [] { return 2; };
    ImpulseHost.AddBackEmitter = [&back](const TEmitterRef& e) { back.push_back(e); };
    auto& g = plat::Gfx();
    size_t next = 0, peak = 0;
    uint32_t lastStart = 0;
    for (int f = 0; f < frames; ++f) {
        plat::ProcessEvents();
        clock.Advance(kFrameMs);
        GameClock.Advance(float(kFrameMs));
        const uint32_t now = clock.Millisecs();
        if (f == 0 || now - lastStart >= period) {
            TImpulseEffectController::CreateImpulse(shown[next].fx);
            next = (next + 1) % shown.size();
            lastStart = now;
        }
        TImpulseEffectController::Update(kFrameMs / 17.0f);
        size_t live = 0;
        for (auto& e : back) {
            e->Update(kFrameMs / 17.0f);
            live += size_t(e->TreeParticles());
        }
        std::erase_if(back, [](const TEmitterRef& e) { return e->Death != 0; });
        peak = std::max(peak, live);
        g.Cls();
        DrawGuideLines();
        for (auto& e : back) e->Draw();
        if (f == frames - 1 && !plat::SaveScreenshot(outPath.string())) {
            std::fprintf(stderr, "ri-fxview: could not save %s\n", outPath.string().c_str());
            return 1;
        }
        g.Flip(false);
    }
    std::printf("%zu impulse effects, %d frames, at most %zu live particles; saved %s\n", shown.size(), frames, peak,
                outPath.string().c_str());
    ImpulseHost = {};
    TImpulseEffectController::Reset();
    plat::CloseDisplay();
    plat::SetClock(nullptr);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string out = argv[1];
    std::vector<std::string> wanted;
    std::string data;
    int frames = 90;
    uint32_t period = 500;
    bool still = false, impulse = false;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--data" && i + 1 < argc)
            data = argv[++i];
        else if (a == "--frames" && i + 1 < argc)
            frames = std::max(1, std::atoi(argv[++i]));
        else if (a == "--period" && i + 1 < argc)
            period = uint32_t(std::max(50, std::atoi(argv[++i])));
        else if (a == "--still")
            still = true;
        else if (a == "--impulse")
            impulse = true;
        else if (a.rfind("--", 0) == 0)
            return Usage();
        else
            wanted.push_back(a);
    }
    if (wanted.empty()) return Usage();
    // Paths are taken from where we were started, before moving into the data folder.
    for (auto& w : wanted)
        if (fs::exists(w)) w = fs::absolute(w).string();
    const fs::path outPath = fs::absolute(out);

    FatalResourceHook = [](const std::string& path) { std::fprintf(stderr, "%s not found\n", path.c_str()); };
    InstallEffectLoader();
    if (!data.empty()) {
        std::error_code ec;
        fs::current_path(data, ec);
        if (ec || !LoadResourceList("res.xml")) {
            std::fprintf(stderr, "ri-fxview: no resource list in %s\n", data.c_str());
            return 1;
        }
        ResManager->LoadScope("Init");
        BindInitResources();
    } else {
        GenerateSprites();
        std::vector<fs::path> dirs;
        for (const auto& w : wanted)
            if (fs::exists(w)) dirs.push_back(fs::path(w).parent_path());
        std::sort(dirs.begin(), dirs.end());
        dirs.erase(std::unique(dirs.begin(), dirs.end()), dirs.end());
        for (const auto& d : dirs) RegisterSiblings(d);
    }

    std::vector<Shown> shown;
    for (const auto& w : wanted) {
        Shown s;
        s.name = fs::path(w).stem().string();
        s.fx = fs::exists(w) ? TEffect::Load(plat::OpenFileRead(w)) : GetEffectById(w);
        if (!s.fx) {
            std::fprintf(stderr, "ri-fxview: %s is neither an effect file nor a loaded effect\n", w.c_str());
            return 1;
        }
        shown.push_back(std::move(s));
    }
    // A grid of cells over the screen, one effect in the middle of each.
    const int cols = int(std::ceil(std::sqrt(double(shown.size()))));
    const int rows = int((shown.size() + size_t(cols) - 1) / size_t(cols));
    const float cellH = float(plat::kScreenH) / float(rows);
    for (size_t i = 0; i < shown.size(); ++i) {
        shown[i].x = plat::kScreenW * (float(i % size_t(cols)) + 0.5f) / float(cols);
        shown[i].y = plat::kScreenH * (float(i / size_t(cols)) + 0.5f) / float(rows);
    }

    if (!plat::OpenDisplay(false)) {
        std::fprintf(stderr, "ri-fxview: no display\n");
        return 1;
    }
    auto clock = std::make_shared<plat::ManualClock>(100000);
    plat::SetClock(clock);
    plat::SeedRnd(1);
    auto& g = plat::Gfx();
    g.SetClsColor(16, 20, 44);
    const plat::ImageFontRef label = FONT_NORMAL14 ? FONT_NORMAL14 : FONT_MAIN;

    if (impulse) return RunImpulses(shown, frames, period, outPath, *clock);

    size_t peak = 0;
    for (int f = 0; f < frames; ++f) {
        plat::ProcessEvents();
        clock->Advance(kFrameMs);
        const uint32_t now = clock->Millisecs();
        const float sway = still ? 0 : 60.0f * std::sin(float(now) * 0.002f);
        size_t live = 0;
        g.Cls();
        for (Shown& s : shown) {
            // Bursts (effects with a time-out) start again every period.
            const bool burst = s.fx->TimeOut > 0;
            if (s.emitters.empty() || (burst && now - s.lastStart >= period)) {
                s.emitters.push_back(TEmitter::Create(s.x, s.y, s.fx, 0));
                s.lastStart = now;
            }
            for (auto& e : s.emitters) {
                e->oldX = e->x = s.x + sway;
                e->Update(kFrameMs / 17.0f);
            }
            std::erase_if(s.emitters, [](const TEmitterRef& e) { return e->Death != 0; });
            for (auto& e : s.emitters) {
                e->Draw();
                live += size_t(e->TreeParticles());
            }
            if (label) {
                g.SetImageFont(label);
                g.SetBlend(plat::BLEND_ALPHA);
                g.SetColor(200, 200, 220);
                g.SetAlpha(0.8f);
                const std::u16string text = plat::Utf8To16(s.name);
                g.DrawText(text, s.x - g.TextWidth(text) / 2, s.y + cellH / 2 - 22);
                g.SetAlpha(1);
                g.SetColor(255, 255, 255);
            }
        }
        peak = std::max(peak, live);
        if (f == frames - 1 && !plat::SaveScreenshot(outPath.string())) {
            std::fprintf(stderr, "ri-fxview: could not save %s\n", outPath.string().c_str());
            return 1;
        }
        g.Flip(false);
    }
    std::printf("%zu effects, %d frames, at most %zu live particles; saved %s\n", shown.size(), frames, peak,
                outPath.string().c_str());
    plat::CloseDisplay();
    plat::SetClock(nullptr);
    return 0;
}
