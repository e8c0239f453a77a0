// The one clock everything reads, the 75 Hz frame timer and the random generator.
#pragma once
#include <cstdint>
#include <memory>

namespace plat {

// Millisecond counter. The real clock starts at an arbitrary value; tests install
// a manual clock that only moves when told to.
class Clock {
public:
    virtual ~Clock() = default;
    virtual uint32_t Millisecs() = 0;
    // The same clock with the fraction of its millisecond.
    virtual double PreciseMs() { return double(Millisecs()); }
    // Blocks for about ms milliseconds (a manual clock just advances).
    virtual void Sleep(uint32_t ms) = 0;
    // Blocks for about ms milliseconds, a fraction too where the clock can.
    virtual void SleepPrecise(double ms) {
        if (ms > 0) Sleep(uint32_t(ms) < ms ? uint32_t(ms) + 1 : uint32_t(ms));
    }
};

class ManualClock : public Clock {
public:
    explicit ManualClock(uint32_t start = 1000) : now_(start) {}
    uint32_t Millisecs() override { return now_; }
    void Sleep(uint32_t ms) override { now_ += ms; }
    void Advance(uint32_t ms) { now_ += ms; }
    void Set(uint32_t ms) { now_ = ms; }

private:
    uint32_t now_;
};

// The clock in use. Defaults to the real monotonic clock.
Clock& GetClock();
void SetClock(std::shared_ptr<Clock> clock);  // null restores the real clock
inline uint32_t Millisecs() { return GetClock().Millisecs(); }
inline double PreciseMs() { return GetClock().PreciseMs(); }
// Where the real clock's 0 lies on the system's monotonic clock (ms), which
// the X server and the sound server stamp their events with.
double MonotonicMsAtClockZero();

// A periodic timer: Wait returns at once if a tick passed since the previous wait,
// otherwise blocks (pumping window events through the hook) until the next tick.
class FrameTimer {
public:
    explicit FrameTimer(int hz);
    void Wait();
    int Hz() const { return hz_; }

private:
    int hz_;
    double next_ = -1;  // clock time of the next tick in ms
};

// Called while a timer waits, so the window keeps delivering its events.
using EventPumpHook = void (*)();
void SetEventPumpHook(EventPumpHook hook);
void PumpEvents();  // calls the hook if there is one

// Seeded random numbers (one generator for the whole game).
void SeedRnd(uint32_t seed);
int Rand(int lo, int hi);  // closed range; lo > hi are swapped
float RndF();              // 0 <= x < 1
float Rnd(float lo, float hi);

}  // namespace plat
