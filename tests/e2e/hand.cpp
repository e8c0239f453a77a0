// ri-hand: a player's hand on the X server, for the end-to-end tests. It sends
// only what a physical mouse sends, through XTest: relative motion and button
// presses. Nothing tells the game where the pointer is.
//
//   ri-hand move DX DY              one relative motion
//   ri-hand press|release|click B   button B (1 left, 3 right)
//   ri-hand play CHART COMPLEXITY PLAYLOG [SENSITIVITY [UNTIL_MS]]
//               [--style early|beat] [--sent FILE]
//       waits for the "start" line the game writes to PLAYLOG (RI_PLAY_LOG) and
//       plays the chart on the game's song clock (its "clock" lines): the pick
//       is moved onto each note's line before it arrives, the button is clicked
//       for starred notes and frets, well before them ("early") or exactly as
//       they arrive ("beat"). It keeps track of the pick the way the game moves
//       it: one unit of motion moves it SENSITIVITY (1.2) screen units, the pick
//       stops at the ends of the catch line. With UNTIL_MS it stops at that song
//       time; with --sent it writes when it sent each action (monotonic ms).
//   ri-hand practice CHART COMPLEXITY PLAYLOG PASSES [SENSITIVITY]
//       plays PASSES passes of a practice loop: for each "pass" line the game
//       writes (the stretch of the song, its rate, the latency and the clock at
//       the pass's start) the chart's notes of that stretch, on the slowed clock.
//   ri-hand keys CHART COMPLEXITY PLAYLOG [--style early|beat] [--sent FILE]
//       the same by the keyboard alone: the line's key (X C V N M) pressed
//       where the mouse would move (held 20 ms), Space for the button.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "game/geometry.h"
#include "game/midi.h"
// After the game's headers: Xlib defines words (None, Status) as macros.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

double NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

void SleepUntil(double ms) {
    for (;;) {
        const double left = ms - NowMs();
        if (left <= 0) return;
        timespec ts{};
        ts.tv_sec = time_t(left / 1000.0);
        ts.tv_nsec = long(std::fmod(left, 1000.0) * 1e6);
        nanosleep(&ts, nullptr);
    }
}

struct Hand {
    Display* dpy = nullptr;
    bool Open() {
        dpy = XOpenDisplay(nullptr);
        int ev = 0, err = 0, major = 0, minor = 0;
        if (!dpy || !XTestQueryExtension(dpy, &ev, &err, &major, &minor)) {
            std::fprintf(stderr, "ri-hand: no X server with the XTest extension\n");
            return false;
        }
        return true;
    }
    // Each action waits until the server has taken it: a hand that ends
    // right after its last motion must not leave it unsent in the socket.
    void Move(int dx, int dy) {
        XTestFakeRelativeMotionEvent(dpy, dx, dy, CurrentTime);
        XSync(dpy, False);
    }
    void Button(int b, bool down) {
        XTestFakeButtonEvent(dpy, unsigned(b), down ? True : False, CurrentTime);
        XSync(dpy, False);
    }
    void Key(KeySym sym, bool down) {
        XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, sym), down ? True : False, CurrentTime);
        XSync(dpy, False);
    }
};

struct Action {
    double at;  // song ms
    enum { Move, Press, Release, KeyDown, KeyUp } kind;
    int dx;
    KeySym key = 0;
};

// The keys that put the pick on the lines, left to right.
const KeySym kLineKeys[5] = {XK_x, XK_c, XK_v, XK_n, XK_m};

