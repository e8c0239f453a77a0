// The resource manager: every picture, font, sound and effect named in res.xml,
// registered by id at start-up and loaded or dropped a scope at a time. Code asks
// by id (upper-case keys, matched without regard to case) and gets the loaded
// object or an empty reference.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "data/xml.h"
#include "platform/gfx.h"
#include "platform/sound.h"
#include "platform/stream.h"

// Base of the particle effect descriptions; the effects layer derives its
// effect from it and installs EffectLoader.
class TEffectBase {
public:
    virtual ~TEffectBase();
};
using TEffectBaseRef = std::shared_ptr<TEffectBase>;

// Reads an effect file; receives null when the file is missing. Unset, effects
// stay unloaded.
extern std::function<TEffectBaseRef(plat::StreamRef)> EffectLoader;

// A resource that must exist is missing: FatalError(path + " not found"), so
// the program ends with kFatalExitCode. Tests install FatalResourceHook instead;
// when the hook returns, loading goes on with the resource left unloaded.
void FatalResourceError(const std::string& path);
extern std::function<void(const std::string& path)> FatalResourceHook;

using ResData = std::variant<std::monostate, plat::ImageRef, plat::ImageFontRef, plat::SoundRef, TEffectBaseRef>;

class TRes {
public:
    ResData data;          // empty while not loaded
    std::string FileName;  // lower-cased
    std::string name;      // the id, lower-cased
    std::string mask;      // images: explicit mask picture, as written
    std::string Scope;     // lower-cased
    int32_t MidHandle = 0;
    int32_t HandleX = 0, HandleY = 0;
    int32_t Size = 0;        // image fonts: point size
    int32_t Optional = 0;    // images: a missing file is no error
    std::string LoadedFile;  // pictures: the file loaded (the language's own picture or FileName)

    virtual ~TRes() = default;
    virtual void Load() {}
    virtual void UnLoad() { data = std::monostate{}; }
    bool Loaded() const { return data.index() != 0; }
};
using TResRef = std::shared_ptr<TRes>;

class TResImage : public TRes {
public:
    void Load() override;
};

class TResImageFont : public TRes {
public:
    void Load() override;
};

class TResEffect : public TRes {
public:
    void Load() override;
};

class TResAnimImage : public TRes {
public:
    int32_t FrameWidth = 0, FrameHeight = 0, FramesNum = 0, AnimSpeed = 0;
    void Load() override;
};

class TResSound : public TRes {
public:
    int32_t Loop = 0;
    void Load() override;
};

class TResManager {
public:
    std::vector<TResRef> Resources;  // registration order
    float LoadingPos = 0;            // percent of the current loading panel
    int32_t LoadingMax = 0;          // resources the panel counts
    std::function<void(float)> DrawLoading;

    void ResetLoadingPanel();
    void LoadingPanelAddScope(const std::string& scope);
    void ResAddData(const std::string& path, const std::string& id, const TResRef& res, const std::string& scope);
    // Loads every resource of the scope in registration order, reporting the
    // progress before each one.
    void LoadScope(const std::string& scope);
    void UnLoadScope(const std::string& scope);
    // The pictures of a scope stay loaded but give up their decoded pixels
    // (and their textures too with textures set) where they can be read
    // again: they are decoded anew when next drawn. For screens the player
    // is not looking at.
    void ReleasePictures(const std::string& scope, bool textures);
    // The opposite, ahead of a screen that draws them: the pictures of a
    // scope that hold neither pixels nor a texture are decoded now, so their
    // first frame does not stall on it.
    void DecodePictures(const std::string& scope);
    // Starts decoding the pictures of a scope on a worker thread, so that its
    // LoadScope later finds them ready (start-up decodes the splashes while
    // the window opens). Nothing changes but the time: a picture that fails
    // there is loaded, and reported, the usual way.
    void PrefetchPictures(const std::string& scope);
    // The prefetched pixels of a picture file and mask (waiting for them);
    // null when they were not prefetched or could not be read.
    plat::PixmapRef TakePrefetched(const std::string& path, const std::string& maskPath);
    // True when no prefetch is under way or all its pictures are decoded.
    bool PrefetchDone() const;
    // The first loaded resource with the id; "Not found <id>" on stdout otherwise.
    ResData GetData(const std::string& id);
    TResRef GetRes(const std::string& id);

