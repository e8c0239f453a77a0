#include <gtest/gtest.h>
#include <unistd.h>
#include <vorbis/vorbisenc.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/clock.h"
#include "platform/sound.h"
#include "platform/sound_internal.h"
#include "platform/stream.h"

namespace fs = std::filesystem;

namespace {

std::string TempPath(const std::string& name) {
    return (fs::temp_directory_path() / ("ri_snd_" + std::to_string(getpid()) + "_" + name)).string();
}

// A PCM WAV of the given length (a quiet sine).
std::string WriteWav(const std::string& name, int ms, int channels = 1, int bits = 16, int rate = 22050) {
    plat::MemoryStream m;
    const int frames = rate * ms / 1000;
    const int block = channels * bits / 8;
    m.Write("RIFF", 4);
    m.WriteInt(36 + frames * block + 8 + 2);
    m.Write("WAVE", 4);
    m.Write("LIST", 4);  // an unrelated chunk before fmt, odd-sized (padded)
    m.WriteInt(1);
    m.WriteByte(0);
    m.WriteByte(0);
    m.Write("fmt ", 4);
    m.WriteInt(16);
    m.WriteShort(1);
    m.WriteShort(int16_t(channels));
    m.WriteInt(rate);
    m.WriteInt(rate * block);
    m.WriteShort(int16_t(block));
    m.WriteShort(int16_t(bits));
    m.Write("data", 4);
    m.WriteInt(frames * block);
    for (int i = 0; i < frames * channels; ++i) {
        double s = 0.2 * std::sin(i * 0.05);
        if (bits == 16)
            m.WriteShort(int16_t(s * 32767));
        else
            m.WriteByte(uint8_t(128 + s * 127));
    }
    std::string p = TempPath(name);
    EXPECT_TRUE(plat::WriteFileAtomic(p, m.Data()));
    return p;
}

// An Ogg Vorbis file of the given length, encoded here with libvorbisenc.
std::string WriteOgg(const std::string& name, int ms, int rate = 22050) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    EXPECT_EQ(vorbis_encode_init_vbr(&vi, 1, rate, 0.1f), 0);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);
    std::vector<uint8_t> out;
    auto emit = [&](ogg_page& pg) {
        out.insert(out.end(), pg.header, pg.header + pg.header_len);
        out.insert(out.end(), pg.body, pg.body + pg.body_len);
    };
    ogg_packet h1, h2, h3;
    vorbis_analysis_headerout(&vd, &vc, &h1, &h2, &h3);
    ogg_stream_packetin(&os, &h1);
    ogg_stream_packetin(&os, &h2);
    ogg_stream_packetin(&os, &h3);
    ogg_page pg;
    while (ogg_stream_flush(&os, &pg)) emit(pg);
    const long frames = long(rate) * ms / 1000;
    long done = 0;
    bool eos = false;
    while (!eos) {
        long n = std::min(4096L, frames - done);
        if (n > 0) {
            float** buf = vorbis_analysis_buffer(&vd, int(n));
            for (long i = 0; i < n; ++i) buf[0][i] = 0.2f * std::sin((done + i) * 0.05f);
            vorbis_analysis_wrote(&vd, int(n));
            done += n;
        } else {
            vorbis_analysis_wrote(&vd, 0);
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &pg)) {
                    emit(pg);
                    if (ogg_page_eos(&pg)) eos = true;
                }
            }
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    std::string p = TempPath(name);
    EXPECT_TRUE(plat::WriteFileAtomic(p, out));
    return p;
}

TEST(SoundFiles, DurationFromHeaders) {
    struct Case {
        std::string path;
        uint32_t ms;
    } cases[] = {
        {WriteWav("mono16.wav", 1500), 1500},
        {WriteWav("stereo8.wav", 250, 2, 8, 8000), 250},
        {WriteOgg("short.ogg", 2000), 2000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::SoundFileDurationMs(c.path), c.ms) << c.path;
        fs::remove(c.path);
    }
    EXPECT_EQ(plat::SoundFileDurationMs(TempPath("missing.ogg")), 0u);
}

