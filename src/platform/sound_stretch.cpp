// Rubber Band's real-time engine with a short window and the channels
// processed together: on our guitar tracks it keeps every attack where it
// was (within 2 to 4 ms) and the pitch within a cent, at about 5 % of a core
// a track (docs/practice.md has the measurements and why not SoundTouch).
#include "platform/sound_stretch.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>

#include "platform/sound.h"

namespace plat::snd {

namespace {

// Frames handed to the engine at a time, and taken from it.
constexpr size_t kBlock = 1024;

int16_t ToPcm(float v) {
    const float s = std::round(v * 32767.0f);
    return int16_t(std::clamp(s, -32768.0f, 32767.0f));
}

}  // namespace

Stretcher::Stretcher(int channels, int rate, double tempo)
    : channels_(std::clamp(channels, 1, 8)), rate_(std::max(rate, 1000)), tempo_(ClampStretchRate(tempo)) {
    using RB = RubberBand::RubberBandStretcher;
    const RB::Options options =
        RB::OptionProcessRealTime | RB::OptionEngineFaster | RB::OptionWindowShort | RB::OptionChannelsTogether;
    rb_ = std::make_unique<RB>(size_t(rate_), size_t(channels_), options, 1.0 / tempo_, 1.0);
    rb_->setMaxProcessSize(kBlock);
    in_.resize(kBlock * size_t(channels_));
    out_.resize(kBlock * size_t(channels_));
    Restart(0);
}

Stretcher::~Stretcher() = default;

void Stretcher::Restart(int64_t startFrame) {
    rb_->reset();
    start_ = std::max<int64_t>(0, startFrame);
    ended_ = false;
    // The engine asks for this much silence before the music, and holds its
    // output back by its start delay: dropping that much of what comes out
    // lines the first frame out up with the song's first frame in.
    size_t pad = rb_->getPreferredStartPad();
    std::fill(in_.begin(), in_.end(), 0.0f);
    std::vector<float*> planes(static_cast<size_t>(channels_));
    while (pad > 0) {
        const size_t n = std::min(pad, kBlock);
        for (int c = 0; c < channels_; ++c) planes[size_t(c)] = in_.data() + size_t(c) * kBlock;
        rb_->process(planes.data(), n, false);
        pad -= n;
    }
    dropLeft_ = startDelay_ = rb_->getStartDelay();
}

long Stretcher::Read(int16_t* out, long frames, const Pull& pull) {
    long got = 0;
    std::vector<float*> planes(static_cast<size_t>(channels_));
    for (int c = 0; c < channels_; ++c) planes[size_t(c)] = out_.data() + size_t(c) * kBlock;
    while (got < frames) {
        const int available = rb_->available();
        if (available > 0) {
            // No more than is asked for: the rest waits in the engine.
            const size_t n =
                rb_->retrieve(planes.data(), std::min({size_t(available), kBlock, size_t(frames - got) + dropLeft_}));
            size_t from = 0;
            if (dropLeft_ > 0) {
                from = std::min(dropLeft_, n);
                dropLeft_ -= from;
            }
            for (size_t i = from; i < n; ++i) {
                for (int c = 0; c < channels_; ++c)
                    out[size_t(got) * size_t(channels_) + size_t(c)] = ToPcm(planes[size_t(c)][i]);
                ++got;
            }
            continue;
        }
        if (available < 0 || ended_) break;  // everything has come out
        size_t need = std::min(std::max<size_t>(rb_->getSamplesRequired(), 1), kBlock);
        pcm_.resize(need * size_t(channels_));
        const long n = pull(pcm_.data(), long(need));
        if (n <= 0) {
            rb_->process(planes.data(), 0, true);
            ended_ = true;
            continue;
        }
        std::vector<float*> inPlanes(static_cast<size_t>(channels_));
        for (int c = 0; c < channels_; ++c) {
            float* plane = in_.data() + size_t(c) * kBlock;
            inPlanes[size_t(c)] = plane;
            for (long i = 0; i < n; ++i) plane[i] = float(pcm_[size_t(i) * size_t(channels_) + size_t(c)]) / 32768.0f;
        }
        rb_->process(inPlanes.data(), size_t(n), false);
    }
    return got;
}

namespace {

class StretchedDecoder : public Decoder {
public:
    StretchedDecoder(DecoderRef inner, double tempo)
        : inner_(std::move(inner)), st_(inner_->Channels(), inner_->Rate(), tempo) {}
    int Channels() const override { return inner_->Channels(); }
    int Rate() const override { return inner_->Rate(); }
    int64_t Frames() const override {
        return inner_->Frames() > 0 ? int64_t(double(inner_->Frames()) / st_.Tempo()) : 0;
    }
    long Read(int16_t* out, long maxFrames) override {
        return st_.Read(out, maxFrames, [this](int16_t* o, long frames) { return inner_->Read(o, frames); });
    }
    bool SeekFrame(int64_t frame) override {
        const int64_t source = int64_t(std::llround(double(frame) * st_.Tempo()));
        if (!inner_->SeekFrame(source)) return false;
        st_.Restart(source);
        base_ = frame;
        return true;
    }
    double SourceMsAt(double frame) const override { return inner_->SourceMsAt(st_.SongFrameOf(frame - double(base_))); }
    int64_t FrameAtSourceMs(double ms) const override {
        return int64_t(double(inner_->FrameAtSourceMs(ms)) / st_.Tempo());
    }
    double Tempo() const override { return st_.Tempo(); }

private:
    DecoderRef inner_;
    Stretcher st_;
    int64_t base_ = 0;  // the output frame the last seek went to
};

}  // namespace

DecoderRef StretchDecoder(DecoderRef inner, double tempo) {
    if (!inner) return nullptr;
    return std::make_shared<StretchedDecoder>(std::move(inner), tempo);
}

}  // namespace plat::snd
