// The back end used when no audio device opens. It plays nothing but keeps
// time: a channel is "playing" for exactly its sound's length on the platform
// clock, minus the time it spent paused, so levels still end with their music.
#include "platform/clock.h"
#include "platform/sound.h"
#include "platform/sound_internal.h"
#include "platform/stream.h"

namespace plat {

namespace {

class SilentSound : public Sound {
public:
    SilentSound(std::string path, uint32_t ms, bool loop, uint32_t leadInMs) : ms_(ms), loop_(loop) {
        path_ = std::move(path);
        leadInMs_ = leadInMs;
    }
    uint32_t DurationMs() const override { return ms_; }
    bool Looping() const override { return loop_; }

private:
    uint32_t ms_;
    bool loop_;
};

class SilentChannel : public Channel {
public:
    void Start(const SoundRef& s, bool paused, uint32_t startMs, double rate = 1.0) {
        sound_ = s;
        if (!s->Looping() && startMs > s->DurationMs()) startMs = s->DurationMs();
        from_ = startMs;
        rate_ = rate;
        start_ = Millisecs();
        pausedTotal_ = 0;
        paused_ = paused;
        pauseStart_ = Millisecs();
        stopped_ = false;
    }
    void SetVolume(float v) override { volume_ = v < 0 ? 0 : (v > 1 ? 1 : v); }
    float Volume() const override { return volume_; }
    void Pause() override {
        if (paused_ || !Playing()) return;
        paused_ = true;
        pauseStart_ = Millisecs();
    }
    void Resume() override {
        if (!paused_) return;
        pausedTotal_ += Millisecs() - pauseStart_;
        paused_ = false;
    }
    void Stop() override {
        stopped_ = true;
        paused_ = false;
    }
    bool Playing() override {
        if (stopped_ || !sound_) return false;
        if (sound_->Looping()) return true;
        if (Elapsed() >= sound_->DurationMs()) {
            stopped_ = true;  // finished: stays finished even if paused later
            return false;
        }
        return true;
    }
    bool Paused() const override { return paused_ && !stopped_; }
    uint32_t PositionMs() override {
        if (!sound_) return 0;
        uint32_t e = Elapsed();
        if (sound_->Looping()) return e;
        uint32_t d = sound_->DurationMs();
        return e < d ? e : d;
    }
    // Whole milliseconds of the platform clock are exact here (at rate 1).
    double PlayPositionMs() override {
        if (!sound_) return 0;
        const double e = double(from_) + double(Real()) * rate_;
        if (sound_->Looping()) return e;
        const double d = double(sound_->DurationMs());
        return e < d ? e : d;
    }

private:
    // Played time of the platform clock since the start, minus every pause so far.
    uint32_t Real() const {
        uint32_t now = paused_ ? pauseStart_ : Millisecs();
        return now - start_ - pausedTotal_;
    }
    // Played time of the sound: a stretched stream plays rate ms of it a real ms.
    uint32_t Elapsed() const { return from_ + uint32_t(double(Real()) * rate_); }
    SoundRef sound_;
    float volume_ = 1;
    uint32_t start_ = 0, pausedTotal_ = 0, pauseStart_ = 0, from_ = 0;
    double rate_ = 1.0;
    bool paused_ = false, stopped_ = true;
};

class SilentAudio : public Audio {
public:
    const char* Name() const override { return "silent"; }
    using Audio::LoadSound;
    SoundRef LoadSound(const std::string& path, bool loop, uint32_t leadInMs) override {
        std::string p = NormalisePath(path);
        // A header no reader takes means the file is broken: refuse it like the real back end.
        const uint32_t ms = snd::DurationMs(p, leadInMs);
        if (ms == 0 && !snd::OpenFileDecoder(p)) {
            snd::WavInfo wi;
            if (!snd::ReadWavInfo(p, wi)) return nullptr;
        }
        return std::make_shared<SilentSound>(p, ms, loop, leadInMs);
    }
    ChannelRef PlaySound(const SoundRef& sound, const ChannelRef& channel, bool paused, uint32_t startMs) override {
        if (!sound) return nullptr;
        std::shared_ptr<SilentChannel> ch = std::dynamic_pointer_cast<SilentChannel>(channel);
        if (!ch) ch = std::make_shared<SilentChannel>();
        ch->Start(sound, paused, startMs);
        return ch;
    }
    ChannelRef PlayStretched(const SoundRef& sound, const ChannelRef& channel, bool paused, uint32_t startMs,
                             double rate) override {
        if (!sound) return nullptr;
        std::shared_ptr<SilentChannel> ch = std::dynamic_pointer_cast<SilentChannel>(channel);
        if (!ch) ch = std::make_shared<SilentChannel>();
        ch->Start(sound, paused, startMs, ClampStretchRate(rate));
        return ch;
    }
    void Update() override {}
};

}  // namespace

std::unique_ptr<Audio> MakeSilentAudio() { return std::make_unique<SilentAudio>(); }

}  // namespace plat
