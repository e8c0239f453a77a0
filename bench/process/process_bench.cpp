// The real game measured from outside, in a fresh data folder of its own with
// one profile (under the X server bench/run.sh starts):
//
//   start/first_frame: process start (fork) to the first frame the game
//                      draws, its first splash frame, on a first start (full
//                      screen, the default; without a window manager SDL
//                      waits 100 ms for one to answer), as presented through
//                      SDL_GL_SwapWindow (seen by a preloaded logger, the
//                      game is not told). window_ms is the frame before it:
//                      the new window cleared. first_frame_cpu_ms: the CPU
//                      time used by then (what a busy machine does not
//                      inflate). Budget 150 ms.
//   start/first_frame_windowed: the same with the window chosen in options.dat.
//   start/bare_window: the same for ri-bench-window, a bare SDL/OpenGL window
//                      cleared twice: what any such program pays here.
//   start/bare_full_screen: the same with the bare window covering the
//                      desktop, as large as the game's first start draws.
//   menu/idle:         resident memory (VmRSS) once the main menu has shown
//                      and settled, the peak so far (VmHWM), and the CPU used
//                      over the next 10 s idling in the menu, in % of one core,
//                      on a first start (full screen: the desktop of the X
//                      server, 1024x768 under bench/run.sh). Budget 60 MB.
//                      own_mb: VmRSS less the resident code of Mesa's
//                      software renderer (libLLVM, the DRI driver), which a
//                      machine with a GPU driver does not load.
//                      presents_per_s: frames presented a second meanwhile
//                      (a frame that repeats the one shown is not).
//   menu/idle_windowed: the same in the 800x600 window.
//   menu/detail:       the fine detail of the main menu as the screen shows
//                      it: the game started full screen on the X server's
//                      desktop, its picture read from the root window once
//                      the menu has settled, and the variance of the
//                      Laplacian per pixel over two still parts, the logo
//                      and the menu panel (detail_logo, detail_panel). A
//                      picture blown up from 800x600 has little of it per
//                      pixel; one drawn at the screen's density keeps it.
//                      bench/run.sh compares the figures at 2560x1440 with
//                      those of an 800x600 screen.
//   level/peak:        the game started straight into the level with the
//                      longest music (ri-bench-level), nobody playing; VmHWM
//                      and the highest VmRSS seen until the music has ended
//                      (own_max_mb: the same less Mesa's code). Budget 100 MB.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "screen_read.h"
#include "menus/profiles.h"
#include "platform/sound.h"

namespace fs = std::filesystem;

namespace {

int64_t MonoNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A working folder like the launcher's: links to everything in the data
// folder and a User.dat of its own with one current profile.
struct WorkDir {
    fs::path path;
    // windowed: an options.dat asking for the window (volume 0.5); otherwise
    // none, so the game starts as on a first start: full screen.
    explicit WorkDir(bool windowed = false) {
        char tmpl[] = "/tmp/ri-bench.XXXXXX";
        if (!mkdtemp(tmpl)) return;
        path = tmpl;
        std::error_code ec;
        for (auto& e : fs::directory_iterator(RI_DATA_DIR, ec)) {
            const std::string name = e.path().filename().string();
            if (name.rfind("User.dat", 0) == 0 || name.rfind("options.dat", 0) == 0) continue;
            fs::create_symlink(e.path(), path / name, ec);
        }
        const fs::path back = fs::current_path();
        fs::current_path(path);
        UserList.clear();
        auto u = TUserOptions::CreateUser(u"Bench");
        u->GameData->CurrentLevel = 6;
        CurrentUser = u;
        TUserOptions::SaveUserList();
        if (windowed) {
            std::ofstream opt("options.dat", std::ios::binary);
            opt.write("\0\0\0\x3f\0", 5);  // float 0.5, full screen 0
        }
        UserList.clear();
        CurrentUser.reset();
        fs::current_path(back);
    }
    ~WorkDir() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);  // removes the links, not what they point at
    }
    bool Ok() const { return !path.empty() && fs::exists(path / "res.xml"); }
};

