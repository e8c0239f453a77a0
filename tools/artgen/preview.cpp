// Mock screenshots: the pictures composed the way the game draws them (at
// their handles, scaled, faded, rotated), to check that they line up with the
// playfield geometry before the game itself can show them.
#include "preview.h"

#include <cmath>
#include <map>
#include <sstream>

#include "files.h"
#include "game/geometry.h"
#include "platform/pixmap.h"
#include "reslist.h"
#include "svg.h"

namespace fs = std::filesystem;

namespace art {
namespace {

// A picture loaded for drawing: its resource entry, the whole PNG file as base64 for embedding,
// and the pixel size of the full image (the whole sheet for an animation).
struct Pic {
    reslist::Entry e;
    std::string uri;
    int w = 0, h = 0;
};

// Builds one 800×600 SVG: Draw and Raw append fragments to the body in call order, so later calls
// paint over earlier ones. Svg then adds a def for each picture that was actually drawn. Each
// picture is embedded once, however often it is drawn.
class Composer {
public:
    Composer(const std::vector<reslist::Entry>& entries, const fs::path& stage) : stage_(stage) {
        // Ids are keyed in lower case. A later entry with the same id overwrites an earlier one.
        for (auto& e : entries) byId_[reslist::Lower(e.id)] = e;
    }
    // Draws picture `id` the way the game does: handle at (x, y).
    void Draw(const std::string& id, double x, double y, double scale = 1, double alpha = 1, double rot = 0,
              int frame = 0, const char* blend = nullptr) {
        // An unknown id or an unreadable PNG is drawn as red "?id" text at the handle, so the gap
        // shows in the preview instead of being silently dropped.
        Pic* p = Get(id);
        if (!p) {
            body_ += Text(x, y, 14, "?" + id, FontSans, "#f00");
            return;
        }
        // For an animimage the frame size comes from the entry. Any other kind is one frame the
        // size of the whole image.
        int fw = p->e.kind == "animimage" ? p->e.width : p->w, fh = p->e.kind == "animimage" ? p->e.height : p->h;
        double hx = p->e.midhandle ? fw / 2.0 : p->e.handlex, hy = p->e.midhandle ? fh / 2.0 : p->e.handley;
        // Frames are laid out left to right, then top to bottom. Both max calls keep the divisions
        // away from zero. Example: a sheet 256 wide with frames 64×64 gives cols = 4, so frame 5
        // sits at fx = 64, fy = 64.
        int cols = std::max(1, p->w / std::max(1, fw));
        double fx = (frame % cols) * fw, fy = (frame / cols) * fh;
        std::string style = blend ? F(" style=\"mix-blend-mode:%s\"", blend) : "";
        // Read the transform right to left: the handle is moved to the origin, then scaled,
        // rotated by rot degrees, and placed at (x, y). The nested svg's viewBox crops the
        // referenced image to the chosen frame.
        body_ +=
            F("<g transform=\"translate(%.2f %.2f) rotate(%.2f) scale(%.3f) translate(%.2f %.2f)\" opacity=\"%.3f\"%s>"
              "<svg width=\"%d\" height=\"%d\" viewBox=\"%.0f %.0f %d %d\"><use xlink:href=\"#%s\"/></svg></g>\n",
              x, y, rot, scale, -hx, -hy, alpha, style.c_str(), fw, fh, fx, fy, fw, fh, Key(id).c_str());
    }
    void Raw(const std::string& s) { body_ += s; }
    // The black rectangle comes first in the body, so it acts as the backdrop behind everything
    // drawn.
    std::string Svg() {
        std::string defs;
        for (auto& [k, p] : used_)
            defs += F("<image id=\"%s\" width=\"%d\" height=\"%d\" xlink:href=\"data:image/png;base64,%s\"/>\n",
                      k.c_str(), p.w, p.h, p.uri.c_str());
        return Doc(800, 600, "<rect width=\"800\" height=\"600\" fill=\"#000\"/>\n" + body_, defs);
    }

private:
    // The lower-case key lets ids that differ only in case share one def. The "i_" prefix gives
    // the def id a fixed lead-in.
    static std::string Key(const std::string& id) { return "i_" + reslist::Lower(id); }
    // Caches by key. A failed lookup or load caches nothing, so each later Draw of that id retries
    // and draws the red marker again.
    Pic* Get(const std::string& id) {
        std::string k = Key(id);
        auto u = used_.find(k);
        if (u != used_.end()) return &u->second;
        auto it = byId_.find(reslist::Lower(id));
        if (it == byId_.end()) return nullptr;
        fs::path f = stage_ / it->second.path;
        auto pm = plat::LoadPngFile(f.string());
        if (!pm) return nullptr;
        // The pixmap is used only for the size. The embedded data is the file's own bytes, read a
        // second time.
        Pic p{it->second, Base64(ReadFile(f)), pm->width, pm->height};
        return &(used_[k] = p);
    }
    fs::path stage_;
    std::map<std::string, reslist::Entry> byId_;
    std::map<std::string, Pic> used_;
    std::string body_;
};

// A note at progress t on a line, as an item draws itself.
void Item(Composer& c, const std::string& id, int line, double t, int frame = 0) {
    geo::Point p = geo::ItemPos(line, float(t));
    // Scale follows the item's progress t. The item is drawn fully opaque and unrotated.
    c.Draw(id, p.x, p.y, geo::ItemScale(float(t)), 1, 0, frame);
}

// The long-note tail triangles, as TNote computes them.
void Tail(Composer& c, int line, double head, double tail) {
    float x = geo::LineX(line);
    // The quad is 10 units wide at the head and 8 at the tail, centred on the line's x.
    geo::Point a = geo::NeckPoint(x - 5, float(head)), b = geo::NeckPoint(x + 5, float(head));
    geo::Point cc = geo::NeckPoint(x - 4, float(tail)), d = geo::NeckPoint(x + 4, float(tail));
    // The vertices go a, b, d, cc, so the outline runs around the quad without crossing itself.
    c.Raw(
        F("<path d=\"M%.1f,%.1f L%.1f,%.1f L%.1f,%.1f L%.1f,%.1f Z\" fill=\"%s\" opacity=\"0.7\" "
          "style=\"mix-blend-mode:screen\"/>\n",
          a.x, a.y, b.x, b.y, d.x, d.y, cc.x, cc.y, LineColor(line).c_str()));
}

// Two glow layers per eye: FX2 first, then FX1 on top rotated 30°. Both alphas are scaled by mult.
void Eyes(Composer& c, const std::vector<geo::Point>& eyes, double mult) {
    for (auto& e : eyes) c.Draw("IMAGE_GRYPH_EYE_FX2", e.x, e.y, geo::EyeFxScale, 0.8 * mult);
    for (auto& e : eyes) c.Draw("IMAGE_GRYPH_EYE_FX1", e.x, e.y, geo::EyeFxScale, 0.75 * mult, 30);
}

// Uses the first skin tag whose id matches and reads four "x y" attributes in a fixed order. With
// no matching skin it returns an empty list, and Eyes then draws nothing.
std::vector<geo::Point> SkinEyes(const fs::path& skinsXml, const std::string& skin) {
    for (auto& t : reslist::Tags(ReadFile(skinsXml))) {
        if (t.name != "skin" || reslist::Attr(t, "id") != skin) continue;
        std::vector<geo::Point> out;
        for (const char* a : {"glaz1_1", "glaz1_2", "glaz2_1", "glaz2_2"}) {
            std::istringstream v(reslist::Attr(t, a));
            geo::Point p;
            v >> p.x >> p.y;
            out.push_back(p);
        }
        return out;
    }
    return {};
}

}  // namespace

// Each preview is composed and rendered on its own. A failed render clears ok but does not stop
// the remaining previews.
bool WritePreviews(const std::vector<std::string>& resFragments, const fs::path& stage, const fs::path& data,
                   const fs::path& work, const fs::path& outDir) {
    std::vector<reslist::Entry> all;
    for (auto& f : resFragments)
        for (auto& e : reslist::ParseFile(f)) all.push_back(e);
    fs::create_directories(outDir);
    bool ok = true;
    // The loading screen at 60 %.
    {
        Composer c(all, stage);
        c.Draw("IMAGE_LOADING_BACK", 0, 0);
        c.Draw("IMAGE_LOADING_STONE", geo::LoadingStonePos.x, geo::LoadingStonePos.y, 1, 1, 0, 3);
        // 400 - 210 = 190, the same x as the clipping svg below, so the empty bar and the full bar
        // coincide.
        c.Draw("IMAGE_LOADING_EMPTY", 400 - 210, geo::LoadingBarY);
        // The full bar is drawn at 0,0 inside a viewport 252 px wide with overflow hidden. 252 px
        // is 60 % of a 420 px bar, the width the 400 - 210 centring implies.
        c.Raw(F("<svg x=\"190\" y=\"%d\" width=\"252\" height=\"30\" overflow=\"hidden\">", geo::LoadingBarY));
        c.Draw("IMAGE_LOADING_FULL", 0, 0);
        c.Raw("</svg>\n");
        // Putting ok after && keeps RenderSvg from being skipped once an earlier render has
        // failed.
        ok = RenderSvg(c.Svg(), work / "preview_loading.svg", outDir / "preview_loading.png") && ok;
    }
    // The main menu at rest, and the story map of a player at level 13.
    {
        Composer c(all, stage);
        c.Draw("IMAGE_MENU_BACK", 0, 0);
        c.Draw("IMAGE_MENU_SUN", geo::MenuSunPos.x, geo::MenuSunPos.y, geo::MenuSunScale, 1, 10);
        c.Draw("IMAGE_MENU_ANIMAL_1", 560, geo::MenuAnimalY[0]);
        c.Draw("IMAGE_MENU_ANIMAL_2", 200, geo::MenuAnimalY[1]);
        c.Draw("IMAGE_MENU_ANIMAL_3", 600, geo::MenuAnimalY[2]);
        c.Draw("IMAGE_MENU_BACK_LAYER1", 0, 0);
        c.Draw("IMAGE_MENU_FRAME", 400 - 160, geo::MenuFrameY);
        c.Draw("IMAGE_MENU_LOGO", 400 - 230, 0);
        c.Draw("IMAGE_MENU_MODE1_ON", 400 - 120, 190);
        c.Draw("IMAGE_MENU_OPTIONS", 40, 230);
        c.Draw("IMAGE_MENU_HELP", 40, 290);
        c.Draw("IMAGE_MENU_SCORES", 570, 230);
        c.Draw("IMAGE_MENU_EXIT", 570, 290);
        c.Draw("IMAGE_ORV_LOGO_NA", 648, 12);  // where gui.xml puts the logo button
        // Both statues get an eye and two pupils. In the menu the pupils are shifted by (+2, -1);
        // the map draws them unshifted.
        for (auto* st : {&geo::StatueLeft, &geo::StatueRight}) {
            c.Draw(st == &geo::StatueLeft ? "IMAGE_MENU_EYE_LEFT" : "IMAGE_MENU_EYE_RIGHT", st->eyePos.x, st->eyePos.y);
            c.Draw("IMAGE_MENU_EYE_ZRACHOK", st->pupil1.x + 2, st->pupil1.y - 1);
            c.Draw("IMAGE_MENU_EYE_ZRACHOK", st->pupil2.x + 2, st->pupil2.y - 1);
        }
        ok = RenderSvg(c.Svg(), work / "preview_menu.svg", outDir / "preview_menu.png") && ok;
    }
    {
        Composer c(all, stage);
        c.Draw("IMAGE_STORY_BACK", 0, 0, 2);
        c.Draw("IMAGE_STORY_ISLANDS", 0, 0);
        // The totems are IMAGE_STORY_001 to IMAGE_STORY_004.
        for (int k = 0; k < 4; ++k) c.Draw(F("IMAGE_STORY_%03d", k + 1), geo::Totems[k].x, geo::Totems[k].y);
        // Of the 28 points, level 13 is the current one (a star), lower levels are passed, and
        // higher ones are locked. Point 9 also gets a highlight beneath it.
        for (int i = 0; i < 28; ++i) {
            double cx = geo::StoryPoints[i].x + 12, cy = geo::StoryPoints[i].y + 12;
            int num = i + 1;
            if (num == 9) c.Draw("IMAGE_STORY_HIGHLIGHT", cx, cy);
            c.Draw(num == 13 ? "IMAGE_STORY_STAR" : (num < 13 ? "IMAGE_STORY_POINT" : "IMAGE_STORY_LOCKED"), cx, cy);
            // Only reached levels show stars. num % 4 of the three are fully opaque and the rest
            // are at half alpha. For example, num = 6 gives 2 full stars and 1 faint one.
            if (num <= 13)
                for (int s = 0; s < 3; ++s)
                    c.Draw("IMAGE_STORY_LEVELSTAR", cx + geo::LevelStarOffsets[s].x, cy + geo::LevelStarOffsets[s].y, 1,
                           s < (num % 4) ? 1 : 0.5);
        }
        c.Draw("IMAGE_MENU_BUTTONBACK", 286, 534);  // the map buttons as gui.xml places them
        c.Draw("IMAGE_MENU_BUTTON1", 372, 536);
        for (auto* st : {&geo::StatueLeft, &geo::StatueRight}) {
            c.Draw(st == &geo::StatueLeft ? "IMAGE_MENU_EYE_LEFT" : "IMAGE_MENU_EYE_RIGHT", st->eyePos.x, st->eyePos.y);
            c.Draw("IMAGE_MENU_EYE_ZRACHOK", st->pupil1.x, st->pupil1.y);
            c.Draw("IMAGE_MENU_EYE_ZRACHOK", st->pupil2.x, st->pupil2.y);
        }
        ok = RenderSvg(c.Svg(), work / "preview_map.svg", outDir / "preview_map.png") && ok;
    }
    // Play in each skin: warm-up rising in one, a gold rush in another.
    const char* skins[] = {"dusk", "lagoon", "ember", "storm"};
    for (int si = 0; si < 4; ++si) {
        std::vector<reslist::Entry> scoped;
        // Each skin sees only its own entries plus the shared gryph and init scopes, so same-named
        // pictures from other skins cannot be picked.
        for (auto& e : all)
            if (e.scope == skins[si] || e.scope == "gryph" || e.scope == "init") scoped.push_back(e);
        auto eyes = SkinEyes(data / "media" / "skins.xml", skins[si]);
        for (int mood = 0; mood < 2; ++mood) {
            bool rush = mood == 1;
            Composer c(scoped, stage);
            c.Draw("IMAGE_BACK_MAIN", 0, 0, 2);
            c.Draw("IMAGE_BACK_BLUESKY", 0, 0, 2, rush ? 1 : 0.45);
            if (rush) c.Draw("IMAGE_BACK_YELLOWSKY", 0, 0, 2, 1);
            Eyes(c, eyes, rush ? 1 : 0.6);
            if (rush)
                c.Draw("IMAGE_GRYPH_GOLD_FLARE", geo::GoldFlarePos.x, geo::GoldFlarePos.y, geo::GoldFlareScale, 1, 17);
            c.Draw("IMAGE_GRYPH_BACK", 0, 0);
            c.Draw("IMAGE_GRYPH_LIGHT", 0, 0, 1, rush ? 0.9 : 0.35);
            // In warm-up the alpha is 0, so the layer is present but invisible.
            c.Draw("IMAGE_GRYPH_LINES_LIGHT", 0, 0, 2, rush ? 0.6 : 0.0, 0, 0, "screen");
            // Items, far first.
            Tail(c, 3, 39, 20);
            Item(c, "IMAGE_ITEM_NOTE_ANIM_4", 3, 40, 2);
            Item(c, "IMAGE_ITEM_FRET", 2, 30);
            Item(c, "IMAGE_ITEM_NOTE_2", 1, 52);
            Item(c, "IMAGE_ITEM_BONUS50_6", 4, 58, 1);
            Item(c, "IMAGE_ITEM_NOTE_ANIM_1", 0, 66, 5);
            Item(c, "IMAGE_ITEM_NOTE_ANIM_5", 4, 74, 0);
            if (rush) {
                // These (line, t) pairs repeat the notes drawn above, so each gold light lands on
                // a note at the same scale.
                for (auto [l, t] : {std::pair{3, 40.0}, {1, 52.0}, {0, 66.0}, {4, 74.0}}) {
                    geo::Point q = geo::ItemPos(l, float(t));
                    c.Draw("IMAGE_ITEM_GOLD_LIGHT", q.x, q.y, geo::ItemScale(float(t)), 0.8, 0, 0, "screen");
                }
            }
            Tail(c, 2, 80.5, 62);
            Item(c, "IMAGE_ITEM_NOTE_ANIM_3", 2, 80.5, 4);
            // Pick on line 2 with its lights; line 2 lit by a held note, line 0 showing a miss.
            geo::Point pk = geo::ItemPos(2, geo::CatchTime);
            c.Draw(rush ? "IMAGE_GRYPH_BAT_GOLD" : "IMAGE_GRYPH_BAT_MAIN", pk.x, pk.y, 1.05);
            for (int i = 0; i < 5; ++i) {
                double a = i == 2 ? 1.0 : 0.1;
                if (i == 0)
                    c.Draw(F("IMAGE_GRYPH_LINE_BAD_%d", i + 1), geo::LineLightPos[i].x, geo::LineLightPos[i].y, 1, 1);
                else
                    c.Draw(F("IMAGE_GRYPH_LINE_LIGHT_%d", i + 1), geo::LineLightPos[i].x, geo::LineLightPos[i].y, 1, a);
            }
            c.Draw(rush ? "IMAGE_GRYPH_BAT_X4" : "IMAGE_GRYPH_BAT_X2", pk.x, pk.y, 1.2);
            // The melody row (3 of 4 played, one missed), a message and a hint.
            const int* r = geo::NoteLineRect;
            int n = 4;
            for (int k = 1; k <= n; ++k) {
                // The row is centred on the rect. With n = 4, k = 1 starts 61.5 left of the centre
                // x (r[2] / 2 is an integer division), and each further circle steps by
                // NoteLineCircleStep.
                double x = r[0] + r[2] / 2 - 20.5 * n + 20.5 + (k - 1) * geo::NoteLineCircleStep;
                c.Draw(F("IMAGE_NOTELINE_CIRCLE_%d", k), x, r[1] + r[3] / 2, 1, k <= 3 ? 1 : 0.5);
                // The fail mark goes over circle 2, the missed one.
                if (k == 2) c.Draw("IMAGE_NOTELINE_CIRCLE_FAIL", x, r[1] + r[3] / 2);
            }
            // The rush shows message 6 and play shows message 1. MessagesPos is indexed from zero,
            // hence m - 1.
            int m = rush ? 6 : 1;
            c.Draw(F("IMAGE_MESSAGE_%d", m), geo::MessagesPos[m - 1].x, geo::MessagesPos[m - 1].y);
            if (!rush) c.Draw("IMAGE_HINT_3", geo::HintWindowRect[0], geo::HintWindowRect[1]);
            // The score is right-aligned at x 780 via the "end" anchor.
            c.Raw(Text(780, 50, 30, rush ? "48200" : "12400", FontLabel, pal::Cream, "end", 4));
            // The name gives, for example, preview_dusk_play or preview_storm_goldrush, used for
            // both the .svg and the .png.
            std::string name = F("preview_%s_%s", skins[si], rush ? "goldrush" : "play");
            ok = RenderSvg(c.Svg(), work / (name + ".svg"), outDir / (name + ".png")) && ok;
        }
    }
    return ok;
}

}  // namespace art
