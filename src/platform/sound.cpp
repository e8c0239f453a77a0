// OpenAL Soft back end. Short sounds are decoded whole into one buffer; long Ogg
// Vorbis tracks are streamed: a ring of small buffers decoded ahead and refilled
// by a worker thread. The game itself stays on one thread; everything the worker
// touches is guarded by the core's mutex.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound.h"
#include "platform/sound_internal.h"
#include "platform/sound_stretch.h"
#include "platform/stream.h"

namespace plat {

std::unique_ptr<Audio> MakeSilentAudio();  // sound_silent.cpp

namespace {

// Tracks longer than this are streamed rather than decoded up front.
constexpr uint32_t kStreamAboveMs = 10000;
constexpr int kStreamBuffers = 16;
constexpr long kStreamBufferFrames = 4096;  // ~93 ms at 44.1 kHz: 1.5 s decoded ahead

class ALChannel;
class ALSound;

struct Core {
    std::mutex m;
    bool alive = true;
    std::set<ALChannel*> channels;
    std::set<ALSound*> sounds;
    // Offset and output latency of a source in one query, where OpenAL Soft
    // offers it (AL_SOFT_source_latency).
    LPALGETSOURCEDVSOFT getSourcedv = nullptr;
};

double SteadyMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// The mixer moves a source's offset a whole update at a time (about 20 ms);
// the position read between updates never strays further than this from the last one.
constexpr double kMaxExtrapolateMs = 60.0;

ALenum FormatOf(int channels, int bits) {
    if (bits == 8) return channels == 2 ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8;
    return channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}

class ALSound : public Sound {
public:
    ALSound(std::shared_ptr<Core> core, std::string path, bool loop) : core_(std::move(core)), loop_(loop) {
        path_ = std::move(path);
    }
    ~ALSound() override {
        std::lock_guard<std::mutex> lock(core_->m);
        core_->sounds.erase(this);
        if (core_->alive && buffer_) alDeleteBuffers(1, &buffer_);
    }
    uint32_t DurationMs() const override { return ms_; }
    bool Looping() const override { return loop_; }

    // Called with the core locked.
    bool Load() {
        snd::Format fmt = snd::Sniff(path_);
        if (fmt == snd::Format::None) return false;
        ms_ = snd::DurationMs(path_);
        if (fmt == snd::Format::Ogg && ms_ > kStreamAboveMs) {
            snd::OggFile probe;
            if (!probe.Open(path_)) return false;
            stream_ = true;
            rate_ = probe.Rate();
            return true;
        }
        snd::Pcm pcm;
        if (!snd::DecodeWhole(path_, pcm) || pcm.bytes.empty()) return false;
        rate_ = pcm.rate;
        alGetError();
        alGenBuffers(1, &buffer_);
        alBufferData(buffer_, FormatOf(pcm.channels, pcm.bits), pcm.bytes.data(), ALsizei(pcm.bytes.size()), pcm.rate);
        if (alGetError() != AL_NO_ERROR) {
            if (buffer_) alDeleteBuffers(1, &buffer_);
            buffer_ = 0;
            return false;
        }
        return true;
    }

    const std::shared_ptr<Core>& core() const { return core_; }
    bool Streamed() const { return stream_; }
    ALuint Buffer() const { return buffer_; }
    int Rate() const { return rate_; }
    void ReleaseLocked() {
        if (buffer_) alDeleteBuffers(1, &buffer_);
        buffer_ = 0;
    }

private:
    std::shared_ptr<Core> core_;
    bool loop_;
    bool stream_ = false;
    uint32_t ms_ = 0;
    int rate_ = 44100;
    ALuint buffer_ = 0;
};

class ALChannel : public Channel {
public:
    explicit ALChannel(std::shared_ptr<Core> core) : core_(std::move(core)) {
        std::lock_guard<std::mutex> lock(core_->m);
        core_->channels.insert(this);
    }
    ~ALChannel() override {
        std::lock_guard<std::mutex> lock(core_->m);
        core_->channels.erase(this);
        if (core_->alive) ReleaseLocked();
    }

