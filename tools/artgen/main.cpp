// ri-artgen <art source dir> <work dir> <pak stage dir> <data dir> [<res fragment>... --sheet <png>]
//
// Generates every picture, rasterises the SVGs whose text changed since the
// last run (cached in the work dir) and writes the procedural sprites and
// media/skins.xml only when their bytes change, so an unchanged picture keeps
// its file and its timestamp. With --sheet it also draws the contact sheet.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "artgen.h"
#include "files.h"
#include "preview.h"
#include "sheet.h"

namespace fs = std::filesystem;

namespace {

bool WriteIfChanged(const fs::path& p, const std::string& bytes) {
    bool ok = false;
    if (fs::exists(p) && art::ReadFile(p, &ok) == bytes && ok) return false;
    fs::create_directories(p.parent_path());
    fs::path tmp = p;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary);
        out << bytes;
    }
    fs::rename(tmp, p);
    return true;
}

// Hand-written pictures: content/art/svg/<dir>/<name>.svg becomes gfx/<dir>/<name>.png.
void AddHandWritten(art::Pack& pack, const fs::path& svgDir) {
    if (!fs::exists(svgDir)) return;
    for (auto& e : fs::recursive_directory_iterator(svgDir)) {
        if (!e.is_regular_file() || e.path().extension() != ".svg") continue;
        fs::path rel = fs::relative(e.path(), svgDir);
        rel.replace_extension(".png");
        pack.Svg(rel.generic_string(), art::ReadFile(e.path()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: ri-artgen <art dir> <work dir> <pak stage> <data dir> [res.xml... --sheet out.png]\n");
        return 2;
    }
    fs::path artDir = argv[1], work = argv[2], stage = argv[3], data = argv[4];
    std::vector<std::string> resFiles;
    std::string sheetOut;
    for (int i = 5; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--sheet" && i + 1 < argc)
            sheetOut = argv[++i];
        else
            resFiles.push_back(a);
    }

    art::Pack pack;
    AddHandWritten(pack, artDir / "svg");
    art::GenInit(pack);
    art::GenParticles(pack);
    art::GenGryph(pack);
    art::GenSkins(pack);
    art::GenMenu(pack);
    art::GenUi(pack);
    art::GenMap(pack);
    art::GenPrizes(pack);
    art::GenHelp(pack);

    const fs::path gfx = stage / "media" / "gfx";
    int failures = 0;

    // SVG pictures: rasterise those whose SVG text (or missing PNG) asks for it.
    std::vector<std::pair<fs::path, fs::path>> jobs;
    for (auto& [rel, svg] : pack.Svgs()) {
        fs::path svgPath = work / "svg" / rel;
        svgPath.replace_extension(".svg");
        fs::path pngPath = gfx / rel;
        bool changed = WriteIfChanged(svgPath, svg);
        if (changed || !fs::exists(pngPath)) jobs.emplace_back(svgPath, pngPath);
    }
    std::atomic<size_t> next{0};
    std::atomic<int> failed{0};
    auto worker = [&] {
        for (size_t i; (i = next++) < jobs.size();) {
            auto& [svgPath, pngPath] = jobs[i];
            fs::create_directories(pngPath.parent_path());
            fs::path tmp = pngPath;
            tmp += ".part";
            std::string cmd = "rsvg-convert -o " + art::ShellQuote(tmp) + " " + art::ShellQuote(svgPath);
            if (std::system(cmd.c_str()) != 0) {
                std::fprintf(stderr, "ri-artgen: rsvg-convert failed for %s\n", svgPath.c_str());
                fs::remove(svgPath);  // so the next run tries again
                ++failed;
                continue;
            }
            fs::rename(tmp, pngPath);
        }
    };
    unsigned n = std::max(1u, std::min(2u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < n; ++t) threads.emplace_back(worker);
    for (auto& t : threads) t.join();
    failures += failed;

    // Procedural sprites.
    size_t pngWritten = 0;
    for (auto& [rel, pm] : pack.Pngs()) {
        std::vector<uint8_t> bytes;
        if (!plat::EncodePng(*pm, bytes)) {
            std::fprintf(stderr, "ri-artgen: cannot encode %s\n", rel.c_str());
            ++failures;
            continue;
        }
        if (WriteIfChanged(gfx / rel, std::string(bytes.begin(), bytes.end()))) ++pngWritten;
    }
    for (auto& [rel, text] : pack.Files()) WriteIfChanged(data / rel, text);

    std::printf("ri-artgen: %zu pictures, %zu rasterised, %zu sprites rewritten\n",
                pack.Svgs().size() + pack.Pngs().size(), jobs.size(), pngWritten);

    if (!sheetOut.empty() && failures == 0) {
        if (!art::WriteContactSheet(resFiles, stage, work, sheetOut)) ++failures;
        if (!art::WritePreviews(resFiles, stage, data, work, fs::path(sheetOut).parent_path())) ++failures;
    }
    return failures ? 1 : 0;
}
