/*
 * Loads the game's listed resources (pictures, animation strips, fonts, effects and sounds) from
 * the archive and hands them out by lower-case id. An XML resource list registers entries per
 * scope through the manager's ResLoad calls. LoadScope then runs each entry's Load, which decodes
 * pictures, taking them from a background prefetch when one is ready. Load also applies mask
 * pictures, picks the current language's own picture and attaches reload and larger-copy readers,
 * so the drawing back end can drop pixels and rebuild them later. Getters see only loaded
 * resources and give null for an unknown id or another kind, and TAnimImage steps through a loaded
 * strip's frames by game time.
 */
#include "data/resources.h"

#include "data/language.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include "base/fatal.h"
#include "data/archive.h"
#include "data/gametime.h"
#include "data/pngfont.h"
#include "platform/display.h"
#include "platform/pixmap.h"
#include "platform/text.h"

TEffectBase::~TEffectBase() = default;

// Set by other code; while it is empty, effect resources load nothing, because TResEffect::Load
// returns before calling it.
std::function<TEffectBaseRef(plat::StreamRef)> EffectLoader;
// When set, it takes the place of the fatal stop for a missing file; the callers then return,
// leaving that resource without data.
std::function<void(const std::string&)> FatalResourceHook;
// The single manager that the resource list, the Load methods and the getters below all use; it is
// made during static initialisation.
std::shared_ptr<TResManager> ResManager = std::make_shared<TResManager>();

// Reports a resource file that could not be read: the hook gets the path when one is set,
// otherwise FatalError gets the path followed by " not found".
void FatalResourceError(const std::string& path) {
    if (FatalResourceHook) {
        FatalResourceHook(path);
        return;
    }
    FatalError(path + " not found");
}

namespace {

// Notices about duplicates and unknown ids go to standard output, one per line.
void Say(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
}

// The file-name part of a path (after the last separator of either kind).
size_t NameStart(const std::string& path) {
    // Either separator counts: "gfx/ui/a.png" gives 7, and "a.png" gives 0.
    size_t s = path.find_last_of("/\\");
    return s == std::string::npos ? 0 : s + 1;
}

// Only a dot inside the file-name part counts: "gfx.v1/pic" has none and "gfx/pic.png" has one.
bool HasExtension(const std::string& path) { return path.find('.', NameStart(path)) != std::string::npos; }

// Null when the archive has no such file; otherwise whatever DecodePng makes of the stream.
plat::PixmapRef DecodeFrom(const std::string& path) {
    plat::StreamRef s = OpenPakStream(path);
    return s ? plat::DecodePng(*s) : nullptr;
}

// A set MidHandle wins; HandleX and HandleY are used only without it.
void SetHandle(plat::Image& img, const TRes& r) {
    if (r.MidHandle) {
        img.MidHandle();
    } else {
        img.handleX = float(r.HandleX);
        img.handleY = float(r.HandleY);
    }
}

// Turns a float time in ms into whole ms: 1234.9 gives 1234 and -3.7 gives -3. NaN fails the range
// test and, not being above 0, gives 0; huge negatives also give 0, and huge positives give the
// upper bound.
int64_t WholeMs(float t) {
    // Truncation toward zero, kept inside the range so odd clocks stay defined.
    if (!(t > -9e18f && t < 9e18f)) return t > 0 ? INT64_C(9000000000000000000) : 0;
    return int64_t(t);
}

}  // namespace

// Names a picture's mask companion by putting an underscore before the extension: "gfx/a.png"
// gives "gfx/a_.png". The result is empty when the file name has no dot; a dot only in a folder,
// as in "v1.0/a", does not count.
std::string MaskCompanion(const std::string& path) {
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < NameStart(path)) return {};
    return path.substr(0, dot) + "_." + path.substr(dot + 1);
}

std::string DensePicture(const std::string& path, int density) {
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < NameStart(path)) return {};
    return path.substr(0, dot) + "@" + std::to_string(density) + "x" + path.substr(dot);
}

