// The tracks of players' song folders: every audio type they hold decoded a
// piece at a time, silence before a track without copying it, and the stems
// of a song at different rates played on one clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "audio_files.h"
#include "platform/clock.h"
#include "platform/sound.h"
#include "platform/sound_internal.h"
#include "support.h"

namespace fs = std::filesystem;
using audiofix::Kind;
using audiofix::ShareOf;

namespace {

// Reads `frames` frames from where the decoder is (fewer at the end).
std::vector<int16_t> ReadFrames(plat::snd::Decoder& d, long frames) {
    std::vector<int16_t> out(size_t(frames) * size_t(d.Channels()));
    long got = 0;
    while (got < frames) {
        const long n = d.Read(out.data() + got * d.Channels(), frames - got);
        if (n <= 0) break;
        got += n;
    }
    out.resize(size_t(got) * size_t(d.Channels()));
    return out;
}

TEST(SoundFormats, EveryTypeAPlayersFolderHoldsIsStreamed) {
    testsupport::TempDir tmp;
    struct Case {
        const char* what;
        Kind kind;
        int rate;
        std::vector<double> hz;  // a tone per channel of the file
        int channels;            // what the game gets
        double left, right;      // the tone each side carries
    } cases[] = {
        {"Ogg Vorbis", Kind::Ogg, 44100, {440, 440}, 2, 440, 440},
        {"Ogg Opus (always 48 kHz)", Kind::Opus, 48000, {440, 660}, 2, 440, 660},
        {"MP3, mono", Kind::Mp3, 32000, {440}, 1, 440, 0},
        {"FLAC at 22.05 kHz", Kind::Flac, 22050, {330, 550}, 2, 330, 550},
        // Five-point-one: the even channels go left, the odd ones right.
        {"WAV of six channels", Kind::Wav, 48000, {440, 660, 0, 0, 0, 0}, 2, 440, 660},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Players' files are named anyhow: the first bytes decide, not the name.
        const fs::path p = tmp.path / (std::string("stem-") + std::to_string(&c - cases) + ".audio");
        ASSERT_TRUE(audiofix::WriteChannels(p, c.kind, 3.0, c.hz, c.rate));
        plat::snd::DecoderRef d = plat::snd::OpenDecoder(p.string());
        ASSERT_TRUE(d);
        EXPECT_EQ(d->Channels(), c.channels);
        EXPECT_EQ(d->Rate(), c.rate);
        // Encoders add a little padding; never much.
        EXPECT_NEAR(double(d->Frames()) / c.rate, 3.0, 0.1);
        EXPECT_NEAR(double(plat::SoundFileDurationMs(p.string())), 3000.0, 100.0);
        // Part way in, as a song started from its preview point is.
        ASSERT_TRUE(d->SeekFrame(int64_t(1.5 * c.rate)));
        const std::vector<int16_t> pcm = ReadFrames(*d, c.rate / 2);
        ASSERT_EQ(pcm.size(), size_t(c.rate / 2) * size_t(c.channels));
        for (int side = 0; side < c.channels; ++side) {
            const double hz = side ? c.right : c.left;
            EXPECT_GT(ShareOf(pcm.data() + side, c.rate / 2, c.channels, c.rate, hz), 0.9) << "side " << side;
        }
    }
}

TEST(SoundFormats, ALeadInIsSilenceBeforeTheTrackAndCountsInItsTime) {
    testsupport::TempDir tmp;
    // FLAC decodes exactly alike every time: the music after the lead-in is
    // compared sample for sample with the file's own.
    const fs::path p = tmp.path / "song.flac";
    constexpr int kRate = 44100;
    ASSERT_TRUE(audiofix::WriteTone(p, Kind::Flac, 2.0, 440, kRate));
    plat::snd::DecoderRef plain = plat::snd::OpenDecoder(p.string());
    plat::snd::DecoderRef late = plat::snd::OpenDecoder(p.string(), 500);
    ASSERT_TRUE(plain && late);
    const int64_t lead = kRate / 2;
    EXPECT_EQ(late->Frames(), plain->Frames() + lead);
    EXPECT_EQ(plat::SoundFileDurationMs(p.string()) + 500, plat::snd::DurationMs(p.string(), 500));

    // From the start: half a second of nothing, then the music from its first sample.
    std::vector<int16_t> all = ReadFrames(*late, late->Frames());
    ASSERT_EQ(all.size(), size_t(late->Frames()) * 2);
    EXPECT_TRUE(std::all_of(all.begin(), all.begin() + lead * 2, [](int16_t v) { return v == 0; }));
    const std::vector<int16_t> music = ReadFrames(*plain, plain->Frames());
    EXPECT_TRUE(std::equal(music.begin(), music.end(), all.begin() + lead * 2));

    // Seeks into the silence and into the music land where the time says.
    for (const int64_t frame : {lead / 2, lead - 1, lead, lead + kRate / 4}) {
        SCOPED_TRACE(frame);
        ASSERT_TRUE(late->SeekFrame(frame));
        const std::vector<int16_t> got = ReadFrames(*late, lead);
        ASSERT_EQ(got.size(), size_t(lead) * 2);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), all.begin() + frame * 2));
    }

    // The silent back end keeps the level's time with it.
    plat::Audio& audio = plat::InitAudio(plat::AudioBackend::Silent);
    plat::SoundRef s = audio.LoadSound(p.string(), false, 500);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->DurationMs(), plat::SoundFileDurationMs(p.string()) + 500);
    EXPECT_EQ(s->LeadInMs(), 500u);
    plat::ShutdownAudio();
}

