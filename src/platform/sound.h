// Sounds and channels. Two back ends: OpenAL Soft (music streamed as it
// plays, short effects decoded whole) and a silent one used when no
// audio device opens, which still reports a channel as playing for exactly its
// sound's length (minus paused time) on the platform clock, so a level lasts as
// long as its music on a machine without sound.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

class Sound {
public:
    virtual ~Sound() = default;
    virtual uint32_t DurationMs() const = 0;
    virtual bool Looping() const = 0;
    const std::string& Path() const { return path_; }
    // Silence played before the file's first sample (DurationMs counts it).
    uint32_t LeadInMs() const { return leadInMs_; }

protected:
    std::string path_;
    uint32_t leadInMs_ = 0;
};
using SoundRef = std::shared_ptr<Sound>;

class Channel {
public:
    virtual ~Channel() = default;
    virtual void SetVolume(float v) = 0;  // 0..1
    virtual float Volume() const = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void Stop() = 0;
    virtual bool Playing() = 0;  // true while started, not stopped and not finished (paused counts)
    virtual bool Paused() const = 0;
    // Milliseconds of the sound played so far (paused time excluded).
    virtual uint32_t PositionMs() = 0;
    // The position a listener hears now, in ms with a fraction: smooth between
    // the mixer's updates and less the output's latency where the back end
    // knows it. Never runs backwards while playing. The game clock of a level
    // is locked to this.
    virtual double PlayPositionMs() { return double(PositionMs()); }
};
using ChannelRef = std::shared_ptr<Channel>;

inline constexpr double kMinStretch = 0.5, kMaxStretch = 1.5;
inline double ClampStretchRate(double rate) {
    return rate >= kMinStretch ? (rate <= kMaxStretch ? rate : kMaxStretch) : kMinStretch;  // NaN: the slowest
}

enum class AudioBackend { Auto, OpenAL, Silent };

class Audio {
public:
    virtual ~Audio() = default;
    virtual const char* Name() const = 0;
    // Loads a sound file (any extension case, backslashes accepted): Ogg
    // Vorbis, Ogg Opus, MP3, FLAC or WAV, known by its first bytes. Null if
    // unreadable. leadInMs of silence come before its first sample (a song
    // whose chart starts too soon for the neck is moved later, its tracks
    // with it), made as it plays: the file is not copied.
    virtual SoundRef LoadSound(const std::string& path, bool loop, uint32_t leadInMs) = 0;
    SoundRef LoadSound(const std::string& path, bool loop) { return LoadSound(path, loop, 0); }
    // Starts sound on channel (null: a new channel); paused when asked. Returns the channel,
    // or null when the sound is null. startMs starts it that far in (a song's
    // preview); past the end, a sound that does not loop starts finished.
    virtual ChannelRef PlaySound(const SoundRef& sound, const ChannelRef& channel = nullptr, bool paused = false,
                                 uint32_t startMs = 0) = 0;
    // Starts a sound like PlaySound, slowed down or sped up with its pitch
    // kept (practice): rate is the sound's time per real time, taken into
    // kMinStretch..kMaxStretch. PositionMs and PlayPositionMs of the channel
    // tell the sound's own time, so what follows them follows the stretched
    // music. A rate of 1 is PlaySound.
    virtual ChannelRef PlayStretched(const SoundRef& sound, const ChannelRef& channel, bool paused, uint32_t startMs,
                                     double rate) {
        (void)rate;
        return PlaySound(sound, channel, paused, startMs);
    }
    // Keeps streams fed; cheap, called once per frame by the loop (and by long loads).
    virtual void Update() = 0;
    // Pauses or resumes the tracks of a song at the same sample: they must
    // never drift apart by a mixer period. Streams resumed together stay
    // together: when one runs dry in a stall, all start again as one.
    virtual void PauseTogether(const std::vector<ChannelRef>& tracks) {
        for (const ChannelRef& c : tracks)
            if (c) c->Pause();
    }
    virtual void ResumeTogether(const std::vector<ChannelRef>& tracks) {
        for (const ChannelRef& c : tracks)
            if (c) c->Resume();
    }
    // How many times the output device went away (a headset unplugged, the
    // sound server restarted) since the back end opened, and whether it is
    // away now. While it is, nothing plays and every stream holds its place:
    // its position stands still and it does not end. The back end opens the
    // default device again by itself, and what was playing carries on from
    // where it was last heard.
    virtual uint32_t DeviceLosses() const { return 0; }
    virtual bool DeviceLost() const { return false; }
    void PauseTogether(const ChannelRef& a, const ChannelRef& b) { PauseTogether(std::vector<ChannelRef>{a, b}); }
    void ResumeTogether(const ChannelRef& a, const ChannelRef& b) { ResumeTogether(std::vector<ChannelRef>{a, b}); }
};

// Opens the audio back end. Auto tries OpenAL and falls back to Silent when no
// device opens. Safe to call again (closes the previous one).
Audio& InitAudio(AudioBackend which = AudioBackend::Auto);
Audio& GetAudio();  // InitAudio(Auto) on first use
void ShutdownAudio();

// Reads a sound file's length without keeping it (0 if unreadable).
uint32_t SoundFileDurationMs(const std::string& path);

}  // namespace plat