// Attaches three readers to pm that fetch pixels from the 2x or 3x copy of path. They read through
// `read`, which fills in a named file's bytes and says whether it could. Nothing is read until one
// of the readers is called.
void ReadDenseFrom(plat::Pixmap& pm, const std::string& path,
                   std::function<bool(const std::string&, std::vector<uint8_t>&)> read) {
    // The larger copy (2 or 3 times) as a reader of its rows, when it was
    // made at the size it must have.
    struct Copy {
        std::vector<uint8_t> bytes;
        std::unique_ptr<plat::PngRows> rows;
    };
    // Fails unless the copy decodes and is exactly d times the base picture both ways; a 100x40
    // picture needs a 300x120 @3x copy.
    auto open = [path, read, w = pm.width, h = pm.height](int d, Copy& c) {
        if (!read(DensePicture(path, d), c.bytes)) return false;
        c.rows = std::make_unique<plat::PngRows>(c.bytes.data(), c.bytes.size());
        return c.rows->Ok() && c.rows->Width() == w * d && c.rows->Height() == h * d;
    };
    // Rows y0 to y1 of the copy closest to `want` (only the 3x copy is made
    // of most pictures; the back end brings it down).
    auto rowsOf = [open, w = pm.width](int want, int y0, int y1, std::vector<uint32_t>& out) {
        // A want of up to 2 tries the 2x copy first, and 3 or more tries the 3x copy first; the
        // other is the fallback. The result is the density used, or 1 when neither copy gives the
        // rows, and in that case out is left untouched.
        const int order[2] = {want <= 2 ? 2 : 3, want <= 2 ? 3 : 2};
        for (int d : order) {
            Copy c;
            if (!open(d, c)) continue;
            std::vector<uint32_t> got;
            got.reserve(size_t(w) * size_t(d) * size_t(std::max(y1 - y0, 0)) * size_t(d));
            bool whole = true;
            // Rows can only be taken in order from the top, so those before y0*d are read and
            // dropped: y0=2 and y1=4 at 3x reads rows 0 to 11 and keeps rows 6 to 11.
            for (int r = 0; r < y1 * d && whole; ++r) {
                const uint32_t* row = c.rows->Next();
                if (!row) whole = false;
                else if (r >= y0 * d) got.insert(got.end(), row, row + ptrdiff_t(w) * d);
            }
            // A copy that ends early is given up and the next density is tried, so out never
            // receives part of a band.
            if (!whole) continue;
            out.swap(got);
            return d;
        }
        return 1;
    };
    pm.readDenseRows = [rowsOf, h = pm.height](int want, int y0, int y1, std::vector<uint32_t>& out) {
        // An empty, reversed or out-of-range band gets 1 without any reading.
        if (y0 < 0 || y1 > h || y0 >= y1) return 1;
        return rowsOf(want, y0, y1, out);
    };
    pm.readDense = [rowsOf, h = pm.height](int want, std::vector<uint32_t>& out) { return rowsOf(want, 0, h, out); };
    pm.readScaled = [open, w = pm.width, h = pm.height](float scale, std::vector<uint32_t>& out) {
        // Only scales strictly between 1 and 3 are served. They are always shrunk from the 3x copy
        // by scale/3 to sides ScaledSide(w, scale) by ScaledSide(h, scale), so a scale of 2 uses a
        // factor of about 0.667.
        if (!(scale > 1 && scale < 3)) return false;
        Copy c;
        if (!open(3, c)) return false;
        return plat::ShrinkRows(w * 3, h * 3, plat::ScaledSide(w, scale), plat::ScaledSide(h, scale), out, double(scale) / 3,
                                [&c](int) { return c.rows->Next(); });
    };
}