// The song start the game logged, in monotonic ms (and the latency it plays with).
bool WaitForStart(const std::string& log, double& startMs, double& offsetMs) {
    const double giveUp = NowMs() + 120000;
    while (NowMs() < giveUp) {
        std::ifstream in(log);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("start ", 0) != 0) continue;
            const char* m = std::strstr(line.c_str(), "monotonic_ms=");
            const char* o = std::strstr(line.c_str(), "offset=");
            if (!m) continue;
            startMs = std::atof(m + 13);
            offsetMs = o ? std::atof(o + 7) : 0;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Follows the game's song clock from its log: the newest "clock" or
// "resume" line says which song time a monotonic instant was. True while
// the game says it is paused (nothing reaches a paused game).
bool FollowClock(const std::string& log, double& startMs) {
    std::ifstream in(log);
    std::string line;
    bool paused = false;
    while (std::getline(in, line)) {
        if (line == "pause") paused = true;
        const bool resume = line.rfind("resume ", 0) == 0;
        if (resume || line.rfind("clock ", 0) == 0) {
            if (resume) paused = false;
            const char* s = std::strstr(line.c_str(), "song_ms=");
            const char* m = std::strstr(line.c_str(), "monotonic_ms=");
            if (s && m) startMs = std::atof(m + 13) - std::atof(s + 8);
        }
    }
    return paused;
}

// When the hand acts, in ms from the moment each note reaches the catch line.
struct Style {
    double move, press, release;
};
// "early": as careful players do, everything well before the note.
// "beat": onto the line 60 ms before, the button pressed exactly as the note
// arrives, released 20 ms later.
const Style kEarly{-90, -60, -35}, kBeat{-60, 0, 20};

int Play(Hand& hand, const std::string& chartPath, int complexity, const std::string& log, float sensitivity,
         double untilMs, const Style& style, const std::string& sentLog, bool keys = false) {
    TMidiFile chart;
    chart.Diagnostics = nullptr;
    chart.Errors = nullptr;
    chart.Load(chartPath, complexity);
    if (!chart.Error.empty()) {
        std::fprintf(stderr, "ri-hand: %s: %s\n", chartPath.c_str(), chart.Error.c_str());
        return 1;
    }
    std::vector<TMidiNoteRef> events;
    for (auto& n : chart.notes)
        if (n->note >= MIDI_LINE_FIRST && n->note <= MIDI_FRET) events.push_back(n);
    std::sort(events.begin(), events.end(),
              [](const TMidiNoteRef& a, const TMidiNoteRef& b) { return a->StartTime < b->StartTime; });

    // The pick starts on line 1; a long move left puts it against the left end,
    // from where the hand knows where it is.
    float mx = geo::PickMinX;
    std::vector<Action> plan;
    // Sent once the level holds the pointer (motion before that belongs to
    // the menus and does not move the pick): the song has begun by then, and
    // no chart has anything in its first seconds.
    if (!keys) plan.push_back({150, Action::Move, -1000});
    int keyLine = -1;  // the line the keys last put the pick on
    int presses = 0;
    size_t played = 0;
    double lastPress = -1e9;
    for (const auto& n : events) {
        const double t = n->StartTime;
        if (t > untilMs) break;
        ++played;
        if (n->note != MIDI_FRET && keys) {
            const int line = n->note - MIDI_LINE_FIRST;
            if (line != keyLine) {
                plan.push_back({t + style.move, Action::KeyDown, 0, kLineKeys[line]});
                plan.push_back({t + style.move + 20, Action::KeyUp, 0, kLineKeys[line]});
                keyLine = line;
            }
        } else if (n->note != MIDI_FRET) {
            const int line = n->note - MIDI_LINE_FIRST;
            const int dx = int(std::lround((geo::PickKeyX[line] - mx) / sensitivity));
            if (dx != 0) {
                plan.push_back({t + style.move, Action::Move, dx});
                mx = std::clamp(mx + float(dx) * sensitivity, geo::PickMinX, geo::PickMaxX);
            }
        }
        if ((n->note == MIDI_FRET || n->Starred) && t - lastPress > 80) {
            if (keys) {
                plan.push_back({t + style.press, Action::KeyDown, 0, XK_space});
                plan.push_back({t + style.release, Action::KeyUp, 0, XK_space});
            } else {
                plan.push_back({t + style.press, Action::Press, 0});
                plan.push_back({t + style.release, Action::Release, 0});
            }
            lastPress = t;
            ++presses;
        }
    }
    std::stable_sort(plan.begin(), plan.end(), [](const Action& a, const Action& b) { return a.at < b.at; });

    double start = 0, offset = 0;
    if (!WaitForStart(log, start, offset)) {
        std::fprintf(stderr, "ri-hand: the game never logged the start of a song in %s\n", log.c_str());
        return 1;
    }
    FILE* sent = sentLog.empty() ? nullptr : std::fopen(sentLog.c_str(), "w");
    // A note of song time t reaches the catch line when the music has played t
    // plus the latency the game allows for.
    for (const Action& a : plan) {
        for (;;) {
            // Close to the moment, the game's clock as it last said it.
            SleepUntil(start + offset + std::max(a.at, -1000.0) - 150);
            bool waited = false;
            while (FollowClock(log, start)) {
                waited = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (waited) continue;
            SleepUntil(start + offset + std::max(a.at, -1000.0));
            break;
        }
        const double at = NowMs();
        switch (a.kind) {
            case Action::Move: hand.Move(a.dx, 0); break;
            case Action::Press: hand.Button(1, true); break;
            case Action::Release: hand.Button(1, false); break;
            case Action::KeyDown: hand.Key(a.key, true); break;
            case Action::KeyUp: hand.Key(a.key, false); break;
        }
        // When the server had taken it too: a server kept from running by a
        // busy machine stamps the event as late as it reads it.
        const double taken = NowMs();
        if (sent)
            std::fprintf(sent, "sent kind=%s song_ms=%.1f monotonic_ms=%.3f taken_ms=%.3f\n",
                         a.kind == Action::Move      ? "move"
                         : a.kind == Action::Press   ? "press"
                         : a.kind == Action::Release ? "release"
                         : a.kind == Action::KeyDown ? "key_down"
                                                     : "key_up",
                         a.at, at, taken);
    }
    if (sent) std::fclose(sent);
    std::printf("ri-hand: played %zu events (%d clicks) of %s\n", played, presses, chartPath.c_str());
    return 0;
}

// The n-th (0-based) practice pass the game logged.
struct PassLine {
    double fromMs = 0, toMs = 0, leadInMs = 0, rate = 1, offsetMs = 0, startMs = 0;
};
bool WaitForPass(const std::string& log, int n, PassLine& p) {
    const double giveUp = NowMs() + 120000;
    auto field = [](const std::string& line, const char* key) {
        const char* at = std::strstr(line.c_str(), key);
        return at ? std::atof(at + std::strlen(key)) : 0.0;
    };
    while (NowMs() < giveUp) {
        std::ifstream in(log);
        std::string line;
        int seen = 0;
        while (std::getline(in, line)) {
            if (line.rfind("pass ", 0) != 0 || seen++ != n) continue;
            p.fromMs = field(line, "from_ms=");
            p.toMs = field(line, "to_ms=");
            p.leadInMs = field(line, "lead_in_ms=");
            p.rate = field(line, "rate=");
            p.offsetMs = field(line, "offset=");
            p.startMs = field(line, "monotonic_ms=");
            return p.rate > 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

int Practise(Hand& hand, const std::string& chartPath, int complexity, const std::string& log, int passes,
             float sensitivity) {
    TMidiFile chart;
    chart.Diagnostics = nullptr;
    chart.Errors = nullptr;
    chart.Load(chartPath, complexity);
    if (!chart.Error.empty()) {
        std::fprintf(stderr, "ri-hand: %s: %s\n", chartPath.c_str(), chart.Error.c_str());
        return 1;
    }
    float mx = geo::PickMinX;
    bool homed = false;
    for (int k = 0; k < passes; ++k) {
        PassLine p;
        if (!WaitForPass(log, k, p)) {
            std::fprintf(stderr, "ri-hand: the game never logged practice pass %d in %s\n", k + 1, log.c_str());
            return 1;
        }
        // A note of song time t reaches the catch line (t - lead-in) / rate after
        // the pass began, plus the latency, which is real time.
        auto real = [&](double t) { return p.startMs + (t - p.leadInMs) / p.rate + p.offsetMs; };
        if (!homed) {
            hand.Move(-1000, 0);
            homed = true;
        }
        double lastPress = -1e9;
        int played = 0;
        for (const auto& n : chart.notes) {
            if (n->note < MIDI_LINE_FIRST || n->note > MIDI_FRET) continue;
            const double t = n->StartTime;
            if (t < p.fromMs || t >= p.toMs) continue;
            ++played;
            const double at = real(t);
            if (n->note != MIDI_FRET) {
                const int line = n->note - MIDI_LINE_FIRST;
                const int dx = int(std::lround((geo::PickKeyX[line] - mx) / sensitivity));
                if (dx != 0) {
                    SleepUntil(at - 90);
                    hand.Move(dx, 0);
                    mx = std::clamp(mx + float(dx) * sensitivity, geo::PickMinX, geo::PickMaxX);
                }
            }
            if ((n->note == MIDI_FRET || n->Starred) && at - lastPress > 80) {
                SleepUntil(at - 60);
                hand.Button(1, true);
                SleepUntil(at - 35);
                hand.Button(1, false);
                lastPress = at;
            }
        }
        std::printf("ri-hand: pass %d at %.0f %%: played %d events\n", k + 1, p.rate * 100, played);
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: ri-hand move DX DY | press|release|click B | play CHART COMPLEXITY PLAYLOG [SENS]\n");
        return 2;
    }
    Hand hand;
    if (!hand.Open()) return 1;
    const std::string cmd = argv[1];
    if (cmd == "move" && argc >= 4) {
        hand.Move(std::atoi(argv[2]), std::atoi(argv[3]));
    } else if ((cmd == "press" || cmd == "release" || cmd == "click") && argc >= 3) {
        const int b = std::atoi(argv[2]);
        if (cmd != "release") hand.Button(b, true);
        if (cmd == "click") std::this_thread::sleep_for(std::chrono::milliseconds(30));
        if (cmd != "press") hand.Button(b, false);
    } else if (cmd == "practice" && argc >= 6) {
        const float sens = argc >= 7 ? float(std::atof(argv[6])) : 1.2f;
        return Practise(hand, argv[2], std::atoi(argv[3]), argv[4], std::atoi(argv[5]), sens);
    } else if ((cmd == "play" || cmd == "keys") && argc >= 5) {
        // Options after the positional words: --style early|beat, --sent FILE.
        std::vector<std::string> words;
        Style style = kEarly;
        std::string sentLog;
        for (int i = 2; i < argc; ++i) {
            const std::string w = argv[i];
            if (w == "--style" && i + 1 < argc) {
                style = std::string(argv[++i]) == "beat" ? kBeat : kEarly;
            } else if (w == "--sent" && i + 1 < argc) {
                sentLog = argv[++i];
            } else {
                words.push_back(w);
            }
        }
        if (words.size() < 3) {
            std::fprintf(stderr, "ri-hand: play CHART COMPLEXITY PLAYLOG [SENS [UNTIL_MS]]\n");
            return 2;
        }
        const float sens = words.size() >= 4 ? float(std::atof(words[3].c_str())) : 1.2f;
        const double until = words.size() >= 5 ? std::atof(words[4].c_str()) : 1e12;
        const int rc =
            Play(hand, words[0], std::atoi(words[1].c_str()), words[2], sens, until, style, sentLog, cmd == "keys");
        XCloseDisplay(hand.dpy);
        return rc;
    } else {
        std::fprintf(stderr, "ri-hand: unknown command\n");
        return 2;
    }
    XCloseDisplay(hand.dpy);
    return 0;
}