TEST(SoundFiles, BrokenFilesAreRefused) {
    const std::string junk = TempPath("junk.wav");
    ASSERT_TRUE(plat::WriteFileAtomic(junk, std::vector<uint8_t>(64, 0x41)));
    // A WAV whose header says it has no channels.
    std::string odd = WriteWav("odd.wav", 100);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(plat::ReadFileBytes(odd, bytes));
    bytes[12 + 8 + 2 + 8 + 2] = 0;
    ASSERT_TRUE(plat::WriteFileAtomic(odd, bytes));
    // An Ogg cut off inside its headers.
    std::string ogg = WriteOgg("cut.ogg", 500);
    ASSERT_TRUE(plat::ReadFileBytes(ogg, bytes));
    bytes.resize(60);
    ASSERT_TRUE(plat::WriteFileAtomic(ogg, bytes));

    plat::Audio& audio = plat::InitAudio(plat::AudioBackend::Silent);
    for (const std::string& p : {junk, odd, ogg, TempPath("missing.wav")}) {
        EXPECT_EQ(plat::SoundFileDurationMs(p), 0u) << p;
        EXPECT_FALSE(audio.LoadSound(p, false)) << p;
        fs::remove(p);
    }
    EXPECT_FALSE(audio.PlaySound(nullptr));
    plat::ShutdownAudio();
}

// The silent back end keeps time on the platform clock.
class SilentAudio : public testing::Test {
protected:
    void SetUp() override {
        clock = std::make_shared<plat::ManualClock>(1000);
        plat::SetClock(clock);
        audio = &plat::InitAudio(plat::AudioBackend::Silent);
        wav = WriteWav("track.wav", 1200);
    }
    void TearDown() override {
        plat::ShutdownAudio();
        plat::SetClock(nullptr);
        fs::remove(wav);
    }
    std::shared_ptr<plat::ManualClock> clock;
    plat::Audio* audio = nullptr;
    std::string wav;
};

TEST_F(SilentAudio, PlaysForExactlyTheDurationExcludingPauses) {
    EXPECT_STREQ(audio->Name(), "silent");
    plat::SoundRef s = audio->LoadSound(wav, false);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->DurationMs(), 1200u);
    plat::ChannelRef ch = audio->PlaySound(s, nullptr, true);  // cued paused
    ASSERT_TRUE(ch);
    EXPECT_TRUE(ch->Playing());  // paused counts as playing
    clock->Advance(5000);
    EXPECT_TRUE(ch->Playing());
    EXPECT_EQ(ch->PositionMs(), 0u);
    ch->Resume();
    clock->Advance(700);
    ch->Pause();
    clock->Advance(10000);
    EXPECT_TRUE(ch->Playing());
    EXPECT_EQ(ch->PositionMs(), 700u);
    ch->Resume();
    clock->Advance(499);
    EXPECT_TRUE(ch->Playing());
    clock->Advance(1);
    EXPECT_FALSE(ch->Playing());
    EXPECT_EQ(ch->PositionMs(), 1200u);
    ch->Resume();  // a finished channel stays finished
    EXPECT_FALSE(ch->Playing());
}

TEST_F(SilentAudio, LoopingPlaysUntilStoppedAndChannelsCanBeReused) {
    plat::SoundRef loop = audio->LoadSound(wav, true);
    ASSERT_TRUE(loop);
    EXPECT_TRUE(loop->Looping());
    plat::ChannelRef ch = audio->PlaySound(loop);
    clock->Advance(60000);
    EXPECT_TRUE(ch->Playing());
    ch->SetVolume(0.25f);
    EXPECT_FLOAT_EQ(ch->Volume(), 0.25f);
    ch->Stop();
    EXPECT_FALSE(ch->Playing());
    // Restarting on the same channel plays the new sound from its start.
    plat::SoundRef once = audio->LoadSound(wav, false);
    EXPECT_EQ(audio->PlaySound(once, ch), ch);
    EXPECT_TRUE(ch->Playing());
    clock->Advance(1200);
    EXPECT_FALSE(ch->Playing());
}