namespace {

// Builds a new picture that keeps the colour's RGB and takes its alpha from the mask's blue
// channel at the same place.
plat::PixmapRef ApplyMask(const plat::Pixmap& colour, const plat::Pixmap& mask) {
    auto out = std::make_shared<plat::Pixmap>(colour.width, colour.height);
    for (int y = 0; y < colour.height; ++y) {
        for (int x = 0; x < colour.width; ++x) {
            uint32_t c = colour.At(x, y);
            // Where the mask is smaller than the picture, the picture keeps its own alpha.
            int m = (x < mask.width && y < mask.height) ? plat::PixB(mask.At(x, y)) : 255;
            // With an opaque colour pixel (alpha 255) the result is the mask value: m=128 gives
            // 0^128 = 128. With m=255 the colour's own alpha comes back unchanged.
            int a = (plat::PixA(c) ^ 255) ^ m;
            out->At(x, y) = (c & 0x00FFFFFFu) | (uint32_t(a) << 24);
        }
    }
    return out;
}

// A picture file with its mask applied when it has one; null when either
// cannot be read. Reports nothing: the callers decide what a failure means.
plat::PixmapRef DecodePicture(const std::string& path, const std::string& maskPath) {
    // A mask that cannot be read makes the whole result null, not an unmasked picture.
    plat::PixmapRef pm = DecodeFrom(path);
    if (pm && !maskPath.empty()) {
        plat::PixmapRef mask = DecodeFrom(maskPath);
        pm = mask ? ApplyMask(*pm, *mask) : nullptr;
    }
    return pm;
}

// Lets the drawing back end give a loaded picture's pixels up once its texture
// holds them: they are decoded again from the same files (and mask) when wanted.
void ReadAgainFrom(plat::Pixmap& pm, const std::string& path, const std::string& maskPath) {
    // The closure holds its own copies of both paths. It refuses a decode whose size differs from
    // the pixmap, so the pixel buffer always matches width and height.
    pm.reload = [path, maskPath](plat::Pixmap& into) {
        plat::PixmapRef again = DecodePicture(path, maskPath);
        if (!again || again->width != into.width || again->height != into.height) return false;
        into.pixels.swap(again->pixels);
        return true;
    };
}

// The art build makes the larger copies of the pictures it draws (never of
// one whose alpha comes from a mask); a picture without them is drawn from
// its only copy.
void ReadDenseIfMade(plat::Pixmap& pm, const std::string& path, const std::string& maskPath) {
    // No dense readers are attached to masked pictures, or when neither the @3x nor the @2x file
    // is in the archive.
    if (!maskPath.empty() || (!PakFileExists(DensePicture(path, 3)) && !PakFileExists(DensePicture(path, 2)))) return;
    ReadDenseFrom(pm, path, [](const std::string& file, std::vector<uint8_t>& bytes) {
        plat::StreamRef s = OpenPakStream(file);
        if (!s) return false;
        bytes = s->ReadAll();
        return true;
    });
}

}  // namespace

// Unlike DecodePicture, this requires the mask and reports each failure itself, naming the file
// that was missing.
plat::PixmapRef MaskedPixmap(const std::string& path, const std::string& maskPath) {
    plat::PixmapRef colour = DecodeFrom(path);
    if (!colour) {
        FatalResourceError(path);
        return nullptr;
    }
    plat::PixmapRef mask = DecodeFrom(maskPath);
    if (!mask) {
        FatalResourceError(maskPath);
        return nullptr;
    }
    return ApplyMask(*colour, *mask);
}

plat::ImageRef MaskedImage(const std::string& path, const std::string& maskPath) {
    plat::PixmapRef pm = MaskedPixmap(path, maskPath);
    return pm ? plat::Image::FromPixmap(pm) : nullptr;
}

// --- the kinds ---

// The mask picture a picture resource is combined with: its companion file
// ("a_.png") when there is one, else (for plain images) the explicit mask.
static std::string MaskFor(const TRes& r, bool explicitMask) {
    // A companion file wins even over an explicit mask.
    std::string companion = MaskCompanion(r.FileName);
    if (!companion.empty() && PakFileExists(companion)) return companion;
    // An explicit mask counts only when its file name has a dot. The list fills an absent mask
    // with "0" behind the path prefix, which has no dot and so means no mask.
    if (explicitMask && HasExtension(r.mask)) return r.mask;
    return {};
}

// Picks the current language's own copy, named by putting the lower-case language code before the
// extension. Under "DE", "title.png" looks for "title.de.png" and falls back to the path when that
// file is absent; English always uses the path itself.
std::string LocalisedPicture(const std::string& path) {
    const std::string& code = lang::Current();
    if (code == "en") return path;
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < NameStart(path)) return path;
    const std::string own = path.substr(0, dot) + "." + plat::ToLower(code) + path.substr(dot);
    return PakFileExists(own) ? own : path;
}

