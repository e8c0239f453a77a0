// The song list as the window opens it: 1,000 imported song folders (each a
// song.ini and three small files, generated into a temporary folder) plus the
// story's songs are listed and sorted, and the first screenful is checked.
// Budget: 200 ms for the whole opening.
//
//   songlist/open:   Load + Sort + Details of the 12 rows shown
//   songlist/resort: changing the sort order of the loaded list
//   songlist/jump:   type-to-jump over the whole list
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "import/songlist.h"

namespace fs = std::filesystem;
using namespace songimport;

namespace {

constexpr int kSongs = 1000;
constexpr int kRowsShown = 12;

struct Folder {
    fs::path root;
    Folder() {
        root = fs::temp_directory_path() / ("ri_bench_songlist_" + std::to_string(::getpid()));
        for (int i = 0; i < kSongs; ++i) {
            fs::path d = root / ("song_" + std::to_string(i));
            fs::create_directories(d);
            std::ofstream(d / "song.ini") << "[song]\nname = Song " << (i * 7919) % kSongs << "\nartist = Band "
                                          << i % 37 << "\ngenre = Rock\nsong_length = " << 60000 + (i * 131) % 240000
                                          << "\n";
            for (const char* f : {"notes.mid", "guitar.ogg", "song.ogg"}) std::ofstream(d / f) << "x";
        }
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Folder& Songs() {
    static Folder f;
    return f;
}

std::vector<SongList::StorySong> Story() {
    std::vector<SongList::StorySong> s;
    for (int i = 1; i <= 28; ++i) s.push_back({"story_" + std::to_string(i % 19), i});
    return s;
}

void Open(benchmark::State& state) {
    const std::string root = Songs().root.string();
    const auto story = Story();
    for (auto _ : state) {
        SongList l;
        l.Load(story, 28, "media/songs", root);
        for (size_t i = 0; i < kRowsShown && i < l.Size(); ++i) benchmark::DoNotOptimize(l.Details(i).problem);
        benchmark::DoNotOptimize(l.Size());
    }
}
BENCHMARK(Open)->Name("songlist/open")->Unit(benchmark::kMillisecond)->Iterations(10);

void Resort(benchmark::State& state) {
    SongList l;
    l.Load(Story(), 28, "media/songs", Songs().root.string());
    int k = 0;
    for (auto _ : state) l.Sort(SongSort(k++ % 3));
}
BENCHMARK(Resort)->Name("songlist/resort")->Unit(benchmark::kMillisecond);

void Jump(benchmark::State& state) {
    SongList l;
    l.Load(Story(), 28, "media/songs", Songs().root.string());
    for (auto _ : state) benchmark::DoNotOptimize(l.Find("song 99", 500));
}
BENCHMARK(Jump)->Name("songlist/jump")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
