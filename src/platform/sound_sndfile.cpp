// Tracks in the audio types players' song folders hold besides Ogg Vorbis
// (Ogg Opus, MP3, FLAC, WAV of any sample format), read through libsndfile a
// piece at a time, and silence before a track (a lead-in) without touching
// its file.
#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/sound_internal.h"
#include "platform/stream.h"

namespace plat::snd {

namespace {

// More channels than this are not music a player's folder has (a 7.1 stem is
// the most seen); a header saying more is broken.
constexpr int kMaxChannels = 16;

class SndFile : public Decoder {
public:
    ~SndFile() override {
        if (file_) sf_close(file_);
    }
    bool Open(const std::string& path) {
        SF_INFO info{};
        file_ = sf_open(NormalisePath(path).c_str(), SFM_READ, &info);
        if (!file_) return false;
        if (info.channels < 1 || info.channels > kMaxChannels || info.samplerate < 1000 || info.samplerate > 384000)
            return false;
        fileChannels_ = info.channels;
        rate_ = info.samplerate;
        // Some streams do not say their length (a header written before the
        // end was known): 0, played until the data ends.
        frames_ = info.frames > 0 && info.frames < (int64_t(1) << 40) ? int64_t(info.frames) : 0;
        return true;
    }
    // Three or more channels are folded to two: the even ones left, the odd
    // ones right, scaled so that a full-scale stem stays full scale.
    int Channels() const override { return std::min(fileChannels_, 2); }
    int Rate() const override { return rate_; }
    int64_t Frames() const override { return frames_; }
    long Read(int16_t* out, long maxFrames) override {
        if (!file_ || maxFrames <= 0) return 0;
        if (fileChannels_ <= 2) return long(std::max<sf_count_t>(0, sf_readf_short(file_, out, maxFrames)));
        long done = 0;
        while (done < maxFrames) {
            const long want = std::min(kFoldBlock, maxFrames - done);
            wide_.resize(size_t(kFoldBlock) * size_t(fileChannels_));
            const long got = long(sf_readf_short(file_, wide_.data(), want));
            if (got <= 0) break;
            for (long i = 0; i < got; ++i) {
                const int16_t* f = wide_.data() + i * fileChannels_;
                int32_t side[2] = {0, 0};
                for (int c = 0; c < fileChannels_; ++c) side[c % 2] += f[c];
                const int per[2] = {(fileChannels_ + 1) / 2, fileChannels_ / 2};
                for (int s = 0; s < 2; ++s)
                    out[2 * (done + i) + s] = int16_t(std::clamp<int32_t>(side[s] / per[s], -32768, 32767));
            }
            done += got;
            if (got < want) break;
        }
        return done;
    }
    bool SeekFrame(int64_t frame) override {
        return file_ && frame >= 0 && sf_seek(file_, sf_count_t(frame), SEEK_SET) >= 0;
    }

private:
    static constexpr long kFoldBlock = 1024;
    SNDFILE* file_ = nullptr;
    int fileChannels_ = 0, rate_ = 0;
    int64_t frames_ = 0;
    std::vector<int16_t> wide_;
};

// A track that starts after some silence: frames before `lead` are zeros,
// the track's own frames follow. Positions count from the start of the
// silence, so a chart moved later by the same amount stays with the music.
class LeadIn : public Decoder {
public:
    LeadIn(DecoderRef inner, int64_t leadFrames) : inner_(std::move(inner)), lead_(leadFrames) {}
    int Channels() const override { return inner_->Channels(); }
    int Rate() const override { return inner_->Rate(); }
    int64_t Frames() const override { return inner_->Frames() > 0 ? lead_ + inner_->Frames() : 0; }
    long Read(int16_t* out, long maxFrames) override {
        long done = 0;
        if (at_ < lead_) {
            done = long(std::min<int64_t>(lead_ - at_, maxFrames));
            std::memset(out, 0, size_t(done) * size_t(Channels()) * sizeof(int16_t));
            at_ += done;
        }
        if (done < maxFrames) {
            const long n = inner_->Read(out + done * Channels(), maxFrames - done);
            if (n > 0) {
                done += n;
                at_ += n;
            }
        }
        return done;
    }
    bool SeekFrame(int64_t frame) override {
        if (frame < 0 || !inner_->SeekFrame(std::max<int64_t>(0, frame - lead_))) return false;
        at_ = frame;
        return true;
    }

private:
    DecoderRef inner_;
    int64_t lead_;
    int64_t at_ = 0;
};

}  // namespace

DecoderRef OpenSndFile(const std::string& path) {
    auto f = std::make_shared<SndFile>();
    if (!f->Open(path)) return nullptr;
    return f;
}

DecoderRef WithLeadIn(DecoderRef dec, uint32_t leadInMs) {
    if (!dec || leadInMs == 0) return dec;
    const int64_t frames = int64_t(leadInMs) * dec->Rate() / 1000;
    return std::make_shared<LeadIn>(std::move(dec), frames);
}

}  // namespace plat::snd
