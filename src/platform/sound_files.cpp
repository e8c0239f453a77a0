#include <algorithm>
#include <cstring>

#include "platform/sound.h"
#include "platform/sound_internal.h"
#include "platform/stream.h"

namespace plat::snd {

namespace {

uint32_t LE32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t LE16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// vorbisfile reads through these so every file goes through plain stdio.
size_t CbRead(void* ptr, size_t size, size_t n, void* f) { return std::fread(ptr, size, n, static_cast<FILE*>(f)); }
int CbSeek(void* f, ogg_int64_t off, int whence) { return fseeko(static_cast<FILE*>(f), off, whence); }
int CbClose(void* f) { return std::fclose(static_cast<FILE*>(f)); }
long CbTell(void* f) { return long(ftello(static_cast<FILE*>(f))); }

}  // namespace

Format Sniff(const std::string& path) {
    FILE* f = std::fopen(NormalisePath(path).c_str(), "rb");
    if (!f) return Format::None;
    uint8_t h[12] = {};
    size_t n = std::fread(h, 1, sizeof h, f);
    std::fclose(f);
    if (n >= 4 && std::memcmp(h, "OggS", 4) == 0) return Format::Ogg;
    if (n >= 12 && std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "WAVE", 4) == 0) return Format::Wav;
    if (n >= 4 && std::memcmp(h, "fLaC", 4) == 0) return Format::Other;
    // MP3: a tag first, or straight into an MPEG audio frame (eleven bits of
    // sync, layer III).
    if (n >= 3 && std::memcmp(h, "ID3", 3) == 0) return Format::Other;
    if (n >= 2 && h[0] == 0xFF && (h[1] & 0xE0) == 0xE0 && (h[1] & 0x06) == 0x02) return Format::Other;
    return Format::None;
}

// True when the first page of an Ogg file holds an Opus stream's header.
static bool StartsAsOpus(const std::string& path) {
    FILE* f = std::fopen(NormalisePath(path).c_str(), "rb");
    if (!f) return false;
    char h[128] = {};
    const size_t n = std::fread(h, 1, sizeof h, f);
    std::fclose(f);
    static const char kTag[] = "OpusHead";
    return std::search(h, h + n, kTag, kTag + 8) != h + n;
}

bool ReadWavInfo(const std::string& path, WavInfo& info) {
    info = WavInfo{};
    StreamRef s = OpenFileRead(path);
    if (!s) return false;
    uint8_t h[12];
    if (s->Read(h, 12) != 12 || std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "WAVE", 4) != 0) return false;
    bool haveFmt = false;
    const int64_t size = s->Size();
    int64_t pos = 12;
    while (pos + 8 <= size) {
        uint8_t c[8];
        s->Seek(pos);
        if (s->Read(c, 8) != 8) break;
        const int64_t len = LE32(c + 4);
        const int64_t body = pos + 8;
        if (std::memcmp(c, "fmt ", 4) == 0) {
            uint8_t f[40] = {};
            size_t got = s->Read(f, size_t(len < 40 ? len : 40));
            if (got < 16) return false;
            int tag = LE16(f);
            // WAVE_FORMAT_EXTENSIBLE carries the real tag in its sub-format.
            if (tag == 0xFFFE && got >= 26) tag = LE16(f + 24);
            if (tag != 1) return false;
            info.channels = LE16(f + 2);
            info.rate = int(LE32(f + 4));
            info.bits = LE16(f + 14);
            haveFmt = true;
        } else if (std::memcmp(c, "data", 4) == 0 && haveFmt) {
            info.dataOffset = body;
            // A truncated file (or a streaming writer's 0xFFFFFFFF) plays what is there.
            info.dataBytes = std::min<int64_t>(len, size - body);
            break;
        }
        pos = body + len + (len & 1);  // chunks are padded to even sizes
    }
    if (!haveFmt || info.dataOffset == 0) return false;
    if (info.channels < 1 || info.channels > 2 || (info.bits != 8 && info.bits != 16) || info.rate < 1000 ||
        info.rate > 384000)
        return false;
    const int frame = info.channels * info.bits / 8;
    info.dataBytes -= info.dataBytes % frame;
    return true;
}

OggFile::~OggFile() {
    if (open_) ov_clear(&vf_);
}

bool OggFile::Open(const std::string& path) {
    FILE* f = std::fopen(NormalisePath(path).c_str(), "rb");
    if (!f) return false;
    ov_callbacks cb{CbRead, CbSeek, CbClose, CbTell};
    if (ov_open_callbacks(f, &vf_, nullptr, 0, cb) != 0) {
        // A file cut inside its headers leaves what was read of them behind
        // (libvorbisfile): cleared without touching the file, which was not
        // taken over and is closed here.
        vf_.datasource = nullptr;
        ov_clear(&vf_);
        std::fclose(f);
        return false;
    }
    open_ = true;
    vorbis_info* vi = ov_info(&vf_, -1);
    if (!vi || vi->channels < 1 || vi->channels > 2 || vi->rate < 1000) return false;
    channels_ = vi->channels;
    rate_ = int(vi->rate);
    ogg_int64_t total = ov_pcm_total(&vf_, -1);
    frames_ = total > 0 ? total : 0;
    return true;
}

