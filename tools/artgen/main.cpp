// ri-artgen <art source dir> <work dir> <pak stage dir> <data dir> [<res fragment>... --sheet <png>]
//
// Generates every picture, rasterises the SVGs whose text changed since the
// last run (cached in the work dir) and writes the procedural sprites and
// media/skins.xml only when their bytes change, so an unchanged picture keeps
// its file and its timestamp. With --sheet it also draws the contact sheet.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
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

// Every generated picture (the hand-written SVGs have no words).
void GenerateAll(art::Pack& pack) {
    art::GenInit(pack);
    art::GenParticles(pack);
    art::GenGryph(pack);
    art::GenSkins(pack);
    art::GenMenu(pack);
    art::GenUi(pack);
    art::GenMap(pack);
    art::GenPrizes(pack);
    art::GenHelp(pack);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: ri-artgen <art dir> <work dir> <pak stage> <data dir> [res.xml... --sheet out.png]\n");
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
    GenerateAll(pack);

    const fs::path gfx = stage / "media" / "gfx";
    int failures = 0;

    // SVG pictures: rasterise those whose SVG text (or missing PNG) asks for
    // it, at 1x and three times as large (name@3x.png), which the game draws
    // from on scaled-up screens, brought down to the screen's own scale (a
    // 2x copy of everything would add half as much again to the package). A
    // soft picture (a glow) gets no larger copy.
    struct Job {
        fs::path svg, png;
        int zoom;
    };
    std::vector<Job> jobs;
    auto addJob = [&](const std::string& rel, const std::string& svg, bool soft) {
        fs::path svgPath = work / "svg" / rel;
        svgPath.replace_extension(".svg");
        fs::path pngPath = gfx / rel;
        bool changed = WriteIfChanged(svgPath, svg);
        for (int zoom : {3, 1}) {  // the slower first, so the two workers end together
            fs::path out = pngPath;
            if (zoom > 1) out.replace_filename(pngPath.stem().string() + "@" + std::to_string(zoom) + "x.png");
            if (zoom > 1 && soft) {
                fs::remove(out);  // made before the picture was known to be soft
                continue;
            }
            if (changed || !fs::exists(out)) jobs.push_back(Job{svgPath, out, zoom});
        }
    };
    for (auto& [rel, svg] : pack.Svgs()) addJob(rel, svg, pack.Soft(rel));

    // Every translation's word list (content/text/art.<code>.txt) draws the
    // pictures again in its language; a picture whose drawing comes out
    // different (it has words) is kept beside the English one as
    // name.<code>.png, which the game loads while that language is chosen.
    const fs::path textDir = artDir.parent_path() / "text";
    size_t variants = 0;
    if (fs::exists(textDir)) {
        std::vector<fs::path> lists;
        for (auto& e : fs::directory_iterator(textDir)) {
            const std::string name = e.path().filename().string();
            if (name.rfind("art.", 0) == 0 && e.path().extension() == ".txt") lists.push_back(e.path());
        }
        std::sort(lists.begin(), lists.end());
        for (const fs::path& list : lists) {
            std::string code = list.stem().string().substr(4);  // "art.pt-BR" -> "pt-BR"
            for (char& c : code) c = char(std::tolower(static_cast<unsigned char>(c)));
            std::map<std::string, std::string> words;
            std::string error;
            if (!art::ParseWords(art::ReadFile(list), words, error)) {
                std::fprintf(stderr, "ri-artgen: %s: %s\n", list.c_str(), error.c_str());
                ++failures;
                continue;
            }
            art::SetWords(std::move(words));
            art::Pack local;
            GenerateAll(local);
            for (auto& [rel, svg] : local.Svgs()) {
                auto english = pack.Svgs().find(rel);
                if (english != pack.Svgs().end() && english->second == svg) continue;
                fs::path variant = rel;
                variant.replace_extension("." + code + ".png");
                addJob(variant.generic_string(), svg, pack.Soft(rel));
                ++variants;
            }
        }
        art::SetWords({});
    }
    std::atomic<size_t> next{0};
    std::atomic<int> failed{0};
    auto worker = [&] {
        for (size_t i; (i = next++) < jobs.size();) {
            const fs::path& svgPath = jobs[i].svg;
            const fs::path& pngPath = jobs[i].png;
            fs::create_directories(pngPath.parent_path());
            fs::path tmp = pngPath;
            tmp += ".part";
            std::string cmd = "rsvg-convert -o " + art::ShellQuote(tmp) + " " + art::ShellQuote(svgPath);
            if (jobs[i].zoom > 1) cmd += " -z " + std::to_string(jobs[i].zoom);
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

    std::printf("ri-artgen: %zu pictures, %zu in other languages, %zu rasterised, %zu sprites rewritten\n",
                pack.Svgs().size() + pack.Pngs().size(), variants, jobs.size(), pngWritten);

    if (!sheetOut.empty() && failures == 0) {
        if (!art::WriteContactSheet(resFiles, stage, work, sheetOut)) ++failures;
        if (!art::WritePreviews(resFiles, stage, data, work, fs::path(sheetOut).parent_path())) ++failures;
    }
    return failures ? 1 : 0;
}