    TResRef ResLoadImage(const std::string& path, const std::string& id, const std::string& scope, int midhandle,
                         int handlex, int handley, const std::string& mask);
    TResRef ResLoadImageFont(const std::string& path, const std::string& id, const std::string& scope, int size);
    TResRef ResLoadEffect(const std::string& path, const std::string& id, const std::string& scope);
    TResRef ResLoadAnimImage(const std::string& path, const std::string& id, int width, int height, int frames,
                             int animspeed, int midhandle, const std::string& scope, int handlex, int handley);
    TResRef ResLoadSound(const std::string& path, const std::string& id, int loop, const std::string& scope);

    // After a change of language: every loaded picture whose file for the new
    // language differs from the one it was loaded from is read again, in
    // place, so every widget holding it shows the new words. Returns how many.
    int ReloadLanguagePictures();

    // Animation strips count as images too.
    plat::ImageRef GetImage(const std::string& id);
    plat::ImageFontRef GetImageFont(const std::string& id);
    plat::SoundRef GetSound(const std::string& id);
    TEffectBaseRef GetEffect(const std::string& id);

private:
    TRes* FindLoaded(const std::string& lowerId);
    struct Prefetch;
    std::shared_ptr<Prefetch> prefetch_;
};

// The file of a picture for the language now loaded: "name.<code>.png"
// beside it in the pack when the art build drew the picture in that language
// (it has words), the path itself otherwise.
std::string LocalisedPicture(const std::string& path);

// Created at start-up, never empty.
extern std::shared_ptr<TResManager> ResManager;

// Registers every resource of every scope of the list; loads nothing.
int LoadResourceList(const std::string& file);
// The same for a parsed list (its top element).
int LoadResourceList(const sdXMLnode* top);
// Registers the children of one scope element.
void LoadScopeList(const sdXMLnode* element, const std::string& scope);

// A picture whose alpha comes from a grey mask picture's blue channel. Null
// (after FatalResourceError) when either picture is missing. Mask pixels beyond
// the mask's size count as opaque.
plat::PixmapRef MaskedPixmap(const std::string& path, const std::string& maskPath);
plat::ImageRef MaskedImage(const std::string& path, const std::string& maskPath);
// "a.png" -> "a_.png"; empty when the file name has no extension.
std::string MaskCompanion(const std::string& path);
// The same picture made `density` times larger: "a.png" -> "a@2x.png"
// ("a.ru.png" -> "a.ru@2x.png"); empty when the file name has no extension.
std::string DensePicture(const std::string& path, int density);
// Lets pm be drawn from the larger copies of the picture `path` (their PNG
// bytes read through `read`) on a scaled-up screen: the copy made at the
// density asked for (a copy's size must be pm's times its density), else the
// 3x copy (the drawing back end brings it down), else the 2x copy for 3x.
// Sets readDense, readDenseRows and readScaled (the 3x copy brought down as
// it is read).
void ReadDenseFrom(plat::Pixmap& pm, const std::string& path,
                   std::function<bool(const std::string&, std::vector<uint8_t>&)> read);

// A running frame animation over an animimage resource. It advances only while
// drawn, at most one frame per draw.
class TAnimImage {
public:
    int32_t Frame = 0;
    int32_t Frames = 0;
    int64_t UpdTime = 0;  // GameTime in whole ms when the frame last changed
    int32_t AnimSpeed = 0;
    int32_t FrameWidth = 0, FrameHeight = 0;
    plat::ImageRef Image;
    int32_t OneShoot = 0;
    int32_t Paused = 0;

    TAnimImage();
    virtual ~TAnimImage() = default;
    // An animation over resource `id`, at `speed` ms per frame (-1: the
    // resource's own). An id that is not a loaded picture gives an animation
    // that draws nothing; a still picture gives one frame.
    static std::shared_ptr<TAnimImage> Load2(const std::string& id, int speed);
    int CheckComplete() const { return Frame >= Frames - 1 ? 1 : 0; }
    void Draw(int x, int y);
};
using TAnimImageRef = std::shared_ptr<TAnimImage>;