TEST_F(SilentAudio, StartsPartWayInAndStillEndsWithTheSound) {
    struct Case {
        bool loop;
        uint32_t start;
        uint32_t position;  // right after the start
        bool playing;       // right after the start
        uint32_t leftMs;    // until it stops (0: it loops on)
    };
    const Case cases[] = {
        {false, 500, 500, true, 700},
        {false, 1200, 1200, false, 0},  // at the very end: finished at once
        {false, 9000, 1200, false, 0},  // past the end: the same
        {true, 500, 500, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        plat::SoundRef s = audio->LoadSound(wav, c.loop);
        plat::ChannelRef ch = audio->PlaySound(s, nullptr, false, c.start);
        EXPECT_EQ(ch->PositionMs(), c.position);
        EXPECT_EQ(ch->Playing(), c.playing);
        if (c.leftMs) {
            clock->Advance(c.leftMs - 1);
            EXPECT_TRUE(ch->Playing());
            clock->Advance(1);
            EXPECT_FALSE(ch->Playing());
        }
        if (c.loop) {
            clock->Advance(60000);
            EXPECT_TRUE(ch->Playing());
        }
    }
}

TEST_F(SilentAudio, OggLengthComesFromTheFile) {
    std::string ogg = WriteOgg("music.ogg", 3000);
    plat::SoundRef s = audio->LoadSound(ogg, false);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->DurationMs(), 3000u);
    plat::ChannelRef ch = audio->PlaySound(s);
    clock->Advance(2999);
    EXPECT_TRUE(ch->Playing());
    clock->Advance(1);
    EXPECT_FALSE(ch->Playing());
    fs::remove(ogg);
}