// The pixels of a picture resource: prefetched, or decoded now (a missing
// mask is reported here; a missing picture by the caller). `file` is the
// language's own picture or FileName; the language's pictures carry their
// alpha and take no mask.
static plat::PixmapRef PicturePixels(const TRes& r, const std::string& file, const std::string& maskUsed,
                                     bool* maskFailed) {
    *maskFailed = false;
    // A language's own picture is never prefetched, so it is decoded directly and without a mask.
    if (file != r.FileName) return DecodeFrom(file);
    // A prefetched entry counts only when both the file and the mask it was decoded with match.
    if (plat::PixmapRef ready = ResManager->TakePrefetched(r.FileName, maskUsed)) return ready;
    if (maskUsed.empty()) return DecodeFrom(r.FileName);
    // Only this route reports a failure itself (inside MaskedPixmap), so only it sets maskFailed.
    plat::PixmapRef pm = MaskedPixmap(r.FileName, maskUsed);
    *maskFailed = !pm;
    return pm;
}

// An Optional image whose file is missing is left without data and unreported; a failed mask has
// already been reported and also leaves it without data.
void TResImage::Load() {
    LoadedFile = LocalisedPicture(FileName);
    // A mask applies only to the listed file; a language's own picture carries its own alpha.
    const std::string maskUsed = LoadedFile == FileName ? MaskFor(*this, true) : std::string();
    bool reported = false;
    plat::PixmapRef pm = PicturePixels(*this, LoadedFile, maskUsed, &reported);
    // MaskedPixmap has already reported this failure, so returning here keeps it from being
    // reported twice.
    if (reported) return;
    if (!pm) {
        if (!Optional) FatalResourceError(LoadedFile);
        return;
    }
    // The same file and mask that gave these pixels are recorded, so a later re-decode yields the
    // same picture.
    ReadAgainFrom(*pm, LoadedFile, maskUsed);
    ReadDenseIfMade(*pm, LoadedFile, maskUsed);
    auto img = plat::Image::FromPixmap(pm);
    img->filter = true;
    img->name = name;
    SetHandle(*img, *this);
    data = plat::ImageRef(img);
}

// Works like TResImage::Load, except that only a companion mask is used, a missing file is always
// reported, and the pixels are cut into frames.
void TResAnimImage::Load() {
    LoadedFile = LocalisedPicture(FileName);
    const std::string maskUsed = LoadedFile == FileName ? MaskFor(*this, false) : std::string();
    bool reported = false;
    plat::PixmapRef pm = PicturePixels(*this, LoadedFile, maskUsed, &reported);
    if (reported) return;
    if (!pm) {
        FatalResourceError(LoadedFile);
        return;
    }
    ReadAgainFrom(*pm, LoadedFile, maskUsed);
    ReadDenseIfMade(*pm, LoadedFile, maskUsed);
    int fw = FrameWidth > 0 ? FrameWidth : pm->width;
    int fh = FrameHeight > 0 ? FrameHeight : pm->height;
    // Example: a 256x64 strip with 64x64 frames fits 4 x 1 = 4 frames; a FramesNum of 3 keeps 3,
    // while 0 or 10 gives 4. Division truncates, so partial frames at the right or bottom are not
    // counted, and the product is taken in 64 bits.
    int64_t fit = (fw > 0 && fh > 0) ? int64_t(pm->width / fw) * int64_t(pm->height / fh) : 0;
    plat::ImageRef img;
    if (fit <= 0) {
        // Frames larger than the strip: show the whole strip as one frame.
        img = plat::Image::FromPixmap(pm);
    } else {
        int64_t count = FramesNum > 0 && FramesNum < fit ? FramesNum : fit;
        img = plat::Image::FromPixmapFrames(pm, fw, fh, int(count));
    }
    img->name = name;
    SetHandle(*img, *this);
    data = img;
}

