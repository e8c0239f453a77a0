/*
 * Draws contact sheets. WriteContactSheet reads the res.xml fragments, keeps the image and
 * animimage entries and passes them to SheetSvg, which lays them out in a grid under scope headers
 * and embeds each PNG from the stage directory as base64. Each SVG is written into the work
 * directory and rendered to a PNG: first one sheet for every picture, then one for each scope
 * group.
 */
#include "sheet.h"

#include <algorithm>
#include <map>

#include "files.h"
#include "platform/pixmap.h"
#include "reslist.h"
#include "svg.h"

namespace fs = std::filesystem;

namespace art {
namespace {

// Each cell is 200 by 186 and holds a 184 by 136 picture box, inset 8 across and 4 down, with two
// text lines below it; six cells make a row.
constexpr int kCols = 6, kCellW = 200, kCellH = 186, kImgW = 184, kImgH = 136, kMargin = 10, kHeader = 34;

// One sheet of entries grouped by scope; returns the SVG text.
std::string SheetSvg(const std::vector<reslist::Entry>& entries, const fs::path& stageDir, const std::string& title) {
    std::string body;
    int y = kMargin;
    body += Text(kMargin, y + 26, 26, title, FontLabel, pal::Cream, "start");
    y += kHeader + 6;
    // A sentinel scope, so the first entry opens a header.
    std::string scope = "\x01";
    int col = 0;
    for (auto& e : entries) {
        // Entries are grouped in the order they arrive, so a scope that shows up again after
        // another scope gets a second header.
        if (e.scope != scope) {
            // A partly filled row is closed before the header, so the new scope starts at column
            // 0.
            if (col) y += kCellH;
            col = 0;
            scope = e.scope;
            body += F("<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"2\" fill=\"%s\"/>\n", kMargin, y + 2,
                      kCols * kCellW, pal::Gold);
            body += Text(kMargin, y + 26, 22, "scope \"" + e.scope + "\"", FontLabel, pal::Gold, "start");
            y += kHeader;
        }
        int x = kMargin + col * kCellW;
        body += F("<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"url(#checker)\" stroke=\"#555\"/>\n",
                  x + 8, y + 4, kImgW, kImgH);
        fs::path file = stageDir / e.path;
        auto pm = plat::LoadPngFile(file.string());
        std::string info;
        // A file that cannot be loaded shows as a red MISSING cell instead of failing the sheet.
        if (!pm) {
            body += Text(x + 8 + kImgW / 2.0, y + 4 + kImgH / 2.0, 18, "MISSING", FontLabel, "#ff4040");
            info = "missing " + e.path;
        } else {
            // Pictures are only ever scaled down: a 368x136 image gets s = 0.5 and is drawn at
            // 184x68, centred with 34 units above and below.
            double s = std::min({1.0, double(kImgW) / pm->width, double(kImgH) / pm->height});
            double w = pm->width * s, h = pm->height * s;
            body +=
                F("<image x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" preserveAspectRatio=\"none\" "
                  "xlink:href=\"data:image/png;base64,%s\"/>\n",
                  x + 8 + (kImgW - w) / 2, y + 4 + (kImgH - h) / 2, w, h, Base64(ReadFile(file)).c_str());
            // The label gives the pixel size, then the frame layout for animimage entries, then
            // the handle, e.g. "256x64 anim 4 x 64x64 mid".
            info = F("%dx%d", pm->width, pm->height);
            if (e.kind == "animimage") info += F(" anim %d x %dx%d", e.frames, e.width, e.height);
            if (e.midhandle)
                info += " mid";
            else if (e.handlex || e.handley)
                info += F(" h%d,%d", e.handlex, e.handley);
        }
        body += Text(x + 8, y + kImgH + 22, 14, e.id, "font-family=\"DejaVu Sans Condensed\" font-weight=\"bold\"",
                     pal::Cream, "start");
        body += Text(x + 8, y + kImgH + 38, 12, info, "font-family=\"DejaVu Sans\"", "#b8b0c8", "start");
        if (++col == kCols) {
            col = 0;
            y += kCellH;
        }
    }
    // After the loop, y is the bottom of the last row, so the document height fits the content.
    if (col) y += kCellH;
    y += kMargin;
    std::string defs =
        "<pattern id=\"checker\" width=\"16\" height=\"16\" patternUnits=\"userSpaceOnUse\">"
        "<rect width=\"16\" height=\"16\" fill=\"#3a3a44\"/><rect width=\"8\" height=\"8\" fill=\"#4a4a56\"/>"
        "<rect x=\"8\" y=\"8\" width=\"8\" height=\"8\" fill=\"#4a4a56\"/></pattern>\n";
    int W = kCols * kCellW + 2 * kMargin;
    // The background rect goes before the body so that everything else draws over it.
    return Doc(W, y, F("<rect width=\"%d\" height=\"%d\" fill=\"#1d1826\"/>\n", W, y) + body, defs);
}

}  // namespace

bool WriteContactSheet(const std::vector<std::string>& resFragments, const fs::path& stageDir, const fs::path& workDir,
                       const std::string& sheetPng) {
    // A fragment that cannot be read parses as empty text and adds no pictures.
    std::vector<reslist::Entry> pics;
    for (auto& f : resFragments)
        for (auto& e : reslist::ParseFile(f))
            if (e.kind == "image" || e.kind == "animimage") pics.push_back(e);
    fs::create_directories(workDir);
    fs::create_directories(fs::path(sheetPng).parent_path());
    bool ok = RenderSvg(SheetSvg(pics, stageDir, F("Riff Islands - every picture (%zu)", pics.size())),
                        workDir / "contact_sheet.svg", sheetPng);
    // Per-scope sheets, easier to look at closely. Skin scopes share one sheet.
    std::map<std::string, std::vector<reslist::Entry>> groups;
    // Every scope other than init, orv, menu and gryph goes into the single "skins" group.
    for (auto& e : pics) {
        std::string g =
            (e.scope == "init" || e.scope == "orv" || e.scope == "menu" || e.scope == "gryph") ? e.scope : "skins";
        groups[g].push_back(e);
    }
    fs::path base = fs::path(sheetPng);
    // std::map orders the groups by name, so the sheets render alphabetically; with sheetPng
    // "out/sheet.png", the menu group goes to "out/sheet_menu.png".
    for (auto& [g, list] : groups) {
        fs::path out = base.parent_path() / (base.stem().string() + "_" + g + ".png");
        // RenderSvg is called before the && ok test, so every group is still rendered after an
        // earlier failure; ok ends up false if any sheet failed.
        ok = RenderSvg(SheetSvg(list, stageDir, "Riff Islands - " + g), workDir / ("contact_sheet_" + g + ".svg"),
                       out) &&
             ok;
    }
    if (!ok) std::fprintf(stderr, "ri-artgen: contact sheet failed\n");
    return ok;
}

}  // namespace art