// The OpenAL back end on OpenAL Soft's "null" device: no sound card needed, but
// sources really play, in real time.
class OpenALNull : public testing::Test {
protected:
    void SetUp() override {
        setenv("ALSOFT_DRIVERS", "null", 1);
        audio = &plat::InitAudio(plat::AudioBackend::OpenAL);
        unsetenv("ALSOFT_DRIVERS");
        if (std::string(audio->Name()) != "openal") GTEST_SKIP() << "OpenAL Soft has no null device here";
    }
    void TearDown() override { plat::ShutdownAudio(); }
    // Polls until the channel stops or the limit passes (never a timing assertion).
    static bool StopsWithin(plat::ChannelRef& ch, int ms) {
        for (int i = 0; i < ms / 10; ++i) {
            if (!ch->Playing()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return !ch->Playing();
    }
    plat::Audio* audio = nullptr;
};

TEST_F(OpenALNull, EffectPlaysToItsEnd) {
    std::string wav = WriteWav("click.wav", 150);
    plat::SoundRef s = audio->LoadSound(wav, false);
    ASSERT_TRUE(s);
    plat::ChannelRef ch = audio->PlaySound(s, nullptr, true);
    EXPECT_TRUE(ch->Playing());
    EXPECT_TRUE(ch->Paused());
    ch->Resume();
    EXPECT_TRUE(StopsWithin(ch, 5000));
    fs::remove(wav);
}

TEST_F(OpenALNull, StreamedMusicPlaysLoopsAndStops) {
    std::string ogg = WriteOgg("long.ogg", 12000);  // long enough to be streamed
    plat::SoundRef once = audio->LoadSound(ogg, false);
    plat::SoundRef loop = audio->LoadSound(ogg, true);
    ASSERT_TRUE(once);
    ASSERT_TRUE(loop);
    EXPECT_EQ(once->DurationMs(), 12000u);
    plat::ChannelRef a = audio->PlaySound(once);
    plat::ChannelRef b = audio->PlaySound(loop);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    audio->Update();
    EXPECT_TRUE(a->Playing());
    EXPECT_TRUE(b->Playing());
    a->Pause();
    EXPECT_TRUE(a->Playing());
    a->Resume();
    a->Stop();
    EXPECT_FALSE(a->Playing());
    b->Stop();
    EXPECT_FALSE(b->Playing());
    fs::remove(ogg);
}

TEST_F(OpenALNull, StartsPartWayIntoStreamedAndWholeSounds) {
    std::string ogg = WriteOgg("part.ogg", 12000);  // streamed
    std::string wav = WriteWav("part.wav", 2000);   // decoded whole
    for (const auto& [path, start] : {std::pair{ogg, 11400u}, std::pair{wav, 1700u}}) {
        SCOPED_TRACE(path);
        plat::SoundRef s = audio->LoadSound(path, false);
        ASSERT_TRUE(s);
        plat::ChannelRef ch = audio->PlaySound(s, nullptr, true, start);
        // Positions count from the sound's start, not from where it started.
        EXPECT_GE(ch->PositionMs(), start);
        EXPECT_LT(ch->PositionMs(), start + 100);
        ch->Resume();
        // What is left plays out in about its own time, not the whole sound's.
        EXPECT_TRUE(StopsWithin(ch, 8000));
    }
    fs::remove(ogg);
    fs::remove(wav);
}

TEST_F(OpenALNull, DroppedChannelKeepsPlayingAndShutdownIsClean) {
    std::string wav = WriteWav("drop.wav", 2000);
    plat::SoundRef s = audio->LoadSound(wav, true);
    ASSERT_TRUE(s);
    audio->PlaySound(s);  // the caller keeps nothing, as the game does for effects
    audio->Update();
    plat::ChannelRef kept = audio->PlaySound(s);
    plat::ShutdownAudio();  // joins the worker, frees every source and buffer
    EXPECT_FALSE(kept->Playing());
    kept->Stop();
    fs::remove(wav);
}

// A decoder that, once, holds the audio worker up for a while part way in: a
// machine too busy to run it, as the game's stall in the middle of a song.
class StallingDecoder : public plat::snd::Decoder {
public:
    StallingDecoder(plat::snd::DecoderRef inner, int64_t atFrame, int stallMs)
        : inner_(std::move(inner)), at_(atFrame), stallMs_(stallMs) {}
    int Channels() const override { return inner_->Channels(); }
    int Rate() const override { return inner_->Rate(); }
    int64_t Frames() const override { return inner_->Frames(); }
    long Read(int16_t* out, long maxFrames) override {
        if (!stalled_ && read_ >= at_) {
            stalled_ = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(stallMs_));
        }
        const long n = inner_->Read(out, maxFrames);
        read_ += n;
        return n;
    }
    bool SeekFrame(int64_t frame) override {
        read_ = frame;
        return inner_->SeekFrame(frame);
    }

private:
    plat::snd::DecoderRef inner_;
    int64_t at_, read_ = 0;
    int stallMs_;
    bool stalled_ = false;
};

TEST_F(OpenALNull, TheHeardPositionRunsWithTheDevice) {
    // The null device mixes in real time, a whole update at a time. Read every
    // millisecond, the heard position of a stream moves with the clock between
    // the updates (no steps of an update's length), never backwards, and over
    // two seconds as far as the clock.
    const std::string ogg = WriteOgg("pos.ogg", 12000);
    plat::SoundRef s = audio->LoadSound(ogg, false);
    ASSERT_TRUE(s);
    plat::ChannelRef ch = audio->PlaySound(s);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // past the first updates
    auto wallMs = [t0 = std::chrono::steady_clock::now()] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    };
    const double p0 = ch->PlayPositionMs();
    double last = p0, lastWall = wallMs(), worst = 0;
    int backwards = 0;
    for (int i = 0; i < 2000; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const double p = ch->PlayPositionMs(), w = wallMs();
        if (p < last) ++backwards;
        // How far the position moved against how much time passed since the
        // last read (however long the scheduler kept this thread away).
        worst = std::max(worst, std::fabs((p - last) - (w - lastWall)));
        last = p;
        lastWall = w;
    }
    EXPECT_EQ(backwards, 0);
    EXPECT_NEAR(last - p0, lastWall, lastWall * 0.02 + 10);
    // An update's 20 ms or so in one step would mean the position is not
    // carried on between the mixer's updates.
    EXPECT_LT(worst, 8.0);
    fs::remove(ogg);
}