    // tempo != 1: a stream stretched to that tempo, its pitch kept (practice).
    void Start(std::shared_ptr<ALSound> s, bool paused, uint32_t startMs, double tempo = 1.0) {
        std::lock_guard<std::mutex> lock(core_->m);
        if (!core_->alive) return;
        ResetLocked();
        sound_ = std::move(s);
        stopped_ = false;
        paused_ = paused;
        if (!source_) {
            alGetError();
            alGenSources(1, &source_);
            if (alGetError() != AL_NO_ERROR) {
                source_ = 0;
                std::fprintf(stderr, "sound: no free source for %s\n", sound_->Path().c_str());
                stopped_ = true;
                return;
            }
            alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
            alSource3f(source_, AL_POSITION, 0, 0, 0);
        }
        alSourcef(source_, AL_GAIN, volume_);
        if (sound_->Streamed()) {
            ogg_ = std::make_unique<snd::OggFile>();
            if (!ogg_->Open(sound_->Path())) {
                ogg_.reset();
                stopped_ = true;
                return;
            }
            if (startMs > 0) {
                // Frames the decoder skips count as played, so positions stay
                // measured from the start of the sound.
                int64_t at = int64_t(startMs) * ogg_->Rate() / 1000;
                if (ogg_->Frames() > 0) at = std::min(at, ogg_->Frames());
                if (ogg_->SeekFrame(at)) playedFrames_ = at;
            }
            if (tempo != 1.0) {
                // Played frames then count real time; the stretcher maps them
                // back to the song's own.
                stretch_ = std::make_unique<snd::Stretcher>(ogg_->Channels(), ogg_->Rate(), tempo);
                stretch_->Restart(playedFrames_);
                playedFrames_ = 0;
            }
            alGenBuffers(kStreamBuffers, buffers_);
            haveBuffers_ = true;
            for (ALuint b : buffers_)
                if (!FillLocked(b)) break;
        } else {
            alSourcei(source_, AL_LOOPING, sound_->Looping() ? AL_TRUE : AL_FALSE);
            alSourcei(source_, AL_BUFFER, ALint(sound_->Buffer()));
            const uint32_t len = sound_->DurationMs();
            if (startMs > 0 && len > 0) {
                if (sound_->Looping()) startMs %= len;
                if (startMs >= len) {
                    stopped_ = true;  // nothing left to hear
                    return;
                }
                cuedFrames_ = int64_t(startMs) * sound_->Rate() / 1000;
                alSourcei(source_, AL_SAMPLE_OFFSET, ALint(cuedFrames_));
            }
        }
        if (!paused_) alSourcePlay(source_);
    }

    void SetVolume(float v) override {
        std::lock_guard<std::mutex> lock(core_->m);
        volume_ = v < 0 ? 0 : (v > 1 ? 1 : v);
        if (core_->alive && source_) alSourcef(source_, AL_GAIN, volume_);
    }
    float Volume() const override { return volume_; }
    void Pause() override {
        std::lock_guard<std::mutex> lock(core_->m);
        if (!core_->alive || !source_ || stopped_ || paused_ || !PlayingLocked()) return;
        paused_ = true;
        alSourcePause(source_);
    }
    void Resume() override {
        std::lock_guard<std::mutex> lock(core_->m);
        if (!core_->alive || !source_ || stopped_ || !paused_) return;
        SetPausedLocked(false);
        alSourcePlay(source_);
    }
    // Can this channel take part in a paused/resumed pair now? Core locked.
    bool CanResumeLocked() const { return core_->alive && source_ && !stopped_ && paused_; }
    bool CanPauseLocked() { return core_->alive && source_ && !stopped_ && !paused_ && PlayingLocked(); }
    void Stop() override {
        std::lock_guard<std::mutex> lock(core_->m);
        stopped_ = true;
        paused_ = false;
        if (core_->alive && source_) alSourceStop(source_);
    }
    bool Playing() override {
        std::lock_guard<std::mutex> lock(core_->m);
        return PlayingLocked();
    }
    bool Paused() const override { return paused_ && !stopped_; }
    uint32_t PositionMs() override {
        std::lock_guard<std::mutex> lock(core_->m);
        if (!core_->alive || !source_ || !sound_) return 0;
        ALint offset = 0, state = 0;
        alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
        alGetSourcei(source_, AL_SOURCE_STATE, &state);
        // A source cued part way in reads 0 until it first plays.
        if (state == AL_INITIAL && offset == 0) offset = ALint(cuedFrames_);
        int64_t frames = playedFrames_ + offset;
        if (!sound_->Streamed() && !sound_->Looping() && !PlayingLocked()) return sound_->DurationMs();
        return uint32_t(SongMsOf(double(frames)));
    }

