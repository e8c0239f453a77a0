#include "game/neckaid.h"

#include <algorithm>
#include <cmath>

#include "base/comfort.h"
#include "base/globals.h"
#include "game/geometry.h"
#include "platform/gfx.h"

namespace neckaid {

namespace {

bool Plain() { return comfort::NoteSpeed == 1.0f && comfort::VisualOffsetMs == 0.0f; }

struct Saved {
    TItem* item;
    float time, speed, scale, x, y;
};

void Quad(plat::Renderer& g, geo::Point a, geo::Point b, geo::Point c, geo::Point d) {
    g.DrawTriangle(a.x, a.y, b.x, b.y, c.x, c.y);
    g.DrawTriangle(a.x, a.y, c.x, c.y, d.x, d.y);
}

// The shape alone, filled in the current colour, radius r around (x, y).
void Shape(plat::Renderer& g, int line, float x, float y, float r) {
    switch (line) {
        case 0:  // a triangle, point up
            g.DrawTriangle(x, y - r, x + r * 0.95f, y + r * 0.75f, x - r * 0.95f, y + r * 0.75f);
            break;
        case 1:  // a square
            g.DrawRect(x - r * 0.78f, y - r * 0.78f, r * 1.56f, r * 1.56f);
            break;
        case 2: {  // a circle
            constexpr int kSides = 16;
            for (int i = 0; i < kSides; ++i) {
                const float a0 = float(i) * 6.2831853f / kSides, a1 = float(i + 1) * 6.2831853f / kSides;
                g.DrawTriangle(x, y, x + r * 0.9f * std::cos(a0), y + r * 0.9f * std::sin(a0),
                               x + r * 0.9f * std::cos(a1), y + r * 0.9f * std::sin(a1));
            }
            break;
        }
        case 3:  // a diamond
            Quad(g, {x, y - r}, {x + r, y}, {x, y + r}, {x - r, y});
            break;
        default: {  // a cross
            const float w = r * 0.36f;
            g.DrawRect(x - r, y - w, 2 * r, 2 * w);
            g.DrawRect(x - w, y - r, 2 * w, 2 * r);
            break;
        }
    }
}

}  // namespace

float ExtraLeadMs(float levelSpeed) {
    const float slower =
        std::max(0.0f, comfort::NoteSpeed - 1.0f) * float(geo::GryphTime) / std::max(levelSpeed, 0.01f);
    return slower + std::max(0.0f, comfort::VisualOffsetMs);
}

float ShownProgress(float progress, float speedCoef) {
    // Ahead by the visual offset (progress moves 1/30 of a unit a ms at speed 1),
    // then spread out from the catch line by the note speed.
    const float ahead = comfort::VisualOffsetMs / 30.0f * speedCoef;
    return geo::CatchTime + (progress + ahead - geo::CatchTime) / comfort::NoteSpeed;
}

void DrawLineSymbol(int line, float x, float y, float size) {
    auto& g = plat::Gfx();
    TGraphicsStateGuard keep;
    g.SetBlend(plat::BLEND_ALPHA);
    g.SetScale(1, 1);
    g.SetRotation(0);
    const int k = std::clamp(line, 0, 4);
    const float r = size / 2;
    g.SetColor(28, 14, 8);
    Shape(g, k, x, y, r + std::max(1.5f, r * 0.22f));
    const int* c = comfort::kAidColorsRGB[k];
    g.SetColor(c[0], c[1], c[2]);
    Shape(g, k, x, y, r);
}

void DrawItems(const std::vector<TItemRef>& items) {
    auto& g = plat::Gfx();
    const bool plain = Plain();
    std::vector<Saved> saved;
    if (!plain) {
        // Every item moves before any is drawn: a melody's band reads the
        // progress of the note before it.
        saved.reserve(items.size());
        for (const TItemRef& it : items) {
            if (!it || !it->OnSongClock) continue;
            TItem& i = *it;
            saved.push_back({&i, i.time, i.SpeedCoef, i.scale, i.pos ? i.pos->x : 0, i.pos ? i.pos->y : 0});
            i.time = ShownProgress(i.time, i.SpeedCoef);
            i.SpeedCoef /= comfort::NoteSpeed;
            i.scale = geo::ItemScale(std::min(i.time, 100.0f));
            if (i.pos) {
                const geo::Point p = geo::ItemPos(i.LineNum, i.time);
                i.pos->x = p.x;
                i.pos->y = p.y;
            }
        }
    }
    g.SetBlend(plat::BLEND_ALPHA);
    g.SetAlpha(1);
    for (const TItemRef& it : items) {
        if (!it) continue;
        it->Draw();
        if (!comfort::ColourAid) continue;
        auto* note = dynamic_cast<TNote*>(it.get());
        if (!note || !it->pos || it->time <= 22 || it->time > 100 || (it->PickUpStarted && it->time > geo::CatchTime))
            continue;
        DrawLineSymbol(it->LineNum, it->pos->x, it->pos->y, 30.0f * it->scale);
    }
    for (const Saved& s : saved) {
        s.item->time = s.time;
        s.item->SpeedCoef = s.speed;
        s.item->scale = s.scale;
        if (s.item->pos) {
            s.item->pos->x = s.x;
            s.item->pos->y = s.y;
        }
    }
}

void DrawAidStrings() {
    if (!comfort::ColourAid) return;
    auto& g = plat::Gfx();
    TGraphicsStateGuard keep;
    g.SetBlend(plat::BLEND_ALPHA);
    g.SetAlpha(1);
    g.SetScale(1, 1);
    g.SetRotation(0);
    // Over the strings the neck picture has, a little wider, from where the
    // neck comes out of the haze to the bottom of the screen.
    constexpr float kFar = 12, kNear = 99;
    for (int i = 0; i < 5; ++i) {
        const float x = geo::LineX(i);
        const int* c = comfort::kAidColorsRGB[i];
        g.SetColor(28, 14, 8);
        Quad(g, geo::NeckPoint(x - 0.8f, kFar), geo::NeckPoint(x + 0.8f, kFar), geo::NeckPoint(x + 0.8f, kNear),
             geo::NeckPoint(x - 0.8f, kNear));
        g.SetColor(c[0], c[1], c[2]);
        Quad(g, geo::NeckPoint(x - 0.5f, kFar), geo::NeckPoint(x + 0.5f, kFar), geo::NeckPoint(x + 0.5f, kNear),
             geo::NeckPoint(x - 0.5f, kNear));
    }
    // The catch rings are painted in the game's own colours: each gets its
    // line's shape in the aid's colour, as the notes that come to it.
    for (int i = 0; i < 5; ++i) {
        const geo::Point at = geo::ItemPos(i, geo::CatchTime);
        DrawLineSymbol(i, at.x, at.y, 26.0f);
    }
}

}  // namespace neckaid