TEST_F(OpenALNull, TracksThatRanDryStartAgainTogether) {
    // Two tracks of a song at different rates keep different lengths decoded
    // ahead, so in a long stall one runs dry well before the other. Once the
    // worker runs again, both must go on from one place in the song: the one
    // still playing is held while the other gets its music back.
    const std::string slow = WriteOgg("dry22.ogg", 12000, 22050), fast = WriteOgg("dry44.ogg", 12000, 44100);
    plat::snd::SetDecoderHook([](plat::snd::DecoderRef d) -> plat::snd::DecoderRef {
        if (d->Rate() != 22050) return d;
        return std::make_shared<StallingDecoder>(d, 22050 * 2, 2500);  // 2.5 s, 2 s in
    });
    plat::SoundRef a = audio->LoadSound(slow, false), b = audio->LoadSound(fast, false);
    ASSERT_TRUE(a && b);
    plat::ChannelRef ca = audio->PlaySound(a, nullptr, true), cb = audio->PlaySound(b, nullptr, true);
    audio->ResumeTogether(ca, cb);
    std::this_thread::sleep_for(std::chrono::milliseconds(5000));
    ASSERT_TRUE(ca->Playing() && cb->Playing());
    // Positions read one after the other may straddle a mixer update: the
    // closest of a few looks is the one that counts.
    double gap = 1e9;
    for (int i = 0; i < 20; ++i) {
        gap = std::min(gap, std::fabs(double(ca->PositionMs()) - double(cb->PositionMs())));
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    EXPECT_LE(gap, 2.0) << "the tracks drifted apart after running dry";
    plat::snd::SetDecoderHook(nullptr);
    fs::remove(slow);
    fs::remove(fast);
}

TEST_F(OpenALNull, ALostDeviceHoldsEveryStreamUntilItIsBack) {
    // An unplugged headset: nothing plays and nothing ends, positions stand
    // still (a level's clock must not run on), and when a device opens again
    // the music goes on from where it was heard, a paused track still paused.
    const std::string ogg = WriteOgg("lost.ogg", 12000);
    plat::SoundRef s = audio->LoadSound(ogg, false);
    ASSERT_TRUE(s);
    plat::ChannelRef playing = audio->PlaySound(s), paused = audio->PlaySound(s, nullptr, true, 3000);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const uint32_t losses = audio->DeviceLosses();
    plat::snd::LoseDeviceForTests();
    for (int i = 0; i < 100 && !audio->DeviceLost(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(audio->DeviceLost());
    EXPECT_EQ(audio->DeviceLosses(), losses + 1);
    const double at = playing->PlayPositionMs();
    EXPECT_GT(at, 400);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (audio->DeviceLost()) {
        EXPECT_EQ(playing->PlayPositionMs(), at) << "the position ran on without a device";
        EXPECT_TRUE(playing->Playing());
    }
    // The null device opens again at once: back within the half second between tries.
    for (int i = 0; i < 300 && audio->DeviceLost(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(audio->DeviceLost());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double later = playing->PlayPositionMs();
    EXPECT_GT(later, at + 100) << "it plays again";
    EXPECT_LT(later, at + 1000) << "from where it was";
    EXPECT_TRUE(paused->Paused());
    EXPECT_NEAR(paused->PlayPositionMs(), 3000, 50);
    paused->Resume();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_GT(paused->PlayPositionMs(), 3100);
    fs::remove(ogg);
}

}  // namespace