// On OpenAL Soft's null device: sources really play, in real time.
class StemsOnOpenAL : public testing::Test {
protected:
    void SetUp() override {
        setenv("ALSOFT_DRIVERS", "null", 1);
        audio = &plat::InitAudio(plat::AudioBackend::OpenAL);
        unsetenv("ALSOFT_DRIVERS");
        if (std::string(audio->Name()) != "openal") GTEST_SKIP() << "OpenAL Soft has no null device here";
    }
    void TearDown() override { plat::ShutdownAudio(); }
    plat::Audio* audio = nullptr;
};

TEST_F(StemsOnOpenAL, StemsOfEveryTypeAndRateKeepOneClock) {
    // A song split into stems as players' folders have it: each its own
    // source, resampled by OpenAL, streamed (longer than a whole sound may
    // be), after one lead-in, all started in one mixer update.
    testsupport::TempDir tmp;
    struct Stem {
        const char* name;
        Kind kind;
        int rate;
    } stems[] = {{"guitar.opus", Kind::Opus, 48000},
                 {"bass.ogg", Kind::Ogg, 44100},
                 {"drums.flac", Kind::Flac, 22050},
                 {"vocals.mp3", Kind::Mp3, 32000}};
    std::vector<plat::ChannelRef> tracks;
    for (const Stem& s : stems) {
        ASSERT_TRUE(audiofix::WriteTone(tmp.path / s.name, s.kind, 12.0, 220, s.rate));
        plat::SoundRef sound = audio->LoadSound((tmp.path / s.name).string(), false, 1000);
        ASSERT_TRUE(sound) << s.name;
        EXPECT_NEAR(double(sound->DurationMs()), 13000.0, 100.0) << s.name;
        tracks.push_back(audio->PlaySound(sound, nullptr, true));
    }
    audio->ResumeTogether(tracks);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // Positions read one after the other may straddle a mixer update: the
    // closest of a few looks is the one that counts.
    double spread = 1e9, at = 0;
    for (int i = 0; i < 20; ++i) {
        double lo = 1e9, hi = -1e9;
        for (plat::ChannelRef& c : tracks) {
            ASSERT_TRUE(c->Playing());
            lo = std::min(lo, double(c->PositionMs()));
            hi = std::max(hi, double(c->PositionMs()));
        }
        spread = std::min(spread, hi - lo);
        at = lo;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    EXPECT_LE(spread, 2.0) << "the stems are apart";
    EXPECT_GT(at, 1200.0) << "the lead-in is part of the track's time";
    // Paused and resumed as one, they stay together.
    audio->PauseTogether(tracks);
    for (plat::ChannelRef& c : tracks) EXPECT_TRUE(c->Paused());
    audio->ResumeTogether(tracks);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    spread = 1e9;
    for (int i = 0; i < 20; ++i) {
        double lo = 1e9, hi = -1e9;
        for (plat::ChannelRef& c : tracks) {
            lo = std::min(lo, double(c->PositionMs()));
            hi = std::max(hi, double(c->PositionMs()));
        }
        spread = std::min(spread, hi - lo);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    EXPECT_LE(spread, 2.0) << "apart after a pause";
}

}  // namespace