    double PlayPositionMs() override {
        std::lock_guard<std::mutex> lock(core_->m);
        if (!core_->alive || !source_ || !sound_) return 0;
        if (!sound_->Streamed() && !sound_->Looping() && !PlayingLocked()) return sound_->DurationMs();
        ObserveLocked();
        double ms = heardMs_;
        if (!paused_ && !stopped_ && rawMs_ > 0 && anchors_ > 0) {
            // The line through the recent mixer updates, read at now: single
            // updates seen a little early or late, and a mixer that catches up
            // in a burst, average out. Never far from the last update.
            ms = std::clamp(FitAt(SteadyMs()), heardMs_ - kMaxExtrapolateMs, heardMs_ + kMaxExtrapolateMs);
        }
        // The listener never hears backwards.
        if (ms < lastReported_ && !paused_) ms = lastReported_;
        lastReported_ = ms;
        return ms;
    }

    // Notes when the mixer moved the source on, so the position between two
    // mixer updates can be carried on from there. The worker calls this every
    // millisecond or two while a stream plays. A move is placed between this
    // look and the previous one; one seen late (the worker was not scheduled
    // in time) is not used for the line. Core locked.
    void ObserveLocked() {
        if (!core_->alive || !source_ || !sound_ || stopped_) return;
        double offsetSec = 0, latencySec = 0;
        if (core_->getSourcedv) {
            ALdouble v[2] = {0, 0};
            core_->getSourcedv(source_, AL_SEC_OFFSET_LATENCY_SOFT, v);
            offsetSec = v[0];
            latencySec = v[1];
        } else {
            ALint offset = 0;
            alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
            offsetSec = double(offset) / sound_->Rate();
        }
        const double now = SteadyMs();
        const double raw = SongMsOf(double(playedFrames_) + offsetSec * sound_->Rate());
        if (raw != rawMs_) {
            // Everything here is song time: the output's latency is real time.
            const double heard = std::max(0.0, raw - latencySec * 1000.0 * Tempo());
            const bool sharp = lastLookAt_ > 0 && now - lastLookAt_ <= 3.0;
            // A jump (a new stream, a resume, a stall) starts the line afresh.
            if (anchors_ > 0 &&
                std::fabs((heard - heardMs_) - (now - anchorT_[(anchorNext_ + kAnchors - 1) % kAnchors]) * Tempo()) > 80)
                anchors_ = 0;
            rawMs_ = raw;
            heardMs_ = heard;
            if (sharp && raw > 0) {
                anchorT_[anchorNext_] = (now + lastLookAt_) / 2;
                anchorH_[anchorNext_] = heard;
                anchorNext_ = (anchorNext_ + 1) % kAnchors;
                anchors_ = std::min(anchors_ + 1, kAnchors);
            }
        }
        lastLookAt_ = now;
    }

    // Least-squares line through the anchors, read at steady time t (ms).
    double FitAt(double t) const {
        const int n = anchors_;
        const int last = (anchorNext_ + kAnchors - 1) % kAnchors;
        if (n < 4) return anchorH_[last] + (t - anchorT_[last]) * Tempo();
        const double t0 = anchorT_[last];
        double st = 0, sh = 0, stt = 0, sth = 0;
        for (int i = 0; i < n; ++i) {
            const int k = (anchorNext_ + kAnchors - 1 - i) % kAnchors;
            const double x = anchorT_[k] - t0, y = anchorH_[k] - anchorH_[last];
            st += x;
            sh += y;
            stt += x * x;
            sth += x * y;
        }
        const double den = double(n) * stt - st * st;
        double slope = den > 1e-9 ? (double(n) * sth - st * sh) / den : Tempo();
        slope = std::clamp(slope, 0.9 * Tempo(), 1.1 * Tempo());  // music plays at about its speed
        const double icept = (sh - slope * st) / double(n);
        return anchorH_[last] + icept + slope * (t - t0);
    }