pid_t Spawn(const WorkDir& dir, const std::vector<std::string>& args, const std::vector<std::string>& env) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (chdir(dir.path.c_str()) != 0) _exit(127);
    const int log = open((dir.path / "game.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (log >= 0) {
        dup2(log, 1);
        dup2(log, 2);
    }
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

bool Alive(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == 0; }

void Stop(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) != 0) return;
        SleepMs(10);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// A "VmRSS:   1234 kB" line of /proc/<pid>/status, in MB (0 when gone).
double StatusMb(pid_t pid, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0) return std::atof(line.c_str() + key.size() + 1) / 1024.0;
    return 0;
}

// Resident MB of the mappings whose file path contains one of the words.
double MappedMb(pid_t pid, std::initializer_list<const char*> words) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
    std::string line;
    bool match = false;
    double kb = 0;
    while (std::getline(in, line)) {
        if (line.rfind("Rss:", 0) == 0) {
            if (match) kb += std::atof(line.c_str() + 4);
            continue;
        }
        // A mapping's first line: "start-end perms offset dev inode [path]".
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < line.find(' ')) {
            match = false;
            for (const char* w : words) match |= line.find(w) != std::string::npos;
        }
    }
    return kb / 1024.0;
}

// Where the resident memory is: anonymous (the game's data and the drawing
// driver's own, textures included), file-backed (program and libraries) and
// Mesa's software renderer's libraries within that (LLVM and the DRI driver).
void MemoryCounters(benchmark::State& state, pid_t pid, const std::string& prefix) {
    state.counters[prefix + "anon_mb"] = StatusMb(pid, "RssAnon");
    state.counters[prefix + "file_mb"] = StatusMb(pid, "RssFile");
    const double mesa = MappedMb(pid, {"libLLVM", "_dri.so"});
    state.counters[prefix + "mesa_libs_mb"] = mesa;
    // What is left without the renderer's code: the part the game decides.
    state.counters[prefix + "own_mb"] = StatusMb(pid, "VmRSS") - mesa;
}

// User plus system CPU time of the process in seconds.
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = s.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream f(s.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; f >> field; ++i) {  // field 3 is the state
        if (i == 14 || i == 15) ticks += std::atof(field.c_str());
        if (i == 15) break;
    }
    return ticks / double(sysconf(_SC_CLK_TCK));
}

struct Swap {
    int64_t at = 0;   // CLOCK_MONOTONIC, ns
    int64_t cpu = 0;  // CPU time the process had used, ns
};

