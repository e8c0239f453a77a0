// OpenAL Soft back end. Short sounds are decoded whole into one buffer; long
// tracks are streamed: a ring of small buffers decoded ahead and refilled
// by a worker thread. The game itself stays on one thread; everything the worker
// touches is guarded by the core's mutex.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <atomic>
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
    // The output device went away: every channel holds its place until the
    // worker has opened the default device again.
    bool lost = false;
    std::set<ALChannel*> channels;
    std::set<ALSound*> sounds;
    // Offset and output latency of a source in one query, where OpenAL Soft
    // offers it (AL_SOFT_source_latency).
    LPALGETSOURCEDVSOFT getSourcedv = nullptr;
    // The output device, to ask whether it is still there.
    ALCdevice* device = nullptr;
    bool DeviceGone() const {
        if (!device || !alcIsExtensionPresent(device, "ALC_EXT_disconnect")) return false;
        ALCint connected = 1;
        alcGetIntegerv(device, ALC_CONNECTED, 1, &connected);
        return connected == 0;
    }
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
    ALSound(std::shared_ptr<Core> core, std::string path, bool loop, uint32_t leadInMs)
        : core_(std::move(core)), loop_(loop) {
        path_ = std::move(path);
        leadInMs_ = leadInMs;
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
        ms_ = snd::DurationMs(path_, leadInMs_);
        if (ms_ > kStreamAboveMs) {
            if (snd::DecoderRef probe = snd::OpenDecoder(path_, leadInMs_)) {
                stream_ = true;
                rate_ = probe->Rate();
                return true;
            }
        }
        snd::Pcm pcm;
        if (!snd::DecodeWhole(path_, pcm, leadInMs_) || pcm.bytes.empty()) return false;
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
    // On a new device: the buffer of a whole sound is made again.
    void ReviveLocked() {
        buffer_ = 0;  // went with the old device
        if (!stream_ && !Load()) std::fprintf(stderr, "sound: %s could not be loaded again\n", path_.c_str());
    }

private:
    std::shared_ptr<Core> core_;
    bool loop_;
    bool stream_ = false;
    uint32_t ms_ = 0;
    int rate_ = 44100;
    ALuint buffer_ = 0;
};

// A piece of a stream decoded ahead, waiting for a free buffer.
struct Piece {
    std::vector<int16_t> pcm;
    long frames = 0;
};

// Decodes the next piece of a stream; a looping stream wraps around inside the
// piece so the seam is seamless. False once the sound has no more to give
// (the piece holds what was left, perhaps nothing).
bool DecodePiece(snd::Decoder& dec, bool loop, Piece& p) {
    const int ch = dec.Channels();
    p.pcm.resize(size_t(kStreamBufferFrames) * size_t(ch));
    long got = 0;
    int rewinds = 0;
    while (got < kStreamBufferFrames) {
        const long n = dec.Read(p.pcm.data() + got * ch, kStreamBufferFrames - got);
        if (n > 0) {
            got += n;
            continue;
        }
        if (loop && rewinds++ == 0 && dec.Rewind()) continue;
        break;
    }
    p.frames = got;
    return got > 0 && (got == kStreamBufferFrames || loop);
}

// Decoding the worker does with the core unlocked, for one channel's start.
struct DecodeJob {
    ALChannel* channel = nullptr;
    uint64_t start = 0;  // the channel's start it was asked for
    snd::DecoderRef dec;
    bool loop = false;
    int wanted = 0;
    std::vector<Piece> pieces;
    bool end = false;
    void Run() {
        for (int i = 0; i < wanted && !end; ++i) {
            Piece p;
            end = !DecodePiece(*dec, loop, p);
            if (p.frames > 0) pieces.push_back(std::move(p));
        }
    }
};

std::atomic<bool> s_loseDevice{false};