// Loads again each loaded image resource whose language choice has changed since it was loaded,
// and returns how many were replaced.
int TResManager::ReloadLanguagePictures() {
    int swapped = 0;
    for (const TResRef& r : Resources) {
        if (!r->Loaded() || !std::holds_alternative<plat::ImageRef>(r->data)) continue;
        // A picture put in place by hand (no file loaded) counts as the English one.
        const std::string& from = r->LoadedFile.empty() ? r->FileName : r->LoadedFile;
        // Skipped when the current language would pick the same file, so a second call in a row
        // loads nothing.
        if (LocalisedPicture(r->FileName) == from) continue;
        // Kept before Load, which replaces data.
        const plat::ImageRef held = std::get<plat::ImageRef>(r->data);
        r->Load();
        // A reload that fails, or that leaves no image, is not counted.
        if (!r->Loaded() || !std::holds_alternative<plat::ImageRef>(r->data) || !held) continue;
        // The widgets hold the old image object: it takes the new picture.
        *held = *std::get<plat::ImageRef>(r->data);
        r->data = held;
        ++swapped;
    }
    return swapped;
}

void TResImageFont::Load() {
    // Only the last four characters decide, ignoring case: "menu.ttf" becomes a TrueType font at
    // Size. Any other name goes to CreatePNGFont, which reads name.png and name.fnt and has no use
    // for Size.
    std::string ext = FileName.size() >= 4 ? plat::ToLower(FileName.substr(FileName.size() - 4)) : "";
    plat::ImageFontRef font;
    if (ext == ".ttf")
        font = plat::LoadTrueTypeFont(FileName, Size);
    else
        font = CreatePNGFont(FileName);
    if (!font) {
        FatalResourceError(FileName);
        return;
    }
    data = font;
}

void TResEffect::Load() {
    // The stream is opened before the loader check and may be null; the loader receives it either
    // way, and a null result leaves data untouched.
    plat::StreamRef s = OpenPakStream(FileName);
    if (!EffectLoader) return;
    if (TEffectBaseRef e = EffectLoader(s)) data = e;
}

void TResSound::Load() {
    // Among the kinds here, only sounds skip a resource that is already loaded.
    if (Loaded()) return;
    // Any non-zero Loop asks for a looping sound.
    plat::SoundRef s = plat::GetAudio().LoadSound(FileName, Loop != 0);
    if (!s) {
        FatalResourceError(FileName);
        return;
    }
    data = s;
}

// --- the manager ---

void TResManager::ResetLoadingPanel() {
    LoadingPos = 0;
    LoadingMax = 0;
}

// Adds the scope's resource count to LoadingMax; calls for several scopes add up until
// ResetLoadingPanel.
void TResManager::LoadingPanelAddScope(const std::string& scope) {
    const std::string s = plat::ToLower(scope);
    for (const TResRef& r : Resources)
        if (r->Scope == s) ++LoadingMax;
}

// Ids are compared as given, so callers pass them in lower case; the first loaded match wins.
TRes* TResManager::FindLoaded(const std::string& lowerId) {
    for (const TResRef& r : Resources)
        if (r->Loaded() && r->name == lowerId) return r.get();
    return nullptr;
}

// A refused resource still has its fields set and is still returned to the caller, but it is never
// loaded or found. Only a loaded resource with the same id causes a refusal, so two unloaded
// entries with one id are both kept.
void TResManager::ResAddData(const std::string& path, const std::string& id, const TResRef& res,
                             const std::string& scope) {
    res->FileName = plat::ToLower(path);
    res->name = plat::ToLower(id);
    res->Scope = plat::ToLower(scope);
    if (FindLoaded(res->name)) {
        Say("File already loaded " + res->FileName);
        return;
    }
    Resources.push_back(res);
}

// Example: with LoadingMax 40, each resource adds 2.5 before it loads, so the panel reaches 100 as
// the fortieth one starts.
void TResManager::LoadScope(const std::string& scope) {
    const std::string s = plat::ToLower(scope);
    // No panel prepared (start-up): nothing to count the progress against.
    const float step = LoadingMax > 0 ? 100.0f / float(LoadingMax) : 0.0f;
    // The index and the copied pointer keep this loop valid if a Load adds entries to Resources.
    for (size_t i = 0; i < Resources.size(); ++i) {
        TResRef r = Resources[i];
        if (r->Scope != s) continue;
        LoadingPos += step;
        if (DrawLoading) DrawLoading(LoadingPos);
        r->Load();
    }
}