    // Worker and Update: keeps a stream's queue full. Core locked.
    void RefillLocked() {
        if (!ogg_ || stopped_ || finished_ || !source_) return;
        ALint processed = 0;
        alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
        while (processed-- > 0) {
            ALuint b = 0;
            alSourceUnqueueBuffers(source_, 1, &b);
            if (!queuedFrames_.empty()) {
                playedFrames_ += queuedFrames_.front();
                queuedFrames_.pop_front();
            }
            if (!eof_) FillLocked(b);
        }
        ALint state = 0;
        alGetSourcei(source_, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED && !paused_) {
            if (!queuedFrames_.empty())
                alSourcePlay(source_);  // ran dry during a stall: carry on
            else if (eof_)
                finished_ = true;
        }
    }
    bool IsStream() const { return ogg_ != nullptr; }
    ALuint Source() const { return source_; }
    bool PausedLocked() const { return paused_; }
    bool AudibleStreamLocked() const { return ogg_ && !paused_ && !stopped_ && !finished_; }
    void SetPausedLocked(bool p) {
        paused_ = p;
        if (!p) anchors_ = 0, lastLookAt_ = 0;  // the line starts again from the next updates
    }
    bool Reapable() {
        // Core locked by the caller.
        return !PlayingLocked();
    }
    void ReleaseLocked() {
        ResetLocked();
        if (source_) alDeleteSources(1, &source_);
        source_ = 0;
    }

private:
    // Song time (ms) of a count of played frames, and song time per real time.
    double SongMsOf(double frames) const {
        return (stretch_ ? stretch_->SongFrameOf(frames) : frames) * 1000.0 / sound_->Rate();
    }
    double Tempo() const { return stretch_ ? stretch_->Tempo() : 1.0; }

    bool PlayingLocked() {
        if (!core_->alive || stopped_ || !source_ || !sound_) return false;
        if (paused_) return true;
        if (ogg_) {
            RefillLocked();
            return !finished_;
        }
        ALint state = 0;
        alGetSourcei(source_, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING || state == AL_PAUSED || state == AL_INITIAL;
    }

    // Decodes the next piece of the stream into b and queues it; a looping
    // stream wraps around inside the buffer so the seam is seamless.
    bool FillLocked(ALuint b) {
        std::vector<int16_t>& pcm = scratch_;
        const int ch = ogg_->Channels();
        pcm.resize(size_t(kStreamBufferFrames) * size_t(ch));
        long got = 0;
        int rewinds = 0;
        while (got < kStreamBufferFrames) {
            long n = stretch_ ? stretch_->Read(pcm.data() + got * ch, kStreamBufferFrames - got,
                                               [this](int16_t* out, long frames) { return ogg_->Read(out, frames); })
                              : ogg_->Read(pcm.data() + got * ch, kStreamBufferFrames - got);
            if (n > 0) {
                got += n;
                continue;
            }
            if (sound_->Looping() && rewinds++ == 0 && ogg_->Rewind()) continue;
            break;
        }
        if (got < kStreamBufferFrames && !sound_->Looping()) eof_ = true;
        if (got == 0) {
            eof_ = true;
            return false;
        }
        alBufferData(b, FormatOf(ch, 16), pcm.data(), ALsizei(got * ch * 2), ogg_->Rate());
        alSourceQueueBuffers(source_, 1, &b);
        queuedFrames_.push_back(got);
        return true;
    }

    void ResetLocked() {
        if (source_) {
            alSourceStop(source_);
            alSourcei(source_, AL_BUFFER, 0);  // detaches whatever was queued
        }
        if (haveBuffers_) alDeleteBuffers(kStreamBuffers, buffers_);
        haveBuffers_ = false;
        ogg_.reset();
        stretch_.reset();
        queuedFrames_.clear();
        playedFrames_ = 0;
        cuedFrames_ = 0;
        eof_ = finished_ = false;
        rawMs_ = heardMs_ = lastReported_ = 0;
        anchors_ = anchorNext_ = 0;
        lastLookAt_ = 0;
    }

    std::shared_ptr<Core> core_;
    std::shared_ptr<ALSound> sound_;
    ALuint source_ = 0;
    float volume_ = 1;
    bool stopped_ = true, paused_ = false;
    // streaming
    std::unique_ptr<snd::OggFile> ogg_;
    std::unique_ptr<snd::Stretcher> stretch_;
    ALuint buffers_[kStreamBuffers] = {};
    bool haveBuffers_ = false;
    std::deque<long> queuedFrames_;
    int64_t playedFrames_ = 0;
    int64_t cuedFrames_ = 0;  // where a whole sound was cued to start
    bool eof_ = false, finished_ = false;
    // position tracking (PlayPositionMs)
    double rawMs_ = 0, heardMs_ = 0, lastReported_ = 0;
    static constexpr int kAnchors = 16;                       // about 370 ms of mixer updates
    double anchorT_[kAnchors] = {}, anchorH_[kAnchors] = {};  // steady ms, heard ms of each update
    int anchors_ = 0, anchorNext_ = 0;
    double lastLookAt_ = 0;  // steady ms of the previous look at the source
    std::vector<int16_t> scratch_;
};

// True when an OpenAL Soft configuration file (system, per user, or the one
// ALSOFT_CONF names) says which back ends to use.
bool ConfigNamesDrivers() {
    std::vector<std::string> files = {"/etc/openal/alsoft.conf"};
    const std::string dirs = std::getenv("XDG_CONFIG_DIRS") ? std::getenv("XDG_CONFIG_DIRS") : "";
    for (size_t at = 0; at < dirs.size();) {
        const size_t end = std::min(dirs.find(':', at), dirs.size());
        if (end > at) files.push_back(dirs.substr(at, end - at) + "/alsoft.conf");
        at = end + 1;
    }
    const char* home = std::getenv("HOME");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (home) files.push_back(std::string(home) + "/.alsoftrc");
    if (config && *config)
        files.push_back(std::string(config) + "/alsoft.conf");
    else if (home)
        files.push_back(std::string(home) + "/.config/alsoft.conf");
    if (const char* conf = std::getenv("ALSOFT_CONF")) files.push_back(conf);
    for (const std::string& f : files) {
        std::vector<uint8_t> bytes;
        if (!ReadFileBytes(f, bytes)) continue;
        const std::string text(bytes.begin(), bytes.end());
        for (size_t at = 0; at < text.size();) {
            const size_t end = std::min(text.find('\n', at), text.size());
            const size_t word = text.find_first_not_of(" \t", at);
            if (word < end && text.compare(word, 7, "drivers") == 0) return true;
            at = end + 1;
        }
    }
    return false;
}

class OpenALAudio : public Audio {
public:
    ~OpenALAudio() override { Close(); }

