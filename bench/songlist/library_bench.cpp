// A player's library of 10,000 song folders (each a song.ini, a small
// notes.chart with an Expert part and a short Ogg Vorbis backing, generated
// into a temporary folder):
//
//   library/first_scan:   the walk with no cache (every folder read)
//   library/second_start: reading the cache file and walking again, every
//                         fingerprint the same (what a start after the first does)
//   library/open:         the song list made from the 10,000 songs, sorted
//                         (what opening the window does); budget 100 ms
//   library/filter:       narrowing it to the songs matching two typed words;
//                         budget 100 ms
// Counters: songs found, rss_mb (resident memory after the first scan).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "audio.h"
#include "import/library.h"
#include "import/songlist.h"

namespace fs = std::filesystem;
using namespace songimport;

namespace {

constexpr int kSongs = 10000;

double RssMb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0;
}

struct Library {
    fs::path root, cache;
    Library() {
        root = fs::temp_directory_path() / ("ri_bench_library_" + std::to_string(::getpid()));
        cache = root / "library.cache";
        fs::create_directories(root / "songs");
        songs::Stereo tone;
        tone.Resize(size_t(songs::kRate));
        for (size_t i = 0; i < tone.Frames(); ++i)
            tone.s[2 * i] = tone.s[2 * i + 1] = float(0.1 * std::sin(double(i) * 0.05));
        std::string err;
        const fs::path ogg = root / "tone.ogg";
        songs::WriteOggVorbis(ogg.string(), tone, 0.0f, err);
        std::string chart = "[Song]\n{\n  Resolution = 192\n}\n[SyncTrack]\n{\n  0 = B 120000\n}\n[ExpertSingle]\n{\n";
        for (int n = 0; n < 64; ++n) chart += "  " + std::to_string(768 + n * 96) + " = N " + std::to_string(n % 5) + " 0\n";
        chart += "}\n";
        for (int i = 0; i < kSongs; ++i) {
            // Artists' folders of albums' folders, as players keep them.
            fs::path d = root / "songs" / ("Band " + std::to_string(i % 97)) / ("Album " + std::to_string(i % 13)) /
                         ("Song " + std::to_string(i));
            fs::create_directories(d);
            std::ofstream(d / "song.ini") << "[song]\nname = Song " << (i * 7919) % kSongs << "\nartist = Band "
                                          << i % 97 << "\nalbum = Album " << i % 13 << "\ncharter = Charter "
                                          << i % 11 << "\nsong_length = " << 60000 + (i * 131) % 240000 << "\n";
            std::ofstream(d / "notes.chart") << chart;
            fs::copy_file(ogg, d / "song.ogg");
        }
    }
    ~Library() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Library& TheLibrary() {
    static Library l;
    return l;
}

std::vector<LibrarySong>& Found() {
    static std::vector<LibrarySong> songs;
    return songs;
}

void FirstScan(benchmark::State& state) {
    Library& lib = TheLibrary();
    const double before = RssMb();
    for (auto _ : state) {
        LibraryCache empty;
        Found() = ScanLibrary({(lib.root / "songs").string()}, empty);
    }
    LibraryCache cache;
    for (const LibrarySong& s : Found()) cache.Put(s);
    cache.Save(lib.cache.string());
    state.counters["songs"] = double(Found().size());
    state.counters["rss_mb"] = RssMb();
    state.counters["rss_added_mb"] = RssMb() - before;
}
BENCHMARK(FirstScan)->Name("library/first_scan")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void SecondStart(benchmark::State& state) {
    Library& lib = TheLibrary();
    size_t n = 0;
    for (auto _ : state) {
        LibraryCache cache;
        cache.Load(lib.cache.string());
        n = ScanLibrary({(lib.root / "songs").string()}, cache).size();
    }
    state.counters["songs"] = double(n);
}
BENCHMARK(SecondStart)->Name("library/second_start")->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void Open(benchmark::State& state) {
    Library& lib = TheLibrary();
    size_t n = 0;
    for (auto _ : state) {
        SongList list;
        list.Load({}, 0, "", (lib.root / "none").string(), &Found());
        for (size_t i = 0; i < 12 && i < list.Size(); ++i) benchmark::DoNotOptimize(list.Details(i));
        n = list.Size();
    }
    state.counters["songs"] = double(n);
}
BENCHMARK(Open)->Name("library/open")->Unit(benchmark::kMillisecond)->UseRealTime();

void Filter(benchmark::State& state) {
    Library& lib = TheLibrary();
    SongList list;
    list.Load({}, 0, "", (lib.root / "none").string(), &Found());
    size_t n = 0;
    const char* const texts[] = {"band 4", "album 12 song 9", "", "s"};
    size_t k = 0;
    for (auto _ : state) {
        SongFilter f;
        f.text = texts[k++ % 4];
        list.SetFilter(f);
        n += list.Size();
    }
    benchmark::DoNotOptimize(n);
}
BENCHMARK(Filter)->Name("library/filter")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