// Pictures being decoded on one worker thread, each behind a shared future in list order;
// destroying the job waits for the worker.
struct TResManager::Prefetch {
    struct Entry {
        std::string path, mask;
        std::shared_future<plat::PixmapRef> pixels;
    };
    std::vector<Entry> entries;
    std::thread worker;
    ~Prefetch() {
        if (worker.joinable()) worker.join();
    }
};

// Starts decoding the scope's image and strip pictures that are not yet loaded, on a worker thread
// and with the same masks their Load will ask for.
void TResManager::PrefetchPictures(const std::string& scope) {
    const std::string s = plat::ToLower(scope);
    // Which files (and masks) is decided here, on this thread: the archive's
    // directory is read before the worker starts and only read after.
    std::vector<std::pair<std::string, std::string>> files;
    for (const TResRef& r : Resources) {
        if (r->Scope != s || r->Loaded()) continue;
        if (dynamic_cast<TResImage*>(r.get()))
            files.emplace_back(r->FileName, MaskFor(*r, true));
        else if (dynamic_cast<TResAnimImage*>(r.get()))
            files.emplace_back(r->FileName, MaskFor(*r, false));
    }
    if (files.empty()) return;
    auto job = std::make_shared<Prefetch>();
    std::vector<std::promise<plat::PixmapRef>> promises(files.size());
    for (size_t i = 0; i < files.size(); ++i)
        job->entries.push_back({files[i].first, files[i].second, promises[i].get_future().share()});
    // The worker decodes strictly in list order and fulfils each promise as it goes, so entries
    // become ready front to back; a failed decode arrives as a null pixmap.
    job->worker = std::thread([files = std::move(files), promises = std::move(promises)]() mutable {
        for (size_t i = 0; i < files.size(); ++i) promises[i].set_value(DecodePicture(files[i].first, files[i].second));
    });
    // An earlier prefetch finishes (its worker is joined) before this one counts.
    prefetch_ = std::move(job);
}

// Polls without blocking: true when there is no job, or once every remaining entry has its pixels.
bool TResManager::PrefetchDone() const {
    if (!prefetch_) return true;
    for (const auto& e : prefetch_->entries)
        if (e.pixels.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    return true;
}

plat::PixmapRef TResManager::TakePrefetched(const std::string& path, const std::string& maskPath) {
    if (!prefetch_) return nullptr;
    auto& entries = prefetch_->entries;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].path != path || entries[i].mask != maskPath) continue;
        // Blocks until the worker has reached this entry; each entry is handed out once and then
        // removed.
        plat::PixmapRef pm = entries[i].pixels.get();
        entries.erase(entries.begin() + ptrdiff_t(i));
        if (entries.empty()) prefetch_.reset();  // joins the finished worker
        return pm;
    }
    return nullptr;
}

void TResManager::UnLoadScope(const std::string& scope) {
    const std::string s = plat::ToLower(scope);
    for (const TResRef& r : Resources)
        if (r->Scope == s) r->UnLoad();
}

// Passes textures through to each picture source's Unload; resources of other kinds, and those
// without an image or source, are passed over.
void TResManager::ReleasePictures(const std::string& scope, bool textures) {
    const std::string s = plat::ToLower(scope);
    for (const TResRef& r : Resources)
        if (r->Scope == s)
            if (const auto* img = std::get_if<plat::ImageRef>(&r->data))
                if (*img && (*img)->Source()) (*img)->Source()->Unload(textures);
}

// Only picture sources that have no texture (texId 0) are asked for their pixels.
void TResManager::DecodePictures(const std::string& scope) {
    const std::string s = plat::ToLower(scope);
    for (const TResRef& r : Resources)
        if (r->Scope == s)
            if (const auto* img = std::get_if<plat::ImageRef>(&r->data))
                if (*img && (*img)->Source() && (*img)->Source()->texId == 0) (*img)->Source()->EnsurePixels();
}

// An empty id gives empty data silently; any other unknown id is also printed.
ResData TResManager::GetData(const std::string& id) {
    const std::string lid = plat::ToLower(id);
    if (TRes* r = FindLoaded(lid)) return r->data;
    if (!lid.empty()) Say("Not found " + lid);
    return {};
}

