// The song list as the window opens it: 1,000 imported song folders (each a
// song.ini and three small files, generated into a temporary folder) plus the
// story's songs are listed and sorted, and the first screenful is checked.
// Budget: 200 ms for the whole opening.
//
//   songlist/open:   Load + Sort + Details of the 12 rows shown
//   songlist/resort: changing the sort order of the loaded list
//   songlist/jump:   type-to-jump over the whole list
//   songlist/scroll: the song list window over the main menu in a real
//                    800x600 OpenGL window (llvmpipe under bench/run.sh),
//                    scrolled by the wheel every frame, down through the
//                    list and back: frame_ms median and p99 (wall time of
//                    update, draw and present) against the 75 Hz frame,
//                    13.3 ms. Needs the content pack and a display.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "import/songlist.h"
#ifdef RI_SONGLIST_WINDOW
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "app/app.h"
#include "base/globals.h"
#include "gui/layout.h"
#include "gui/widget.h"
#include "harness.h"
#include "menus/mainmenu.h"
#include "menus/menuhooks.h"
#include "menus/profiles.h"
#include "menus/songlistmenu.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/sound.h"
#include "scenes.h"
#endif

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
            std::ofstream(d / "song.ini")
                << "[song]\nname = Song " << (i * 7919) % kSongs << "\nartist = Band " << i % 37
                << "\ngenre = Rock\nsong_length = " << 60000 + (i * 131) % 240000 << "\n";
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

#ifdef RI_SONGLIST_WINDOW
// A working folder like the game's: links to the content pack and a "songs"
// folder that is the 1,000 generated songs (the content pack stays untouched).
struct WorkFolder {
    fs::path path;
    WorkFolder() {
        const std::string data = sim::DefaultDataDir();
        if (data.empty()) return;
        path = fs::temp_directory_path() / ("ri_bench_songlist_work_" + std::to_string(::getpid()));
        std::error_code ec;
        fs::create_directories(path, ec);
        for (auto& e : fs::directory_iterator(data, ec)) fs::create_symlink(e.path(), path / e.path().filename(), ec);
        fs::create_directory_symlink(Songs().root, path / songimport::kSongsFolder, ec);
    }
    ~WorkFolder() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);  // the links, not what they point at
    }
};

void Scroll(benchmark::State& state) {
    static WorkFolder work;
    std::string error;
    if (work.path.empty() || !sim::Harness::Setup(work.path.string(), &error))
        return state.SkipWithError(("no content pack " + error).c_str());
    if (!std::getenv("DISPLAY") || !plat::OpenDisplay(false))
        return state.SkipWithError("no display (bench/run.sh starts xvfb-run)");
    plat::Gfx().SetBlend(plat::BLEND_ALPHA);
    plat::Gfx().SetClsColor(20, 24, 52);
    LoadGuiXml("gui.xml");
    sim::Harness h(false);
    UserList.clear();
    CurrentUser = TUserOptions::CreateUser(u"Marina");
    CreateMenus();
    MainMenu->Show();
    auto frame = [&h](uint32_t ms) { bench::WindowFrame(h.Clock(), ms); };
    for (int i = 0; i < 200; ++i) frame(13);  // the menu's show animation
    ShowSongList();
    plat::GetInput().MoveMouse(400, 300);  // over the rows, where the wheel scrolls
    for (int i = 0; i < 30; ++i) frame(13);
    std::vector<double> ms;
    int dir = 1, at = 0;
    const int rows = kSongs + 28;
    for (auto _ : state) {
        // Three rows a notch: down to the end and back up.
        at += 3 * dir;
        if (at >= rows || at <= 0) dir = -dir;
        plat::GetInput().FeedWheel(-dir);
        const auto t0 = std::chrono::steady_clock::now();
        frame(13);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    state.counters["frame_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["budget_ms"] = 1000.0 / 75;
    plat::CloseDisplay();
}
BENCHMARK(Scroll)->Name("songlist/scroll")->Unit(benchmark::kMillisecond)->Iterations(400);
#endif

}  // namespace

BENCHMARK_MAIN();