std::vector<Swap> ReadSwaps(const fs::path& p) {
    std::vector<Swap> out;
    std::ifstream in(p);
    long long at, cpu;
    while (in >> at >> cpu) out.push_back({at, cpu});
    return out;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Process start (fork) to the second frame presented by program: the game's
// first splash frame (its first is the new window cleared), or the bare
// window's second clear.
void FirstFrames(benchmark::State& state, const char* program, bool windowed) {
    WorkDir dir(windowed);
    if (!dir.Ok()) return state.SkipWithError("no content pack");
    if (!std::getenv("DISPLAY")) return state.SkipWithError("no X display (bench/run.sh starts xvfb-run)");
    const fs::path log = dir.path / "swaps.log";
    std::vector<double> window, first, cpu;
    for (auto _ : state) {
        fs::remove(log);
        const int64_t t0 = MonoNs();
        // "program arg": the program and its one argument.
        std::vector<std::string> args{program};
        if (const size_t sp = args[0].find(' '); sp != std::string::npos) {
            args.push_back(args[0].substr(sp + 1));
            args[0].resize(sp);
        }
        const pid_t pid = Spawn(dir, args, {"LD_PRELOAD=" RI_SWAPLOG_SO, "RI_SWAP_LOG=" + log.string()});
        std::vector<Swap> swaps;
        for (int i = 0; i < 20000 && swaps.size() < 2 && Alive(pid); ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            swaps = ReadSwaps(log);
        }
        Stop(pid);
        if (swaps.size() < 2) {
            state.SkipWithError("no frame was presented");
            break;
        }
        window.push_back(double(swaps[0].at - t0) / 1e6);
        first.push_back(double(swaps[1].at - t0) / 1e6);
        cpu.push_back(double(swaps[1].cpu) / 1e6);
        state.SetIterationTime(first.back() / 1000.0);
    }
    state.counters["first_frame_ms"] = Median(first);
    state.counters["window_ms"] = Median(window);
    // What the wall time would shrink to on an idle machine, give or take the waits.
    state.counters["first_frame_cpu_ms"] = Median(cpu);
}

BENCHMARK_CAPTURE(FirstFrames, game, RI_GAME_BIN, false)
    ->Name("start/first_frame")
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FirstFrames, windowed, RI_GAME_BIN, true)
    ->Name("start/first_frame_windowed")
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FirstFrames, bare, RI_WINDOW_BIN, false)
    ->Name("start/bare_window")
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FirstFrames, bare_full, RI_WINDOW_BIN " full", false)
    ->Name("start/bare_full_screen")
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void MenuIdle(benchmark::State& state, bool windowed) {
    WorkDir dir(windowed);
    if (!dir.Ok()) return state.SkipWithError("no content pack");
    if (!std::getenv("DISPLAY")) return state.SkipWithError("no X display (bench/run.sh starts xvfb-run)");
    const fs::path log = dir.path / "swaps.log";
    for (auto _ : state) {
        fs::remove(log);
        const pid_t pid =
            Spawn(dir, {RI_GAME_BIN},
                  {"LD_PRELOAD=" RI_SWAPLOG_SO, "RI_SWAP_LOG=" + log.string(), "RI_SWAP_LOG_MAX=1000000"});
        // Two 4-second splashes, the loading screen, the menu's show animation.
        for (int i = 0; i < 150 && Alive(pid); ++i) SleepMs(100);
        if (!Alive(pid)) {
            state.SkipWithError("the game ended before its main menu");
            break;
        }
        const double rss = StatusMb(pid, "VmRSS");
        const double c0 = CpuSeconds(pid);
        const int64_t t0 = MonoNs();
        const size_t swaps0 = ReadSwaps(log).size();
        SleepMs(10000);
        const double cpu = (CpuSeconds(pid) - c0) / (double(MonoNs() - t0) / 1e9) * 100.0;
        state.counters["presents_per_s"] = double(ReadSwaps(log).size() - swaps0) / (double(MonoNs() - t0) / 1e9);
        state.counters["rss_mb"] = rss;
        MemoryCounters(state, pid, "");
        state.counters["rss_after_idle_mb"] = StatusMb(pid, "VmRSS");
        state.counters["hwm_mb"] = StatusMb(pid, "VmHWM");
        state.counters["idle_cpu_pct"] = cpu;
        Stop(pid);
    }
}
BENCHMARK_CAPTURE(MenuIdle, full_screen, false)->Name("menu/idle")->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(MenuIdle, windowed, true)->Name("menu/idle_windowed")->Iterations(1)->Unit(benchmark::kSecond);

// The variance of the 4-neighbour Laplacian of the grey picture over a
// region of the logical 800x600 screen, as the screen w x h shows it (scaled
// to fit, centred); per pixel, so regions of any size compare.
double LaplacianVariance(const std::vector<float>& grey, int w, int h, double lx, double ly, double lw, double lh) {
    const double s = std::min(w / 800.0, h / 600.0);
    const double ox = std::floor((w - 800 * s) / 2), oy = std::floor((h - 600 * s) / 2);
    const int x0 = std::max(1, int(ox + lx * s)), y0 = std::max(1, int(oy + ly * s));
    const int x1 = std::min(w - 1, int(ox + (lx + lw) * s)), y1 = std::min(h - 1, int(oy + (ly + lh) * s));
    double sum = 0, sq = 0;
    long n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            const double l = double(grey[i - 1]) + grey[i + 1] + grey[i - size_t(w)] + grey[i + size_t(w)] - 4.0 * grey[i];
            sum += l;
            sq += l * l;
            ++n;
        }
    if (n == 0) return 0;
    const double mean = sum / double(n);
    return sq / double(n) - mean * mean;
}