// Unlike GetData, an empty id is reported too.
TResRef TResManager::GetRes(const std::string& id) {
    const std::string lid = plat::ToLower(id);
    for (const TResRef& r : Resources)
        if (r->Loaded() && r->name == lid) return r;
    Say("Not found " + lid);
    return nullptr;
}

TResRef TResManager::ResLoadImage(const std::string& path, const std::string& id, const std::string& scope,
                                  int midhandle, int handlex, int handley, const std::string& mask) {
    auto r = std::make_shared<TResImage>();
    ResAddData(path, id, r, scope);
    r->MidHandle = midhandle;
    r->HandleX = handlex;
    r->HandleY = handley;
    r->mask = mask;
    return r;
}

TResRef TResManager::ResLoadImageFont(const std::string& path, const std::string& id, const std::string& scope,
                                      int size) {
    auto r = std::make_shared<TResImageFont>();
    ResAddData(path, id, r, scope);
    r->Size = size;
    return r;
}

TResRef TResManager::ResLoadEffect(const std::string& path, const std::string& id, const std::string& scope) {
    auto r = std::make_shared<TResEffect>();
    ResAddData(path, id, r, scope);
    return r;
}

TResRef TResManager::ResLoadAnimImage(const std::string& path, const std::string& id, int width, int height, int frames,
                                      int animspeed, int midhandle, const std::string& scope, int handlex,
                                      int handley) {
    auto r = std::make_shared<TResAnimImage>();
    ResAddData(path, id, r, scope);
    r->FrameWidth = width;
    r->FrameHeight = height;
    r->FramesNum = frames;
    r->AnimSpeed = animspeed;
    r->MidHandle = midhandle;
    r->HandleX = handlex;
    r->HandleY = handley;
    return r;
}

TResRef TResManager::ResLoadSound(const std::string& path, const std::string& id, int loop, const std::string& scope) {
    auto r = std::make_shared<TResSound>();
    ResAddData(path, id, r, scope);
    r->Loop = loop;
    return r;
}

// Null when the data holds another kind: GetImage on a sound's id gives null.
template <class T>
static T Pick(const ResData& d) {
    if (const T* p = std::get_if<T>(&d)) return *p;
    return nullptr;
}

plat::ImageRef TResManager::GetImage(const std::string& id) { return Pick<plat::ImageRef>(GetData(id)); }
plat::ImageFontRef TResManager::GetImageFont(const std::string& id) { return Pick<plat::ImageFontRef>(GetData(id)); }
plat::SoundRef TResManager::GetSound(const std::string& id) { return Pick<plat::SoundRef>(GetData(id)); }
TEffectBaseRef TResManager::GetEffect(const std::string& id) { return Pick<TEffectBaseRef>(GetData(id)); }

// --- the resource list ---

void LoadScopeList(const sdXMLnode* element, const std::string& scope) {
    if (!element) return;
    std::string pathPrefix, idPrefix;
    // A setdefaults changes the prefixes only for the entries after it in the same scope; each
    // scope starts with none.
    for (const sdXMLnode* n = element->firstchild; n; n = n->NextNode) {
        const std::string id = XmlGetAttribute(n, "id");
        const std::string path = XmlGetAttribute(n, "path");
        const int optional = XmlGetAttributeInt(n, "optional", 0);
        const std::string tag = plat::ToLower(n->Tag);
        // "#NONE#" marks an absent attribute, so a setdefaults can set one prefix and keep the
        // other, while an explicit empty value clears it.
        if (tag == "setdefaults") {
            std::string p = XmlGetAttribute(n, "path", "#NONE#");
            std::string i = XmlGetAttribute(n, "idprefix", "#NONE#");
            if (p != "#NONE#") pathPrefix = p;
            if (i != "#NONE#") idPrefix = i;
        } else if (path.empty()) {
            // An entry that names no file (one cut short in a damaged list) is
            // no resource: its id stays unknown, as if it were not listed.
            continue;
        } else if (tag == "image") {
            TResRef r =
                ResManager->ResLoadImage(pathPrefix + path, idPrefix + id, scope, XmlGetAttributeInt(n, "midhandle", 0),
                                         XmlGetAttributeInt(n, "handlex", 0), XmlGetAttributeInt(n, "handley", 0),
                                         pathPrefix + XmlGetAttribute(n, "mask", "0"));
            // Only images take the optional flag.
            r->Optional = optional;
        } else if (tag == "imagefont") {
            ResManager->ResLoadImageFont(pathPrefix + path, idPrefix + id, scope, XmlGetAttributeInt(n, "size", 12));
        } else if (tag == "effect") {
            ResManager->ResLoadEffect(pathPrefix + path, idPrefix + id, scope);
        } else if (tag == "sound") {
            ResManager->ResLoadSound(pathPrefix + path, idPrefix + id, XmlGetAttributeInt(n, "loop", 0), scope);
        } else if (tag == "animimage") {
            // An absent animspeed stays -1, which Load2 passes on when its own speed is also -1.
            ResManager->ResLoadAnimImage(pathPrefix + path, idPrefix + id, XmlGetAttributeInt(n, "width", 0),
                                         XmlGetAttributeInt(n, "height", 0), XmlGetAttributeInt(n, "frames", 0),
                                         XmlGetAttributeInt(n, "animspeed", -1), XmlGetAttributeInt(n, "midhandle", 0),
                                         scope, XmlGetAttributeInt(n, "handlex", 0),
                                         XmlGetAttributeInt(n, "handley", 0));
        }
    }
}

