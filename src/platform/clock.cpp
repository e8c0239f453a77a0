#include "platform/clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>

namespace plat {

namespace {

// Counts from one second before the process first asked. Small values
// matter: the loading screen copies the clock into the float game clock,
// which holds whole milliseconds only below 2^24 (about 4.6 hours).
const std::chrono::steady_clock::time_point& RealStart() {
    static const std::chrono::steady_clock::time_point start =
        std::chrono::steady_clock::now() - std::chrono::seconds(1);
    return start;
}

class RealClock : public Clock {
public:
    uint32_t Millisecs() override {
        using namespace std::chrono;
        return uint32_t(duration_cast<milliseconds>(steady_clock::now() - RealStart()).count());
    }
    double PreciseMs() override {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - RealStart()).count();
    }
    void Sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    void SleepPrecise(double ms) override {
        if (ms > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
    }
};

std::shared_ptr<Clock>& CurrentClock() {
    static std::shared_ptr<Clock> clock = std::make_shared<RealClock>();
    return clock;
}

EventPumpHook g_pump = nullptr;

std::mt19937& Rng() {
    static std::mt19937 rng(12345);
    return rng;
}

}  // namespace

Clock& GetClock() { return *CurrentClock(); }

double MonotonicMsAtClockZero() {
    return std::chrono::duration<double, std::milli>(RealStart().time_since_epoch()).count();
}

void SetClock(std::shared_ptr<Clock> clock) {
    CurrentClock() = clock ? std::move(clock) : std::make_shared<RealClock>();
}

// --- frame timer ---

FrameTimer::FrameTimer(int hz) : hz_(hz > 0 ? hz : 1) {}

void FrameTimer::Wait() {
    Clock& clock = GetClock();
    const double period = 1000.0 / hz_;
    double now = clock.PreciseMs();
    if (next_ < 0 || now - next_ > 1000.0 || next_ - now > 1000.0) {
        // First wait, a long stall or a clock swap: restart the tick train from now.
        next_ = now + period;
        return;
    }
    if (now >= next_) {
        // A tick passed since the previous wait. Skip the ticks missed in a stall
        // so the next frames are not rushed to catch up.
        next_ += period * (std::floor((now - next_) / period) + 1);
        return;
    }
    // Sleep in slices of a millisecond, pumping the window's events between
    // them: an input is stamped when it is pumped (where the X server's own
    // stamp is not known), so no input waits longer than that. A manual clock
    // jumps straight to the tick and never blocks.
    while (now < next_) {
        PumpEvents();
        clock.SleepPrecise(std::min(1.0, next_ - now));
        now = clock.PreciseMs();
    }
    next_ += period;
}

void SetEventPumpHook(EventPumpHook hook) { g_pump = hook; }
void PumpEvents() {
    if (g_pump) g_pump();
}

// --- random ---

void SeedRnd(uint32_t seed) { Rng().seed(seed); }

int Rand(int lo, int hi) {
    if (lo > hi) std::swap(lo, hi);
    std::uniform_int_distribution<int> d(lo, hi);
    return d(Rng());
}

float RndF() {
    // 24 random bits give every float in [0, 1) evenly spaced; never 1.
    return float(Rng()() >> 8) * (1.0f / 16777216.0f);
}

float Rnd(float lo, float hi) { return lo + (hi - lo) * RndF(); }

}  // namespace plat
