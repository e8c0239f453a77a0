// Sound file readers shared by the audio back ends (not part of the platform API).
#pragma once
#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace plat::snd {

enum class Format { None, Wav, Ogg };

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

// An open Ogg Vorbis file (closes itself).
class OggFile {
public:
    ~OggFile();
    bool Open(const std::string& path);
    int Channels() const { return channels_; }
    int Rate() const { return rate_; }
    int64_t Frames() const { return frames_; }  // 0 when unknown
    // Decodes up to maxFrames interleaved 16-bit frames into out; returns the
    // frames decoded (0 at the end or on a hard error).
    long Read(int16_t* out, long maxFrames);
    bool Rewind();
    // Moves to that frame; the next Read starts there.
    bool SeekFrame(int64_t frame);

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
bool DecodeWhole(const std::string& path, Pcm& out);

uint32_t DurationMs(const std::string& path);

}  // namespace plat::snd