// Returns 0 only when there is no document; any document gives 1, even one without resources. Each
// resources child's id, in lower case, names the scope.
int LoadResourceList(const sdXMLnode* top) {
    if (!top) return 0;
    for (const sdXMLnode* n = top->firstchild; n; n = n->NextNode)
        if (plat::ToLower(n->Tag) == "resources") LoadScopeList(n, plat::ToLower(XmlGetAttribute(n, "id")));
    return 1;
}

int LoadResourceList(const std::string& file) {
    sdXMLnodeRef doc = XmlOpen(file);
    return LoadResourceList(doc.get());
}

// --- animations ---

TAnimImage::TAnimImage() : UpdTime(WholeMs(GameTime)) {}

// Always returns an animation, but it has no Image when the id is unknown, not loaded or not a
// picture. A speed of -1 takes the resource's own speed, which is 0 for a plain image.
std::shared_ptr<TAnimImage> TAnimImage::Load2(const std::string& id, int speed) {
    auto a = std::make_shared<TAnimImage>();
    TResRef r = ResManager->GetRes(id);
    if (!r) return a;
    const plat::ImageRef* img = std::get_if<plat::ImageRef>(&r->data);
    if (!img || !*img) return a;
    a->Image = *img;
    if (auto* anim = dynamic_cast<TResAnimImage*>(r.get())) {
        // Frames comes from the list when given, otherwise from the image's own frame count.
        a->Frames = anim->FramesNum > 0 ? anim->FramesNum : a->Image->Frames();
        a->FrameWidth = anim->FrameWidth;
        a->FrameHeight = anim->FrameHeight;
        a->AnimSpeed = speed == -1 ? anim->AnimSpeed : speed;
    } else {
        a->Frames = 1;
        a->FrameWidth = a->Image->Width();
        a->FrameHeight = a->Image->Height();
        a->AnimSpeed = speed == -1 ? 0 : speed;
    }
    return a;
}

void TAnimImage::Draw(int x, int y) {
    // Checked before stepping, so a one-shot animation stops on its last frame and stays paused.
    if (OneShoot && Frame == Frames - 1) Paused = 1;
    // Steps at most one frame per call, once more than AnimSpeed ms have passed: with UpdTime 1000
    // and AnimSpeed 100, a GameTime of 1100.5 steps and 1100 does not.
    if (double(GameTime) > double(UpdTime) + double(AnimSpeed) && !Paused) {
        ++Frame;
        if (Frame >= Frames) Frame = 0;
        // The clock restarts from now rather than from UpdTime + AnimSpeed, so late draws do not
        // catch up on missed frames.
        UpdTime = WholeMs(GameTime);
    }
    // Without an image nothing is drawn, but the frame still advances.
    if (Image) plat::Gfx().DrawImage(Image.get(), float(x), float(y), Frame);
}