void MenuDetail(benchmark::State& state) {
    WorkDir dir;
    if (!dir.Ok()) return state.SkipWithError("no content pack");
    if (!std::getenv("DISPLAY")) return state.SkipWithError("no X display (bench/run.sh starts xvfb-run)");
    for (auto _ : state) {
        const pid_t pid = Spawn(dir, {RI_GAME_BIN}, {});
        for (int i = 0; i < 150 && Alive(pid); ++i) SleepMs(100);
        std::vector<float> grey;
        int w = 0, h = 0;
        const bool read = Alive(pid) && ReadScreen(grey, w, h);
        Stop(pid);
        if (!read) {
            state.SkipWithError("the main menu could not be read from the screen");
            break;
        }
        // The logo over the menu, and the carved panel with its buttons.
        state.counters["detail_logo"] = LaplacianVariance(grey, w, h, 250, 10, 300, 120);
        state.counters["detail_panel"] = LaplacianVariance(grey, w, h, 300, 150, 200, 130);
        state.counters["screen_w"] = w;
        state.counters["screen_h"] = h;
    }
}
BENCHMARK(MenuDetail)->Name("menu/detail")->Iterations(1)->Unit(benchmark::kSecond);

void BM_LevelPeak(benchmark::State& state) {
    WorkDir dir;
    if (!dir.Ok()) return state.SkipWithError("no content pack");
    if (!std::getenv("DISPLAY")) return state.SkipWithError("no X display (bench/run.sh starts xvfb-run)");
    // The level with the longest music.
    const fs::path back = fs::current_path();
    fs::current_path(dir.path);
    int levelId = 0;
    uint32_t musicMs = 0;
    for (auto& l : sim::ReadLevels()) {
        const std::string d = "media/songs/" + l->song + "/";
        const uint32_t ms =
            std::max(plat::SoundFileDurationMs(d + "guitar.ogg"), plat::SoundFileDurationMs(d + "song.ogg"));
        if (ms > musicMs) levelId = l->id, musicMs = ms;
    }
    fs::current_path(back);
    if (!levelId) return state.SkipWithError("no level with music");
    for (auto _ : state) {
        const pid_t pid = Spawn(dir, {RI_LEVEL_BIN, std::to_string(levelId)}, {});
        // The splashes, then the level until its music has ended.
        const int64_t end = MonoNs() + (int64_t(musicMs) + 8000 + 5000) * 1000000LL;
        double rssMax = 0, hwm = 0, anonMax = 0, ownMax = 0;
        const double c0 = CpuSeconds(pid);
        const int64_t t0 = MonoNs();
        double cpu = 0;
        while (MonoNs() < end && Alive(pid)) {
            const double rss = StatusMb(pid, "VmRSS");
            if (rss > rssMax) {
                rssMax = rss;
                MemoryCounters(state, pid, "at_max_");
            }
            anonMax = std::max(anonMax, StatusMb(pid, "RssAnon"));
            ownMax = std::max(ownMax, rss - MappedMb(pid, {"libLLVM", "_dri.so"}));
            hwm = std::max(hwm, StatusMb(pid, "VmHWM"));
            cpu = CpuSeconds(pid);
            SleepMs(250);
        }
        const bool ran = Alive(pid);
        Stop(pid);
        if (!ran) {
            state.SkipWithError("the game ended during the level");
            break;
        }
        state.counters["hwm_mb"] = hwm;
        state.counters["rss_max_mb"] = rssMax;
        state.counters["anon_max_mb"] = anonMax;
        state.counters["own_max_mb"] = ownMax;
        state.counters["cpu_pct"] = (cpu - c0) / (double(MonoNs() - t0) / 1e9) * 100.0;
    }
    state.counters["level"] = levelId;
    state.counters["music_s"] = musicMs / 1000.0;
}
BENCHMARK(BM_LevelPeak)->Name("level/peak")->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