// Every start of a channel gets its own number: decoding finished for an
// earlier start (or a channel gone since) is dropped.
std::atomic<uint64_t> s_starts{0};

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

    // tempo != 1: a stream slowed down or sped up, its pitch kept (practice).
    void Start(std::shared_ptr<ALSound> s, bool paused, uint32_t startMs, double tempo = 1.0) {
        // A stream is opened and its first second and a half decoded before
        // the core is locked: the worker goes on feeding the other streams.
        snd::DecoderRef dec;
        DecodeJob first;
        int64_t skipped = 0;
        if (s->Streamed()) {
            dec = snd::OpenDecoder(s->Path(), s->LeadInMs());
            if (dec && tempo != 1.0) dec = snd::StretchDecoder(std::move(dec), tempo);
            if (dec && startMs > 0) {
                // Frames the decoder skips count as played, so positions stay
                // measured from the start of the sound.
                int64_t at = dec->FrameAtSourceMs(double(startMs));
                if (dec->Frames() > 0) at = std::min(at, dec->Frames());
                if (dec->SeekFrame(at)) skipped = at;
            }
            if (dec) {
                first.dec = dec;
                first.loop = s->Looping();
                first.wanted = kStreamBuffers;
                first.Run();
            }
        }
        std::lock_guard<std::mutex> lock(core_->m);
        if (!core_->alive) return;
        ResetLocked();
        sound_ = std::move(s);
        start_ = ++s_starts;
        lastReported_ = double(startMs);  // where a lost device would take it up again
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
            if (!dec) {
                stopped_ = true;
                return;
            }
            dec_ = std::move(dec);
            playedFrames_ = skipped;
            alGenBuffers(kStreamBuffers, buffers_);
            haveBuffers_ = true;
            free_.assign(buffers_, buffers_ + kStreamBuffers);
            for (Piece& p : first.pieces) pending_.push_back(std::move(p));
            eof_ = first.end;
            QueuePendingLocked();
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
        if (!CanPauseLocked()) return;
        SetPausedLocked(true);
        alSourcePause(source_);
    }
    void Resume() override {
        std::lock_guard<std::mutex> lock(core_->m);
        if (!CanResumeLocked()) return;
        SetPausedLocked(false);
        alSourcePlay(source_);
    }
    // Can this channel take part in a paused/resumed group now? Core locked.
    bool CanResumeLocked() const { return core_->alive && source_ && !stopped_ && paused_; }
    bool CanPauseLocked() { return core_->alive && source_ && !stopped_ && !paused_ && PlayingLocked(); }
    void Stop() override {
        std::lock_guard<std::mutex> lock(core_->m);
        stopped_ = true;
        paused_ = false;
        held_ = false;
        group_ = 0;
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
        if (!dec_ && !sound_->Looping() && !PlayingLocked()) return sound_->DurationMs();
        return uint32_t(MsAtLocked(double(playedFrames_ + offset)));
    }

    double PlayPositionMs() override {
        std::lock_guard<std::mutex> lock(core_->m);
        if (!core_->alive || !source_ || !sound_) return 0;
        // From now on the worker watches this channel's mixer updates too.
        clocked_ = true;
        if (core_->lost) return lastReported_;  // nothing is heard: the place holds
        if (!dec_ && !sound_->Looping() && !PlayingLocked()) return sound_->DurationMs();
        ObserveLocked();
        double ms = heardMs_;
        if (!paused_ && !held_ && !stopped_ && rawMs_ > 0 && anchors_ > 0) {
            // The line through the recent mixer updates, read at now: single
            // updates seen a little early or late, and a mixer that catches up
            // in a burst, average out. Never far from the last update.
            const double reach = kMaxExtrapolateMs * TempoLocked();
            ms = std::clamp(FitAt(SteadyMs()), heardMs_ - reach, heardMs_ + reach);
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
        if (!core_->alive || !source_ || !sound_ || stopped_ || core_->lost) return;
        double offsetSec = 0, latencySec = 0;
        if (core_->getSourcedv) {
            ALdouble v[2] = {0, 0};
            core_->getSourcedv(source_, AL_SEC_OFFSET_LATENCY_SOFT, v);
            offsetSec = v[0];
            latencySec = v[1];
        } else {
            ALint offset = 0;
            alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
            offsetSec = double(offset) / RateLocked();
        }
        const double now = SteadyMs();
        const double played = double(playedFrames_) + offsetSec * RateLocked();
        const double raw = MsAtLocked(played);
        if (raw != rawMs_) {
            // What the listener hears now left the mixer the output's latency ago.
            const double heard = MsAtLocked(std::max(0.0, played - latencySec * RateLocked()));
            const bool sharp = lastLookAt_ > 0 && now - lastLookAt_ <= 3.0;
            const double tempo = TempoLocked();
            // A device that goes away has every queued buffer counted as
            // played at once: the place runs ahead by a second or more before
            // the worker's next look at the device. Such a leap is not heard,
            // so it is not taken while the device is gone (the worker then
            // holds the stream where it was really heard).
            if (lastLookAt_ > 0 && heard - heardMs_ > tempo * (now - lastLookAt_) + 250 && core_->DeviceGone()) return;
            // A jump (a new stream, a resume, a stall) starts the line afresh.
            if (anchors_ > 0 &&
                std::fabs((heard - heardMs_) - tempo * (now - anchorT_[(anchorNext_ + kAnchors - 1) % kAnchors])) > 80)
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
        const double tempo = TempoLocked();
        if (n < 4) return anchorH_[last] + tempo * (t - anchorT_[last]);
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
        double slope = den > 1e-9 ? (double(n) * sth - st * sh) / den : tempo;
        slope = std::clamp(slope, 0.9 * tempo, 1.1 * tempo);  // music plays at about its speed
        const double icept = (sh - slope * st) / double(n);
        return anchorH_[last] + icept + slope * (t - t0);
    }

    // Worker and game thread: hands played buffers back, queues what the
    // worker decoded, restarts a stream that ran dry. Never decodes. Core locked.
    void RefillLocked() {
        // Without a device every queued buffer reads as played: none is taken.
        if (!dec_ || stopped_ || finished_ || !source_ || core_->lost) return;
        ALint processed = 0;
        alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
        while (processed-- > 0) {
            ALuint b = 0;
            alSourceUnqueueBuffers(source_, 1, &b);
            if (!queuedFrames_.empty()) {
                playedFrames_ += queuedFrames_.front();
                queuedFrames_.pop_front();
            }
            free_.push_back(b);
        }
        QueuePendingLocked();
        ALint state = 0;
        alGetSourcei(source_, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED && !paused_) {
            if (queuedFrames_.empty()) {
                if (eof_ && pending_.empty()) finished_ = true;
            } else if (!group_) {
                alSourcePlay(source_);  // ran dry during a stall: carry on
            }
            // A track of a group waits for the worker, which starts the
            // group again as one (RestartGroupLocked).
        }
    }

    // The decoding this channel needs, if any. Core locked.
    void AddJobLocked(std::vector<DecodeJob>& jobs) {
        if (!dec_ || stopped_ || finished_ || eof_ || free_.size() <= pending_.size()) return;
        DecodeJob j;
        j.channel = this;
        j.start = start_;
        j.dec = dec_;
        j.loop = sound_->Looping();
        j.wanted = int(free_.size() - pending_.size());
        jobs.push_back(std::move(j));
    }
    // What the worker decoded for this channel. Core locked.
    void TakeLocked(DecodeJob& j) {
        if (j.start != start_ || !dec_) return;
        for (Piece& p : j.pieces) pending_.push_back(std::move(p));
        if (j.end) eof_ = true;
        RefillLocked();
    }

    bool IsStream() const { return dec_ != nullptr; }
    // A channel whose heard position someone follows (a stream, or a whole
    // sound asked for its position: the calibration's click track).
    bool WatchedLocked() const { return dec_ != nullptr || (clocked_ && !stopped_); }
    ALuint Source() const { return source_; }
    uint64_t Group() const { return group_; }
    void SetGroupLocked(uint64_t g) { group_ = dec_ ? g : 0; }
    bool AudibleStreamLocked() const { return (dec_ || clocked_) && !paused_ && !stopped_ && !finished_; }
    void SetPausedLocked(bool p) {
        paused_ = p;
        held_ = false;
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

    // --- a group's restart after an underrun (worker, core locked) ---
    // A member that takes part: a stream started, not paused by the game, not over.
    bool InGroupPlayLocked() const { return dec_ && source_ && !stopped_ && !finished_ && !paused_; }
    ALint StateLocked() const {
        ALint state = 0;
        alGetSourcei(source_, AL_SOURCE_STATE, &state);
        return state;
    }
    // Holds a member that still plays while another ran dry.
    void HoldLocked() {
        alSourcePause(source_);
        held_ = true;
    }
    bool HasQueuedLocked() const { return !queuedFrames_.empty(); }
    // Where the member is in the song (ms) while paused or stopped.
    double StoppedAtMsLocked() const {
        ALint offset = 0;
        if (StateLocked() == AL_PAUSED) alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
        return MsAtLocked(double(playedFrames_ + offset));
    }
    // Moves the member to ms within what it has queued (not played yet).
    void CueLocked(double ms) {
        int64_t queued = 0;
        for (long f : queuedFrames_) queued += f;
        const int64_t at =
            std::clamp<int64_t>(dec_->FrameAtSourceMs(ms) - playedFrames_, 0, std::max<int64_t>(0, queued - 1));
        alSourcei(source_, AL_SAMPLE_OFFSET, ALint(at));
    }
    void ReleaseHoldLocked() {
        held_ = false;
        anchors_ = 0;
        lastLookAt_ = 0;
    }

    // --- a lost device (worker, core locked) ---
    // Where the channel is taken up again: what was last heard of it.
    double ResumeMsLocked() const { return lastReported_ > 0 ? lastReported_ : heardMs_; }
    void SetResumeMsLocked(double ms) { lastReported_ = heardMs_ = ms; }
    // The device is gone: a stream keeps its place, a whole sound ends.
    void FreezeLocked() {
        if (stopped_ || finished_ || !sound_) return;
        if (!dec_) {
            stopped_ = true;
            return;
        }
        const double at = ResumeMsLocked();
        lastReported_ = heardMs_ = at;
        anchors_ = 0;
    }
    // On the new device: a new source, and a stream decoded again from where
    // it was. True when it should play now (it was not paused).
    bool ReviveLocked() {
        source_ = 0;  // the old ids went with the old device
        haveBuffers_ = false;
        free_.clear();
        pending_.clear();
        queuedFrames_.clear();
        held_ = false;
        if (stopped_ || finished_ || !sound_ || !dec_) return false;
        alGetError();
        alGenSources(1, &source_);
        if (alGetError() != AL_NO_ERROR) {
            source_ = 0;
            stopped_ = true;
            return false;
        }
        alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source_, AL_POSITION, 0, 0, 0);
        alSourcef(source_, AL_GAIN, volume_);
        start_ = ++s_starts;  // decoding asked for before is dropped
        const double at = ResumeMsLocked();
        int64_t frame = dec_->FrameAtSourceMs(at);
        if (dec_->Frames() > 0) frame = std::min(frame, dec_->Frames());
        if (!dec_->SeekFrame(frame)) {
            frame = 0;
            dec_->Rewind();
        }
        playedFrames_ = frame;
        eof_ = false;
        alGenBuffers(kStreamBuffers, buffers_);
        haveBuffers_ = true;
        free_.assign(buffers_, buffers_ + kStreamBuffers);
        DecodeJob first;
        first.dec = dec_;
        first.loop = sound_->Looping();
        first.wanted = kStreamBuffers;
        first.Run();
        for (Piece& p : first.pieces) pending_.push_back(std::move(p));
        eof_ = first.end;
        QueuePendingLocked();
        rawMs_ = 0;
        heardMs_ = lastReported_ = at;
        anchors_ = 0;
        lastLookAt_ = 0;
        return !paused_;
    }

private:
    bool PlayingLocked() {
        if (!core_->alive || stopped_ || !source_ || !sound_) return false;
        if (paused_) return true;
        if (dec_) {
            RefillLocked();
            return !finished_;
        }
        if (core_->lost) return false;  // a whole sound is not taken up again
        ALint state = 0;
        alGetSourcei(source_, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING || state == AL_PAUSED || state == AL_INITIAL;
    }

    double RateLocked() const { return dec_ ? double(dec_->Rate()) : double(sound_->Rate()); }
    double TempoLocked() const { return dec_ ? dec_->Tempo() : 1.0; }
    // The sound's own time at a frame of output.
    double MsAtLocked(double frames) const {
        return dec_ ? dec_->SourceMsAt(frames) : frames * 1000.0 / double(sound_->Rate());
    }

    // Puts decoded pieces into free buffers and queues them.
    void QueuePendingLocked() {
        while (!free_.empty() && !pending_.empty()) {
            const ALuint b = free_.back();
            const Piece& p = pending_.front();
            const int ch = dec_->Channels();
            alBufferData(b, FormatOf(ch, 16), p.pcm.data(), ALsizei(p.frames * ch * 2), dec_->Rate());
            alSourceQueueBuffers(source_, 1, &b);
            queuedFrames_.push_back(p.frames);
            free_.pop_back();
            pending_.pop_front();
        }
    }

    void ResetLocked() {
        if (source_) {
            alSourceStop(source_);
            alSourcei(source_, AL_BUFFER, 0);  // detaches whatever was queued
        }
        if (haveBuffers_) alDeleteBuffers(kStreamBuffers, buffers_);
        haveBuffers_ = false;
        dec_.reset();
        free_.clear();
        pending_.clear();
        queuedFrames_.clear();
        playedFrames_ = 0;
        cuedFrames_ = 0;
        eof_ = finished_ = false;
        held_ = false;
        clocked_ = false;
        group_ = 0;
        rawMs_ = heardMs_ = lastReported_ = 0;
        anchors_ = anchorNext_ = 0;
        lastLookAt_ = 0;
    }

    std::shared_ptr<Core> core_;
    std::shared_ptr<ALSound> sound_;
    ALuint source_ = 0;
    float volume_ = 1;
    bool stopped_ = true, paused_ = false;
    bool held_ = false;     // paused by the worker while another track of its group ran dry
    bool clocked_ = false;  // its heard position is asked for
    uint64_t group_ = 0;    // tracks started together restart together (0: alone)
    uint64_t start_ = 0;    // which start of the channel this is
    // streaming
    snd::DecoderRef dec_;
    ALuint buffers_[kStreamBuffers] = {};
    bool haveBuffers_ = false;
    std::vector<ALuint> free_;   // buffers not queued
    std::deque<Piece> pending_;  // decoded, waiting for a free buffer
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
        core_->device = device_;
        if (alIsExtensionPresent("AL_SOFT_source_latency"))
            core_->getSourcedv = reinterpret_cast<LPALGETSOURCEDVSOFT>(alGetProcAddress("alGetSourcedvSOFT"));
        running_ = true;
        worker_ = std::thread([this] { Work(); });
        return true;
    }

    const char* Name() const override { return "openal"; }

    using Audio::LoadSound;
    SoundRef LoadSound(const std::string& path, bool loop, uint32_t leadInMs) override {
        auto s = std::make_shared<ALSound>(core_, NormalisePath(path), loop, leadInMs);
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
    ChannelRef Play(const SoundRef& sound, const ChannelRef& channel, bool paused, uint32_t startMs, double tempo) {
        if (!sound) return nullptr;
        auto s = std::dynamic_pointer_cast<ALSound>(sound);
        if (!s || s->core() != core_) {
            // A sound from an earlier back end: load it again here.
            s = std::dynamic_pointer_cast<ALSound>(LoadSound(sound->Path(), sound->Looping(), sound->LeadInMs()));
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

    void Update() override { Reap(); }

    uint32_t DeviceLosses() const override { return losses_.load(); }
    bool DeviceLost() const override { return lost_.load(); }

    void PauseTogether(const std::vector<ChannelRef>& tracks) override { Together(tracks, false); }
    void ResumeTogether(const std::vector<ChannelRef>& tracks) override { Together(tracks, true); }

private:
    // One alSourcePlayv/alSourcePausev for all: the mixer starts or stops
    // them in the same update. Streams resumed together are a group from then
    // on: after an underrun they start again together, at one place.
    void Together(const std::vector<ChannelRef>& tracks, bool play) {
        std::lock_guard<std::mutex> lock(core_->m);
        std::vector<ALuint> ids;
        std::vector<ALChannel*> members;
        for (const ChannelRef& c : tracks) {
            auto* ch = dynamic_cast<ALChannel*>(c.get());
            if (!ch || !(play ? ch->CanResumeLocked() : ch->CanPauseLocked())) continue;
            ch->SetPausedLocked(!play);
            ids.push_back(ch->Source());
            members.push_back(ch);
        }
        if (ids.empty()) return;
        if (play) {
            const uint64_t group = members.size() > 1 ? ++groups_ : 0;
            for (ALChannel* ch : members) ch->SetGroupLocked(group);
            alSourcePlayv(ALsizei(ids.size()), ids.data());
        } else {
            alSourcePausev(ALsizei(ids.size()), ids.data());
        }
    }

    // A track of a group that ran dry (the machine stalled longer than the
    // music decoded ahead) must not leave the others playing on alone: they
    // are held where they are until every track has music again, and then all
    // start in one call at the same place in the song. Core locked.
    void RestartGroupsLocked() {
        std::vector<uint64_t> done;
        for (ALChannel* ch : core_->channels) {
            const uint64_t g = ch->Group();
            if (!g || !ch->InGroupPlayLocked() || std::find(done.begin(), done.end(), g) != done.end()) continue;
            done.push_back(g);
            std::vector<ALChannel*> members;
            bool dry = false;
            for (ALChannel* m : core_->channels)
                if (m->Group() == g && m->InGroupPlayLocked()) {
                    members.push_back(m);
                    dry = dry || m->StateLocked() == AL_STOPPED;
                }
            if (!dry) continue;
            bool ready = true;
            for (ALChannel* m : members) {
                if (m->StateLocked() == AL_PLAYING) m->HoldLocked();
                ready = ready && m->HasQueuedLocked();
            }
            if (!ready) continue;
            double at = 0;
            for (ALChannel* m : members) at = std::max(at, m->StoppedAtMsLocked());
            std::vector<ALuint> ids;
            for (ALChannel* m : members) {
                m->CueLocked(at);
                m->ReleaseHoldLocked();
                ids.push_back(m->Source());
            }
            alSourcePlayv(ALsizei(ids.size()), ids.data());
        }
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
        std::vector<DecodeJob> jobs;
        while (running_) {
            if (WatchDeviceLocked()) {
                wake_.wait_for(lock, std::chrono::milliseconds(20));
                continue;
            }
            bool streaming = false;
            jobs.clear();
            for (ALChannel* ch : core_->channels)
                if (ch->WatchedLocked()) {
                    ch->RefillLocked();
                    ch->ObserveLocked();
                    ch->AddJobLocked(jobs);
                    streaming = streaming || ch->AudibleStreamLocked();
                }
            RestartGroupsLocked();
            if (!jobs.empty()) {
                // Decoding takes milliseconds: never while the game may be
                // waiting for the lock.
                lock.unlock();
                for (DecodeJob& j : jobs) j.Run();
                lock.lock();
                for (DecodeJob& j : jobs)
                    if (core_->channels.count(j.channel)) j.channel->TakeLocked(j);
                // Channels gone meanwhile leave their decoders to be freed here.
                lock.unlock();
                jobs.clear();
                lock.lock();
                continue;
            }
            // While music plays, look often enough to see each mixer update
            // within a millisecond or two (the game clock follows them).
            wake_.wait_for(lock, std::chrono::milliseconds(streaming ? 1 : 20));
        }
    }

    // The output device: is it still there? (A USB headset unplugged, a
    // Bluetooth one gone, the sound server restarted.) While it is away every
    // channel holds its place, and the default device is tried again every
    // half second; when one opens, the sounds and streams are made again on
    // it and whatever was playing carries on from where it was heard last.
    // True while there is no device. Core locked.
    bool WatchDeviceLocked() {
        const double now = SteadyMs();
        if (!core_->lost) {
            if (now - lastDeviceCheck_ < 20) return false;
            lastDeviceCheck_ = now;
            if (Connected()) return false;
            std::fprintf(stderr, "sound: the output device was lost\n");
            core_->lost = true;
            lost_ = true;
            ++losses_;
            for (ALChannel* ch : core_->channels) ch->FreezeLocked();
            // The tracks of a song are taken up again at one place.
            for (ALChannel* ch : core_->channels) {
                if (!ch->Group()) continue;
                double at = ch->ResumeMsLocked();
                for (ALChannel* m : core_->channels)
                    if (m->Group() == ch->Group()) at = std::min(at, m->ResumeMsLocked());
                ch->SetResumeMsLocked(at);
            }
            lastReopen_ = now;
            return true;
        }
        if (now - lastReopen_ < 500) return true;
        lastReopen_ = now;
        if (!ReopenLocked()) return true;
        std::fprintf(stderr, "sound: the output device is back\n");
        for (ALSound* snd : core_->sounds) snd->ReviveLocked();
        std::vector<ALChannel*> play;
        for (ALChannel* ch : core_->channels)
            if (ch->ReviveLocked()) play.push_back(ch);
        core_->lost = false;
        lost_ = false;
        // What was playing goes on; a song's tracks start in one call.
        while (!play.empty()) {
            const uint64_t g = play.front()->Group();
            std::vector<ALuint> ids;
            for (size_t i = 0; i < play.size();) {
                if (play[i] == play.front() || (g && play[i]->Group() == g)) {
                    ids.push_back(play[i]->Source());
                    play.erase(play.begin() + std::ptrdiff_t(i));
                } else {
                    ++i;
                }
            }
            alSourcePlayv(ALsizei(ids.size()), ids.data());
        }
        return false;
    }

    bool Connected() {
        if (s_loseDevice.exchange(false)) return false;
        if (!device_ || !alcIsExtensionPresent(device_, "ALC_EXT_disconnect")) return device_ != nullptr;
        ALCint connected = 1;
        alcGetIntegerv(device_, ALC_CONNECTED, 1, &connected);
        return connected != 0;
    }

    // A new device and context in place of the lost ones. Core locked.
    bool ReopenLocked() {
        core_->device = nullptr;
        alcMakeContextCurrent(nullptr);
        if (context_) alcDestroyContext(context_);
        if (device_) alcCloseDevice(device_);
        context_ = nullptr;
        device_ = alcOpenDevice(nullptr);
        if (!device_) return false;
        context_ = alcCreateContext(device_, nullptr);
        if (!context_ || !alcMakeContextCurrent(context_) || !Connected()) {
            if (context_) {
                alcMakeContextCurrent(nullptr);
                alcDestroyContext(context_);
            }
            alcCloseDevice(device_);
            context_ = nullptr;
            device_ = nullptr;
            return false;
        }
        core_->getSourcedv = alIsExtensionPresent("AL_SOFT_source_latency")
                                 ? reinterpret_cast<LPALGETSOURCEDVSOFT>(alGetProcAddress("alGetSourcedvSOFT"))
                                 : nullptr;
        core_->device = device_;
        return true;
    }

    void Close() {
        if (!running_ && !device_) return;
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
            core_->device = nullptr;
        }
        active_.clear();  // channels see a dead core and touch no AL object
        alcMakeContextCurrent(nullptr);
        if (context_) alcDestroyContext(context_);
        if (device_) alcCloseDevice(device_);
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
    uint64_t groups_ = 0;
    std::atomic<uint32_t> losses_{0};
    std::atomic<bool> lost_{false};
    double lastDeviceCheck_ = 0, lastReopen_ = 0;
};

std::unique_ptr<Audio>& CurrentAudio() {
    static std::unique_ptr<Audio> audio;
    return audio;
}

}  // namespace

namespace snd {
void LoseDeviceForTests() { s_loseDevice = true; }
}  // namespace snd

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
