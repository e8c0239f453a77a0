// Music slowed down or sped up with its pitch kept, for practice (not part of
// the platform API). A Stretcher pulls interleaved 16-bit frames of a song
// from a source and gives back the same song at another tempo, in real time,
// through Rubber Band's real-time engine.
//
// Time: output frame k (counted from the last Restart) is the song's frame
// startFrame + k x tempo, to within a millisecond or two: the engine's start
// delay is taken off its output, so the first frame out is the song's first.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/sound_internal.h"

namespace RubberBand {
class RubberBandStretcher;
}

namespace plat::snd {

class Stretcher {
public:
    // Reads up to `frames` interleaved frames of the song into out; returns
    // how many it read (0 at the end).
    using Pull = std::function<long(int16_t* out, long frames)>;

    // tempo: song time per real time (0.5 plays at half speed).
    Stretcher(int channels, int rate, double tempo);
    ~Stretcher();
    Stretcher(const Stretcher&) = delete;
    Stretcher& operator=(const Stretcher&) = delete;

    // Starts afresh at song frame startFrame (the source has just been moved there).
    void Restart(int64_t startFrame);
    // Fills out with up to `frames` stretched frames, pulling the song as it
    // needs; fewer only at the end of the song.
    long Read(int16_t* out, long frames, const Pull& pull);
    // The song frame an output frame stands for.
    double SongFrameOf(double outputFrame) const { return double(start_) + outputFrame * tempo_; }
    double Tempo() const { return tempo_; }
    int Channels() const { return channels_; }
    // The engine's own delay, which Read takes off its output (frames).
    size_t StartDelayFrames() const { return startDelay_; }

private:
    int channels_, rate_;
    double tempo_;
    int64_t start_ = 0;
    std::unique_ptr<RubberBand::RubberBandStretcher> rb_;
    size_t startDelay_ = 0;
    size_t dropLeft_ = 0;  // output frames of the engine's start delay still to drop
    bool ended_ = false;   // the song ran out and the engine was told so
    std::vector<float> in_, out_;
    std::vector<int16_t> pcm_;
};

// A stream of the song at another tempo: the inner decoder read through a
// Stretcher. Its output frames are real time; SourceMsAt maps them back to
// the song, FrameAtSourceMs and SeekFrame go the other way.
DecoderRef StretchDecoder(DecoderRef inner, double tempo);

}  // namespace plat::snd
