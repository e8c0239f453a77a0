// The time-stretch of practice on a made-up guitar: plucks of a 440 Hz tone,
// one every 300 ms. Slowed down or sped up, the song must last 1 / tempo as
// long, keep its pitch, and have each pluck where the time map says its frame
// is, also after a restart in the middle; as a stream, it seeks by song time
// and tells the song's time of its frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/sound_stretch.h"

namespace {

constexpr int kRate = 44100;
constexpr double kPluckEveryS = 0.3;
constexpr double kHz = 440.0;

// Stereo plucks from 0.1 s: a sharp attack and a decay, silence before the next.
std::vector<int16_t> Plucks(double seconds) {
    const long frames = long(seconds * kRate);
    std::vector<int16_t> pcm(size_t(frames) * 2);
    for (long i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        const double into = t < 0.1 ? 1.0 : std::fmod(t - 0.1, kPluckEveryS);
        const double env = into < 0.2 ? std::exp(-into * 12.0) : 0.0;
        const double v = 0.6 * env * std::sin(2 * M_PI * kHz * t);
        pcm[size_t(i) * 2] = pcm[size_t(i) * 2 + 1] = int16_t(std::lround(v * 32767));
    }
    return pcm;
}

std::vector<int16_t> Stretch(const std::vector<int16_t>& song, double tempo, int64_t startFrame) {
    plat::snd::Stretcher st(2, kRate, tempo);
    st.Restart(startFrame);
    size_t at = size_t(startFrame) * 2;
    auto pull = [&](int16_t* out, long frames) {
        const long n = std::min<long>(frames, long((song.size() - at) / 2));
        std::copy(song.begin() + long(at), song.begin() + long(at) + n * 2, out);
        at += size_t(n) * 2;
        return n;
    };
    std::vector<int16_t> out;
    std::vector<int16_t> buf(4096 * 2);
    // Odd read sizes, as a stream's buffers come.
    for (long ask = 1500;; ask = ask == 1500 ? 733 : 1500) {
        const long n = st.Read(buf.data(), ask, pull);
        out.insert(out.end(), buf.begin(), buf.begin() + n * 2);
        if (n < ask) break;
    }
    return out;
}

// Where the plucks start (s): the left channel rising out of 20 ms of quiet,
// at its first sample above a tenth of a pluck's height.
std::vector<double> Onsets(const std::vector<int16_t>& pcm) {
    std::vector<double> at;
    long quiet = 0;
    bool armed = false;
    for (size_t i = 0; i < pcm.size() / 2; ++i) {
        const int v = std::abs(int(pcm[i * 2]));
        if (v < 300) {
            ++quiet;
            if (quiet > kRate / 50) armed = true;
            continue;
        }
        quiet = 0;
        if (armed && v > 2000) {
            at.push_back(double(i) / kRate);
            armed = false;
        }
    }
    return at;
}

// The tone's frequency over a stretch of the left channel, from the first
// and last rising zero crossings (interpolated between samples).
double Frequency(const std::vector<int16_t>& pcm, double fromS, double toS) {
    double first = -1, last = -1;
    int cycles = -1;
    for (long i = long(fromS * kRate); i + 1 < long(toS * kRate) && size_t(i + 1) < pcm.size() / 2; ++i) {
        const double a = pcm[size_t(i) * 2], b = pcm[size_t(i + 1) * 2];
        if (a < 0 && b >= 0) {
            const double t = (double(i) + a / (a - b)) / kRate;
            if (first < 0) first = t;
            last = t;
            ++cycles;
        }
    }
    return cycles > 0 ? cycles / (last - first) : 0;
}

}  // namespace

