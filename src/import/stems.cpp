/*
 * Finds a song folder's audio stems by file name regardless of case, checks each one with the
 * game's own decoder, and mixes them into one Ogg Vorbis file. FolderFiles lists a directory once,
 * keyed by lower-cased name, so FindStems, PreviewStem and AddNamedStem can look up "<stem><ext>"
 * with a binary search. MixStems runs RunMix twice: the first pass only measures the peak of the
 * sum, and the second writes the scaled sum after the lead-in silence. StemReader turns each stem
 * into stereo floats at the mix rate, and uses libsamplerate's callback interface when the rates
 * differ.
 */
#include "import/stems.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <memory>

#include "platform/sound_internal.h"

namespace fs = std::filesystem;

namespace songimport {

// The order decides which file wins: FindStems and PreviewStem stop at the first extension found
// for a name, so a folder with both song.ogg and song.mp3 uses song.ogg.
const char* const kAudioExtensions[5] = {".ogg", ".opus", ".mp3", ".flac", ".wav"};
// The trailing nullptr ends the loops in FindStems and PreviewStem, and the count of 15 includes
// it.
const char* const kStemNames[15] = {"guitar",  "song",    "rhythm", "bass",     "drums",    "drums_1", "drums_2", "drums_3",
                                    "drums_4", "vocals", "vocals_1", "vocals_2", "keys",    "crowd",   nullptr};

namespace {

// Each byte is cast to unsigned char before tolower, because passing a negative char value to it
// is undefined.
std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// A listing error ends the scan quietly and keeps what was already collected, so a missing folder
// gives an empty index. Entries that are not regular files, or whose type cannot be read, are left
// out.
FolderFiles::FolderFiles(const std::string& dir) : dir_(dir) {
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        if (!it->is_regular_file(e2)) continue;
        std::string name = it->path().filename().string();
        files_.push_back({Lower(name), name});
    }
    // Sorting on the lower-cased name first lets Find use lower_bound. Names that differ only in
    // case, such as "A.ogg" and "a.ogg", end up next to each other.
    std::sort(files_.begin(), files_.end());
}

std::string FolderFiles::Find(const std::string& lowerName) const {
    // A pair with an empty real name sorts before every entry that has the same lower-cased name,
    // so lower_bound lands on the first match.
    auto it = std::lower_bound(files_.begin(), files_.end(), std::make_pair(lowerName, std::string()));
    if (it == files_.end() || it->first != lowerName) return "";
    return (fs::path(dir_) / it->second).string();
}

bool ProbeAudio(const std::string& path, Stem& out, std::string& why) {
    // What the game itself can play, measured the way it plays it.
    plat::snd::DecoderRef dec = plat::snd::OpenFileDecoder(path);
    const std::string name = fs::path(path).filename().string();
    if (!dec) {
        why = name + " is not a readable audio file";
        return false;
    }
    // Rates outside 8000–192000 Hz are refused, and so is an empty stream. On failure `out` is
    // left untouched; callers set the stem's name themselves.
    if (dec->Rate() < 8000 || dec->Rate() > 192000 || dec->Frames() <= 0) {
        why = name + " holds no usable audio";
        return false;
    }
    out.path = path;
    out.channels = dec->Channels();
    out.rate = dec->Rate();
    out.frames = dec->Frames();
    return true;
}

bool FindStems(const FolderFiles& folder, std::vector<Stem>& out, std::string& why) {
    out.clear();
    // For each name, only the first extension found is probed. A single unreadable file stops the
    // whole search, leaves `out` partly filled and keeps ProbeAudio's reason in why.
    for (const char* const* n = kStemNames; *n; ++n) {
        for (const char* ext : kAudioExtensions) {
            std::string path = folder.Find(std::string(*n) + ext);
            if (path.empty()) continue;
            Stem s;
            if (!ProbeAudio(path, s, why)) return false;
            s.name = *n;
            out.push_back(s);
            break;
        }
    }
    return true;
}

std::string PreviewStem(const std::string& dir) {
    const FolderFiles folder(dir);
    // The search starts at the second name, so backing stems come first. When n reaches the null
    // at the end, name falls back to kStemNames[0] for one last pass. A folder holding only
    // guitar.ogg therefore returns it on that pass, and a folder with no audio returns "".
    for (const char* const* n = kStemNames + 1;; ++n) {
        const char* name = *n ? *n : kStemNames[0];
        for (const char* ext : kAudioExtensions)
            if (std::string path = folder.Find(std::string(name) + ext); !path.empty()) return path;
        if (!*n) return "";
    }
}

void AddNamedStem(const FolderFiles& folder, const std::string& name, const std::string& file,
                  std::vector<Stem>& stems) {
    if (file.empty()) return;
    // A stem already found under that name wins, so a file named by the chart only fills a gap.
    for (const Stem& s : stems)
        if (s.name == name) return;
    // A name only: a path out of the folder is not followed.
    std::string base = fs::path(file).filename().string();
    std::string path = folder.Find(Lower(base));
    if (path.empty()) return;
    Stem s;
    std::string why;
    // An unreadable named file is skipped without a reason, and the stems found so far stay as
    // they are.
    if (!ProbeAudio(path, s, why)) return;
    s.name = name;
    // Putting guitar at the front keeps the lead ahead of the backing stems, matching FindStems'
    // order.
    if (name == "guitar")
        stems.insert(stems.begin(), s);
    else
        stems.push_back(s);
}

namespace {

// One stem read as stereo frames at the mix's rate, through the game's own
// decoder (which folds more than two channels the way the game plays them).
class StemReader {
public:
    bool Open(const Stem& s, int rate, std::string& why) {
        dec_ = plat::snd::OpenFileDecoder(s.path);
        if (!dec_) {
            why = "cannot read " + fs::path(s.path).filename().string();
            return false;
        }
        raw_.resize(size_t(kBlock) * 2);
        stereo_.resize(size_t(kBlock) * 2);
        if (dec_->Rate() != rate) {
            int err = 0;
            // The ratio is output rate over input rate: a 44100 Hz stem in a 48000 Hz mix gives
            // about 1.088. When the rates match, no resampler is made and Read calls ReadStereo
            // directly.
            ratio_ = double(rate) / dec_->Rate();
            src_ = src_callback_new(&StemReader::Feed, SRC_SINC_FASTEST, 2, &err, this);
            if (!src_) {
                why = std::string("cannot resample: ") + src_strerror(err);
                return false;
            }
        }
        return true;
    }
    ~StemReader() {
        if (src_) src_delete(src_);
    }
    // Up to `frames` stereo frames into out; fewer only at the end.
    long Read(float* out, long frames) {
        if (!src_) return ReadStereo(out, frames);
        return src_callback_read(src_, ratio_, frames, out);
    }

private:
    static constexpr long kBlock = 4096;