long OggFile::Read(int16_t* out, long maxFrames) {
    if (!open_ || channels_ == 0) return 0;
    long bytesWanted = maxFrames * channels_ * 2;
    long done = 0;
    int bitstream = 0;
    int holes = 0;
    while (done < bytesWanted) {
        long r = ov_read(&vf_, reinterpret_cast<char*>(out) + done, int(bytesWanted - done), 0, 2, 1, &bitstream);
        if (r == 0) break;
        if (r < 0) {
            // A hole in the data: skip it, but give up on a file that is nothing but holes.
            if (r == OV_HOLE && ++holes < 64) continue;
            break;
        }
        done += r;
    }
    return done / (channels_ * 2);
}

bool OggFile::Rewind() { return open_ && ov_pcm_seek(&vf_, 0) == 0; }

bool OggFile::SeekFrame(int64_t frame) { return open_ && frame >= 0 && ov_pcm_seek(&vf_, ogg_int64_t(frame)) == 0; }

namespace {
std::function<DecoderRef(DecoderRef)>& DecoderHook() {
    static std::function<DecoderRef(DecoderRef)> hook;
    return hook;
}
}  // namespace

void SetDecoderHook(std::function<DecoderRef(DecoderRef)> hook) { DecoderHook() = std::move(hook); }

DecoderRef OpenFileDecoder(const std::string& path, uint32_t leadInMs) {
    DecoderRef dec;
    const Format fmt = Sniff(path);
    if (fmt == Format::None) return nullptr;
    if (fmt == Format::Ogg) {
        auto ogg = std::make_shared<OggFile>();
        if (ogg->Open(path)) dec = ogg;
        // An Ogg that is not Vorbis may be Opus, and a Vorbis one of more than
        // two channels is folded by the other reader; a broken one stays refused.
        if (!dec && !ogg->HeadersRead() && !StartsAsOpus(path)) return nullptr;
    }
    // Ogg Opus, FLAC, MP3 and WAV of any sample format.
    if (!dec) dec = OpenSndFile(path);
    return WithLeadIn(std::move(dec), leadInMs);
}

DecoderRef OpenDecoder(const std::string& path, uint32_t leadInMs) {
    DecoderRef dec = OpenFileDecoder(path, leadInMs);
    if (dec && DecoderHook()) dec = DecoderHook()(dec);
    return dec;
}

bool DecodeWhole(const std::string& path, Pcm& out, uint32_t leadInMs) {
    out = Pcm{};
    // A plain PCM WAV (the game's own effects) is taken as it is.
    WavInfo wi;
    if (leadInMs == 0 && Sniff(path) == Format::Wav && ReadWavInfo(path, wi)) {
        StreamRef s = OpenFileRead(path);
        if (!s || !s->Seek(wi.dataOffset)) return false;
        out.channels = wi.channels;
        out.rate = wi.rate;
        out.bits = wi.bits;
        out.bytes.resize(size_t(wi.dataBytes));
        out.bytes.resize(s->Read(out.bytes.data(), out.bytes.size()));
        return true;
    }
    DecoderRef dec = OpenFileDecoder(path, leadInMs);
    if (!dec) return false;
    const int ch = dec->Channels();
    out.channels = ch;
    out.rate = dec->Rate();
    out.bits = 16;
    std::vector<int16_t> pcm;
    // The length a header claims is only a hint (a broken or hostile file may
    // claim hours): room is made ahead for at most about twenty seconds.
    constexpr int64_t kReserveFrames = int64_t(1) << 20;
    if (dec->Frames() > 0) pcm.reserve(size_t(std::min<int64_t>(dec->Frames(), kReserveFrames)) * size_t(ch));
    int16_t buf[8192];
    for (;;) {
        long n = dec->Read(buf, 8192 / ch);
        if (n <= 0) break;
        pcm.insert(pcm.end(), buf, buf + n * ch);
    }
    // A stream of headers and no audio decodes to nothing (no buffer to copy).
    out.bytes.resize(pcm.size() * 2);
    if (!pcm.empty()) std::memcpy(out.bytes.data(), pcm.data(), out.bytes.size());
    return true;
}

uint32_t DurationMs(const std::string& path, uint32_t leadInMs) {
    WavInfo wi;
    if (Sniff(path) == Format::Wav && ReadWavInfo(path, wi)) return uint32_t(wi.Frames() * 1000 / wi.rate) + leadInMs;
    DecoderRef dec = OpenFileDecoder(path, leadInMs);
    if (!dec) return 0;
    return uint32_t(dec->Frames() * 1000 / dec->Rate());
}

}  // namespace plat::snd

namespace plat {
uint32_t SoundFileDurationMs(const std::string& path) { return snd::DurationMs(path); }
}  // namespace plat