TEST(Stretch, KeepsThePitchAndPutsEachPluckWhereTheTimeMapSays) {
    const std::vector<int16_t> song = Plucks(6.0);
    const std::vector<double> plucks = Onsets(song);
    ASSERT_EQ(plucks.size(), 20u);
    struct Case {
        double tempo;
        double startS;
    } cases[] = {{0.75, 0}, {0.5, 0}, {1.25, 0}, {0.75, 1.2}, {0.6, 2.1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("tempo " + std::to_string(c.tempo) + " from " + std::to_string(c.startS) + " s");
        const int64_t start = int64_t(c.startS * kRate);
        const std::vector<int16_t> out = Stretch(song, c.tempo, start);
        const double want = (6.0 - c.startS) / c.tempo;
        EXPECT_NEAR(double(out.size() / 2) / kRate, want, 0.02 * want);
        // Each pluck of the song after the start, where the map puts it.
        const std::vector<double> heard = Onsets(out);
        std::vector<double> expected;
        for (double p : plucks)
            if (p >= c.startS) expected.push_back((p - c.startS) / c.tempo);
        ASSERT_EQ(heard.size(), expected.size());
        // The engine's window lets an attack rise a few ms early at the
        // slowest speeds (about 6.5 ms at half speed): the game asks 10 ms.
        for (size_t i = 0; i < heard.size(); ++i) EXPECT_NEAR(heard[i], expected[i], 0.008) << "pluck " << i;
        // The pitch: within 10 cents of the tone (0.6 %), in the ring of each of
        // the first plucks.
        for (size_t i = 0; i + 1 < heard.size() && i < 4; ++i) {
            const double hz = Frequency(out, heard[i] + 0.02, heard[i] + 0.02 + 0.12 / c.tempo);
            EXPECT_NEAR(1200 * std::log2(hz / kHz), 0.0, 10.0) << "pluck " << i << ": " << hz << " Hz";
        }
    }
}

TEST(Stretch, TheTimeMapCountsFromTheRestart) {
    plat::snd::Stretcher st(2, kRate, 0.75);
    st.Restart(44100);
    EXPECT_DOUBLE_EQ(st.SongFrameOf(0), 44100);
    EXPECT_DOUBLE_EQ(st.SongFrameOf(4000), 44100 + 3000);
    // Rates outside what practice offers are taken to its bounds.
    EXPECT_DOUBLE_EQ(plat::snd::Stretcher(1, kRate, 0.1).Tempo(), 0.5);
    EXPECT_DOUBLE_EQ(plat::snd::Stretcher(1, kRate, 9).Tempo(), 1.5);
    // A song that ends at once gives at most the engine's silent tail, and
    // then nothing however often it is asked.
    int16_t buf[64];
    auto none = [](int16_t*, long) { return 0L; };
    long tail = 0;
    for (long n; (n = st.Read(buf, 32, none)) > 0;) {
        tail += n;
        for (long i = 0; i < n * 2; ++i) ASSERT_EQ(buf[i], 0);
        ASSERT_LT(tail, kRate / 10);
    }
    EXPECT_EQ(st.Read(buf, 32, none), 0);
}

namespace {

// The plucks as a stream the sound layer reads.
class PcmDecoder : public plat::snd::Decoder {
public:
    explicit PcmDecoder(std::vector<int16_t> pcm) : pcm_(std::move(pcm)) {}
    int Channels() const override { return 2; }
    int Rate() const override { return kRate; }
    int64_t Frames() const override { return int64_t(pcm_.size() / 2); }
    long Read(int16_t* out, long maxFrames) override {
        const long n = std::min<long>(maxFrames, long(Frames() - at_));
        std::copy(pcm_.begin() + long(at_) * 2, pcm_.begin() + (long(at_) + n) * 2, out);
        at_ += n;
        return n;
    }
    bool SeekFrame(int64_t frame) override {
        if (frame < 0 || frame > Frames()) return false;
        at_ = frame;
        return true;
    }

private:
    std::vector<int16_t> pcm_;
    int64_t at_ = 0;
};

}  // namespace

TEST(Stretch, AStretchedStreamSeeksBySongTimeAndTellsTheSongsTime) {
    const std::vector<int16_t> song = Plucks(6.0);
    plat::snd::DecoderRef dec = plat::snd::StretchDecoder(std::make_shared<PcmDecoder>(song), 0.75);
    EXPECT_DOUBLE_EQ(dec->Tempo(), 0.75);
    EXPECT_EQ(dec->Frames(), int64_t(6.0 * kRate / 0.75));
    // A pass starting 2.05 s into the song: the stream seeks to the output
    // frame of that song time, and the frames from there map back to it.
    const int64_t at = dec->FrameAtSourceMs(2050);
    EXPECT_NEAR(double(at), 2.05 * kRate / 0.75, 1.0);
    ASSERT_TRUE(dec->SeekFrame(at));
    EXPECT_NEAR(dec->SourceMsAt(double(at)), 2050, 0.05);
    EXPECT_NEAR(dec->SourceMsAt(double(at) + kRate), 2050 + 750, 0.05);
    std::vector<int16_t> out(size_t(kRate) * 2);
    long got = 0;
    while (got < kRate) {
        const long n = dec->Read(out.data() + got * 2, kRate - got);
        if (n <= 0) break;
        got += n;
    }
    ASSERT_EQ(got, kRate);
    // The song's next pluck, at 2.2 s, is 0.15 s of song on: 0.2 s of output.
    const std::vector<double> heard = Onsets(out);
    ASSERT_FALSE(heard.empty());
    EXPECT_NEAR(heard.front(), (2.2 - 2.05) / 0.75, 0.008);
}
