// ri-artgen: every picture of the content pack.
//
// The generators below describe each picture as SVG text (or, for procedural
// sprites, as pixels); the driver in main.cpp rasterises what changed with
// rsvg-convert into the pack's staging folder and writes media/skins.xml.
#pragma once
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "platform/pixmap.h"
#include "svg.h"

namespace art {

class Pack {
public:
    // rel: path of the PNG under media/gfx/, e.g. "gryph/pick_main.png".
    void Svg(const std::string& rel, std::string svg) { svgs_[rel] = std::move(svg); }
    // A picture blurred all over (a glow, a beam of light): drawn larger it
    // looks the same from its 1x copy, so no larger copy is made of it. That
    // keeps the package and, on a large screen, the memory of a level small.
    void SoftSvg(const std::string& rel, std::string svg) {
        soft_.insert(rel);
        Svg(rel, std::move(svg));
    }
    bool Soft(const std::string& rel) const { return soft_.count(rel) != 0; }
    void Png(const std::string& rel, std::shared_ptr<plat::Pixmap> pm) { pngs_[rel] = std::move(pm); }
    // A plain file of the data folder (path relative to it).
    void DataFile(const std::string& rel, std::string text) { files_[rel] = std::move(text); }

    const std::map<std::string, std::string>& Svgs() const { return svgs_; }
    const std::map<std::string, std::shared_ptr<plat::Pixmap>>& Pngs() const { return pngs_; }
    const std::map<std::string, std::string>& Files() const { return files_; }

private:
    std::map<std::string, std::string> svgs_;
    std::map<std::string, std::shared_ptr<plat::Pixmap>> pngs_;
    std::map<std::string, std::string> files_;
    std::set<std::string> soft_;
};

// One function per resource scope or screen.
void GenInit(Pack& p);       // loading screen
void GenParticles(Pack& p);  // IMAGE_PARTICLE_01..10 (pixels)
void GenGryph(Pack& p);      // pick, notes, fret, bonuses, lights, messages, circles, hints
void GenSkins(Pack& p);      // four skins: skies, neck, neck lights; media/skins.xml
void GenMenu(Pack& p);       // main menu landscape, animals, sun, frame, logo, buttons, statues
void GenUi(Pack& p);         // dialog frame, forms, dialog buttons, labels, result pictures
void GenMap(Pack& p);        // story map
void GenPrizes(Pack& p);     // the 18 prize icons
void GenHelp(Pack& p);       // help pages 1-6

// Shared drawing pieces (pieces.cpp). Each returns SVG body text and adds
// the gradients it needs to `defs`.
// A note gem of line `line` centred at (cx, cy), width w; shine 0..1 moves the
// glint across it; starred adds the star emblem.
std::string NoteGem(std::string& defs, int line, double cx, double cy, double w, double shine, bool starred);
// The pick (plectrum), tip up, centred at (cx, cy), height h; kind 0 stone, 1 silver, 2 gold.
std::string Pick(std::string& defs, double cx, double cy, double h, int kind);
// A five-pointed star with outline, centred, outer radius r: gold, or an empty carved socket.
std::string GoldStar(std::string& defs, double cx, double cy, double r, bool empty = false);
// A carved stone panel (rounded rectangle with bevel, cracks and moss).
std::string StonePanel(std::string& defs, double x, double y, double w, double h, double r, int seed = 0,
                       const char* base = pal::Stone);
// A stone idol head whose eye sockets are centred on eyeL and eyeR.
// style 0..3 varies the carving; eyeGlow > 0 paints the eyes lit.
std::string IdolHead(std::string& defs, Pt eyeL, Pt eyeR, int style, const char* stone, const char* stoneDark,
                     double eyeGlow = 0);
// A statue for the menu and map corners, eye sockets on the pupils' rest positions.
std::string Statue(std::string& defs, Pt pupilA, Pt pupilB, int style);
// A palm tree with its foot at (x, y), height h, leaning by lean degrees.
std::string Palm(std::string& defs, double x, double y, double h, double lean, const char* trunk, const char* leaf,
                 const char* leafDark);
// A fret bar as drawn across the neck, centred at (cx, cy), width w, height h.
std::string FretBar(std::string& defs, double cx, double cy, double w, double h);

}  // namespace art