    long ReadStereo(float* out, long frames) {
        const int ch = dec_->Channels();
        long done = 0;
        while (done < frames) {
            // The index picks the matching side for stereo and channel 0 for both sides otherwise.
            // Dividing by 32768 maps int16 samples into [-1, 1).
            const long got = dec_->Read(raw_.data(), std::min(kBlock, frames - done));
            if (got <= 0) break;
            // Mono to both sides.
            for (long i = 0; i < got; ++i)
                for (int side = 0; side < 2; ++side)
                    out[2 * (done + i) + side] = float(raw_[size_t(i * ch + (ch == 2 ? side : 0))]) / 32768.0f;
            done += got;
        }
        return done;
    }
    // libsamplerate calls Feed whenever it needs input, passing back `this`. Feed hands over
    // stereo_, which the reader keeps owning, and a return of 0 marks the end of the stem.
    static long Feed(void* self, float** data) {
        auto* me = static_cast<StemReader*>(self);
        long got = me->ReadStereo(me->stereo_.data(), kBlock);
        *data = me->stereo_.data();
        return got;
    }

    plat::snd::DecoderRef dec_;
    SRC_STATE* src_ = nullptr;
    double ratio_ = 1;
    std::vector<int16_t> raw_;
    std::vector<float> stereo_;
};

// Runs the sum block by block; each block goes to `sink`. False when a stem
// cannot be opened.
template <class Sink>
bool RunMix(const std::vector<Stem>& stems, int rate, int64_t frames, std::string& why, Sink sink) {
    std::vector<std::unique_ptr<StemReader>> readers;
    for (const Stem& s : stems) {
        readers.push_back(std::make_unique<StemReader>());
        // Every reader is opened before any block is mixed, so a stem that cannot be read fails
        // the mix before the sink is ever called.
        if (!readers.back()->Open(s, rate, why)) return false;
    }
    constexpr long kBlock = 4096;
    std::vector<float> sum(size_t(kBlock) * 2), one(size_t(kBlock) * 2);
    // Blocks are 4096 frames and the last one is shorter: 10000 frames gives 4096, 4096 and 1808.
    for (int64_t at = 0; at < frames; at += kBlock) {
        const long n = long(std::min<int64_t>(kBlock, frames - at));
        std::fill(sum.begin(), sum.begin() + 2 * n, 0.0f);
        for (auto& r : readers) {
            long got = r->Read(one.data(), n);
            // A stem that ends early adds only the frames it returned. The rest of the block keeps
            // the zeros from the fill above, so sink still gets n frames and the output is exactly
            // `frames` long.
            for (long i = 0; i < 2 * std::max(0L, got); ++i) sum[size_t(i)] += one[size_t(i)];
        }
        sink(sum.data(), n);
    }
    return true;
}

}  // namespace

bool MixStems(const std::vector<Stem>& stems, const std::string& outPath, int rate, double leadInMs, double seconds,
              std::string& why) {
    // The frame count is truncated: 180.5 s at 44100 Hz gives 7960050 frames.
    const int64_t frames = int64_t(seconds * rate);
    // First the peak of the sum, then the sum scaled under full scale.
    float peak = 0;
    if (!RunMix(stems, rate, frames, why, [&](const float* s, long n) {
            for (long i = 0; i < 2 * n; ++i) peak = std::max(peak, std::fabs(s[i]));
        }))
        return false;
    // A peak of 1.5 gives a gain of 0.98/1.5, about 0.653; a peak at or below 0.98 is left
    // unscaled.
    const float gain = peak > 0.98f ? 0.98f / peak : 1.0f;

    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* out = sf_open(outPath.c_str(), SFM_WRITE, &info);
    if (!out) {
        why = "cannot write " + fs::path(outPath).filename().string() + " (" + sf_strerror(nullptr) + ")";
        return false;
    }
    double quality = 0.5;
    // The quality is on libsndfile's 0–1 scale for VBR encoding.
    sf_command(out, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
    bool ok = true;
    std::vector<float> quiet(4096 * 2, 0.0f);
    // A 1500 ms lead-in at 44100 Hz is 66150 frames, written as 16 blocks of 4096 and one of 2614.
    for (int64_t lead = int64_t(leadInMs * rate / 1000.0); ok && lead > 0; lead -= 4096) {
        sf_count_t n = sf_count_t(std::min<int64_t>(lead, 4096));
        ok = sf_writef_float(out, quiet.data(), n) == n;
    }
    std::vector<float> scaled(4096 * 2);
    // The second pass decodes every stem again. After the first failed write the sink stops
    // writing, but the mix still runs to its end.
    ok = ok && RunMix(stems, rate, frames, why, [&](const float* s, long n) {
             for (long i = 0; i < 2 * n; ++i) scaled[size_t(i)] = s[i] * gain;
             if (ok && sf_writef_float(out, scaled.data(), n) != n) ok = false;
         });
    if (sf_close(out) != 0) ok = false;
    // RunMix failures have already set why, so only write failures get this general reason.
    if (!ok && why.empty()) why = "cannot write " + fs::path(outPath).filename().string();
    return ok;
}

}  // namespace songimport