    bool Open() {
        // OpenAL Soft tries JACK first, which loads the JACK client library
        // and the database library it needs (2 MB resident) even where no
        // JACK server runs. PulseAudio (or PipeWire's) and ALSA come first
        // here, JACK and the rest after them. A player's own choice (the
        // environment, or a configuration file that names drivers) stands.
        if (!std::getenv("ALSOFT_DRIVERS") && !ConfigNamesDrivers()) setenv("ALSOFT_DRIVERS", "pulse,alsa,jack,", 0);
        device_ = alcOpenDevice(nullptr);
        if (!device_) return false;
        context_ = alcCreateContext(device_, nullptr);
        if (!context_ || !alcMakeContextCurrent(context_)) {
            if (context_) alcDestroyContext(context_);
            alcCloseDevice(device_);
            context_ = nullptr;
            device_ = nullptr;
            return false;
        }
        core_ = std::make_shared<Core>();
        if (alIsExtensionPresent("AL_SOFT_source_latency"))
            core_->getSourcedv = reinterpret_cast<LPALGETSOURCEDVSOFT>(alGetProcAddress("alGetSourcedvSOFT"));
        running_ = true;
        worker_ = std::thread([this] { Work(); });
        return true;
    }

    const char* Name() const override { return "openal"; }

    SoundRef LoadSound(const std::string& path, bool loop) override {
        auto s = std::make_shared<ALSound>(core_, NormalisePath(path), loop);
        std::lock_guard<std::mutex> lock(core_->m);
        if (!s->Load()) return nullptr;
        core_->sounds.insert(s.get());
        return s;
    }

    ChannelRef PlaySound(const SoundRef& sound, const ChannelRef& channel, bool paused, uint32_t startMs) override {
        return Play(sound, channel, paused, startMs, 1.0);
    }
    // Only streams are stretched (music is long); a short sound plays as it is.
    ChannelRef PlayStretched(const SoundRef& sound, const ChannelRef& channel, bool paused, uint32_t startMs,
                             double rate) override {
        return Play(sound, channel, paused, startMs, ClampStretchRate(rate));
    }

    void Update() override { Reap(); }

