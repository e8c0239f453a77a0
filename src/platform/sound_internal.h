// Sound file readers shared by the audio back ends and the song importer
// (not part of the game's platform API).
#pragma once
#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat::snd {

// Other: FLAC or MP3, which libsndfile reads (Ogg Opus is an Ogg that the
// Vorbis reader does not take).
enum class Format { None, Wav, Ogg, Other };

// Looks at the file's first bytes (the extension is not trusted).
Format Sniff(const std::string& path);

struct WavInfo {
    int channels = 0;
    int rate = 0;
    int bits = 0;  // 8 (unsigned) or 16 (signed little-endian)
    int64_t dataOffset = 0;
    int64_t dataBytes = 0;  // whole frames only
    int64_t Frames() const { return dataBytes / (channels * (bits / 8)); }
};
// Reads the header of a PCM WAV file; false for anything else.
bool ReadWavInfo(const std::string& path, WavInfo& info);

// A streamed track, read a piece at a time as interleaved 16-bit frames.
// The audio worker reads it without holding any lock the game takes, and
// only one thread reads a decoder at a time.
class Decoder {
public:
    virtual ~Decoder() = default;
    virtual int Channels() const = 0;  // 1 or 2
    virtual int Rate() const = 0;
    virtual int64_t Frames() const = 0;  // frames of output in all; 0 when unknown
    // Decodes up to maxFrames frames into out; returns the frames decoded (0
    // at the end or on a hard error).
    virtual long Read(int16_t* out, long maxFrames) = 0;
    virtual bool Rewind() { return SeekFrame(0); }
    // Moves to that output frame; the next Read starts there.
    virtual bool SeekFrame(int64_t frame) = 0;
    // The sound's own time (ms) at an output frame counted from its start.
    // Frames over the rate, unless the decoder changes the time of what it
    // reads (a slowed-down track maps its output back to the song).
    virtual double SourceMsAt(double frame) const { return frame * 1000.0 / double(Rate()); }
    // The output frame at a time of the sound: where a start part way in seeks to.
    virtual int64_t FrameAtSourceMs(double ms) const { return int64_t(ms * double(Rate()) / 1000.0); }
    // Milliseconds of the sound's own time per millisecond of output, about now.
    virtual double Tempo() const { return 1.0; }
};
using DecoderRef = std::shared_ptr<Decoder>;

// A stream of the file in whatever format its first bytes say, after
// leadInMs of silence; null when no reader takes it. Ogg Vorbis is read by
// vorbisfile, everything else by libsndfile.
DecoderRef OpenDecoder(const std::string& path, uint32_t leadInMs = 0);
// The same without the test hook (lengths, whole sounds).
DecoderRef OpenFileDecoder(const std::string& path, uint32_t leadInMs = 0);
// libsndfile's reader alone (sound_sndfile.cpp).
DecoderRef OpenSndFile(const std::string& path);
// dec after leadInMs of silence; its positions count from the silence's start.
DecoderRef WithLeadIn(DecoderRef dec, uint32_t leadInMs);

// Tests: every decoder a stream opens is passed through this first (null: none).
void SetDecoderHook(std::function<DecoderRef(DecoderRef)> hook);
// Tests: the next look at the output device finds it gone, as when a headset
// is unplugged (OpenAL back end).
void LoseDeviceForTests();

// An open Ogg Vorbis file (closes itself).
class OggFile : public Decoder {
public:
    ~OggFile() override;
    bool Open(const std::string& path);
    // Its headers were read (Open may still refuse a layout it does not play).
    bool HeadersRead() const { return open_; }
    int Channels() const override { return channels_; }
    int Rate() const override { return rate_; }
    int64_t Frames() const override { return frames_; }  // 0 when unknown
    long Read(int16_t* out, long maxFrames) override;
    bool Rewind() override;
    bool SeekFrame(int64_t frame) override;

private:
    OggVorbis_File vf_{};
    bool open_ = false;
    int channels_ = 0, rate_ = 0;
    int64_t frames_ = 0;
};

// A whole sound decoded to PCM.
struct Pcm {
    int channels = 0;
    int rate = 0;
    int bits = 16;
    std::vector<uint8_t> bytes;
};
bool DecodeWhole(const std::string& path, Pcm& out, uint32_t leadInMs = 0);

// Length with the lead-in; 0 when unreadable.
uint32_t DurationMs(const std::string& path, uint32_t leadInMs = 0);

}  // namespace plat::snd
