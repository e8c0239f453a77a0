// Reading the data files at start-up: res.xml and gui.xml (a few hundred
// elements each, budget well under 5 ms each), the archive directory and the
// resource registration.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "data/archive.h"
#include "data/resources.h"
#include "data/xml.h"

namespace {

// A res.xml-like document of `n` elements in scopes of 50.
std::string MakeDocument(int n) {
    std::string s = "<?xml version=\"1.0\"?>\n<!-- generated -->\n<res>\n";
    for (int i = 0; i < n; ++i) {
        if (i % 50 == 0) {
            if (i) s += "</resources>\n";
            s += "<resources id=\"scope" + std::to_string(i / 50) + "\">\n";
            s += "  <setdefaults path=\"media/gfx/scope" + std::to_string(i / 50) + "/\" idprefix=\"IMAGE_\"/>\n";
        }
        s += "  <image id=\"PICTURE_" + std::to_string(i) + "\" path=\"picture_" + std::to_string(i) +
             ".png\" midhandle=\"1\" handlex=\"12\" handley=\"34\"/>\n";
    }
    s += "</resources>\n</res>\n";
    return s;
}

void BM_XmlParse500(benchmark::State& state) {
    const std::string doc = MakeDocument(500);
    for (auto _ : state) {
        sdXMLnodeRef r = XmlParse(reinterpret_cast<const uint8_t*>(doc.data()), doc.size());
        benchmark::DoNotOptimize(r.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
    state.counters["budget_ms"] = 5;
}
BENCHMARK(BM_XmlParse500)->Unit(benchmark::kMicrosecond);

void BM_RegisterResourceList500(benchmark::State& state) {
    const std::string doc = MakeDocument(500);
    sdXMLnodeRef r = XmlParse(reinterpret_cast<const uint8_t*>(doc.data()), doc.size());
    for (auto _ : state) {
        ResManager = std::make_shared<TResManager>();
        LoadResourceList(r.get());
        benchmark::DoNotOptimize(ResManager->Resources.size());
    }
    ResManager = std::make_shared<TResManager>();
}
BENCHMARK(BM_RegisterResourceList500)->Unit(benchmark::kMicrosecond);

void BM_XmlPathLookups(benchmark::State& state) {
    const std::string doc = MakeDocument(500);
    sdXMLnodeRef r = XmlParse(reinterpret_cast<const uint8_t*>(doc.data()), doc.size());
    for (auto _ : state) {
        int found = 0;
        for (sdXMLnode* scope = r->firstchild; scope; scope = scope->NextNode)
            for (sdXMLnode* n = scope->firstchild; n; n = n->NextNode) found += XmlGetAttributeInt(n, "handley", 0) > 0;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_XmlPathLookups)->Unit(benchmark::kMicrosecond);

// An archive of `n` small entries in the temporary folder, made as the game's
// archive for the life of the object.
struct TempArchive {
    std::string path = (std::filesystem::temp_directory_path() / "ri_bench_data_parse.pak").string();
    bool ok;
    explicit TempArchive(int n) {
        std::vector<PakSource> entries;
        for (int i = 0; i < n; ++i)
            entries.push_back(
                {"media/gfx/picture_" + std::to_string(i) + ".png", std::vector<uint8_t>(64, uint8_t(i))});
        ok = WritePakFile(path, entries);
        PakPath = path;
        ResetPakDirectory();
    }
    ~TempArchive() {
        std::remove(path.c_str());
        PakPath = "media/data.pak";
        ResetPakDirectory();
    }
};

void BM_ArchiveDirectory(benchmark::State& state) {
    TempArchive pak(int(state.range(0)));
    if (!pak.ok) return state.SkipWithError("cannot write the archive");
    for (auto _ : state) {
        ResetPakDirectory();
        ReadPakDirectory();
        benchmark::DoNotOptimize(PakFiles.data());
    }
    state.counters["entries"] = double(PakFiles.size());
}
BENCHMARK(BM_ArchiveDirectory)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The worst look-up: not on disk, not in the archive (a disk check, then the
// whole directory is searched).
void BM_ArchiveLookupMiss(benchmark::State& state) {
    TempArchive pak(int(state.range(0)));
    if (!pak.ok) return state.SkipWithError("cannot write the archive");
    for (auto _ : state) benchmark::DoNotOptimize(PakFileExists("media/gfx/not_there.png"));
}
BENCHMARK(BM_ArchiveLookupMiss)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