    void PauseTogether(const ChannelRef& a, const ChannelRef& b) override { Together(a, b, false); }
    void ResumeTogether(const ChannelRef& a, const ChannelRef& b) override { Together(a, b, true); }

private:
    ChannelRef Play(const SoundRef& sound, const ChannelRef& channel, bool paused, uint32_t startMs, double tempo) {
        if (!sound) return nullptr;
        auto s = std::dynamic_pointer_cast<ALSound>(sound);
        if (!s || s->core() != core_) {
            // A sound from an earlier back end: load it again here.
            s = std::dynamic_pointer_cast<ALSound>(LoadSound(sound->Path(), sound->Looping()));
            if (!s) return nullptr;
        }
        auto ch = std::dynamic_pointer_cast<ALChannel>(channel);
        if (!ch) ch = std::make_shared<ALChannel>(core_);
        ch->Start(s, paused, startMs, tempo);
        Reap();
        // The game drops most channels at once; keep them until they finish.
        if (std::find(active_.begin(), active_.end(), ch) == active_.end()) active_.push_back(ch);
        return ch;
    }

    // One alSourcePlayv/alSourcePausev for both: the mixer starts or stops
    // them in the same update.
    void Together(const ChannelRef& a, const ChannelRef& b, bool play) {
        std::lock_guard<std::mutex> lock(core_->m);
        ALuint ids[2];
        ALsizei n = 0;
        for (const ChannelRef& c : {a, b}) {
            auto* ch = dynamic_cast<ALChannel*>(c.get());
            if (!ch || !(play ? ch->CanResumeLocked() : ch->CanPauseLocked())) continue;
            ch->SetPausedLocked(!play);
            ids[n++] = ch->Source();
        }
        if (n == 0) return;
        if (play)
            alSourcePlayv(n, ids);
        else
            alSourcePausev(n, ids);
    }

    // Frees channels that nobody can hear or resume any more.
    void Reap() {
        std::vector<std::shared_ptr<ALChannel>> dead;
        {
            std::lock_guard<std::mutex> lock(core_->m);
            for (size_t i = 0; i < active_.size();) {
                auto& ch = active_[i];
                bool orphanPaused = ch.use_count() == 1 && ch->Paused();
                if (ch->Reapable() || orphanPaused) {
                    dead.push_back(std::move(ch));
                    active_[i] = std::move(active_.back());
                    active_.pop_back();
                } else {
                    ++i;
                }
            }
        }
        // Destroyed here, outside the lock (their destructors take it).
    }

    void Work() {
        std::unique_lock<std::mutex> lock(core_->m);
        while (running_) {
            bool streaming = false;
            for (ALChannel* ch : core_->channels)
                if (ch->IsStream()) {
                    ch->RefillLocked();
                    ch->ObserveLocked();
                    streaming = streaming || ch->AudibleStreamLocked();
                }
            // While music plays, look often enough to see each mixer update
            // within a millisecond or two (the game clock follows them).
            wake_.wait_for(lock, std::chrono::milliseconds(streaming ? 1 : 20));
        }
    }

    void Close() {
        if (!device_) return;
        {
            std::lock_guard<std::mutex> lock(core_->m);
            running_ = false;
        }
        wake_.notify_all();
        if (worker_.joinable()) worker_.join();
        {
            std::lock_guard<std::mutex> lock(core_->m);
            for (ALChannel* ch : core_->channels) ch->ReleaseLocked();
            for (ALSound* s : core_->sounds) s->ReleaseLocked();
            core_->alive = false;
        }
        active_.clear();  // channels see a dead core and touch no AL object
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
        context_ = nullptr;
        device_ = nullptr;
    }

    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    std::shared_ptr<Core> core_;
    std::vector<std::shared_ptr<ALChannel>> active_;
    std::thread worker_;
    std::condition_variable wake_;
    bool running_ = false;
};

std::unique_ptr<Audio>& CurrentAudio() {
    static std::unique_ptr<Audio> audio;
    return audio;
}

}  // namespace

Audio& InitAudio(AudioBackend which) {
    ShutdownAudio();
    std::unique_ptr<Audio>& cur = CurrentAudio();
    if (which != AudioBackend::Silent) {
        auto al = std::make_unique<OpenALAudio>();
        if (al->Open()) {
            cur = std::move(al);
            return *cur;
        }
        std::fprintf(stderr, "sound: no audio device, playing silently\n");
    }
    cur = MakeSilentAudio();
    return *cur;
}

Audio& GetAudio() {
    if (!CurrentAudio()) return InitAudio(AudioBackend::Auto);
    return *CurrentAudio();
}

void ShutdownAudio() { CurrentAudio().reset(); }

}  // namespace plat
