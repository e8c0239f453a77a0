#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "base/fatal.h"
#include "data/gametime.h"
#include "data/language.h"
#include "data/pngfont.h"
#include "data/resources.h"
#include "data_helpers.h"
#include "platform/sound.h"

using datatest::HandEntry;
using datatest::HandPak;
using datatest::InTempDir;

namespace {

std::string PngBytes(int w, int h, const std::function<uint32_t(int, int)>& fn) {
    plat::Pixmap pm(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pm.At(x, y) = fn(x, y);
    std::vector<uint8_t> out;
    EXPECT_TRUE(plat::EncodePng(pm, out));
    return std::string(out.begin(), out.end());
}

uint32_t Opaque(int r, int g, int b) { return plat::Argb(255, r, g, b); }

// A fresh manager and working folder per test; fatal errors are recorded.
class ResourceTest : public ::testing::Test {
protected:
    InTempDir t;
    testsupport::ScopedRecorder rec;
    std::vector<std::string> fatal;
    void SetUp() override {
        ResManager = std::make_shared<TResManager>();
        FatalResourceHook = [this](const std::string& p) { fatal.push_back(p); };
        EffectLoader = nullptr;
        GameClock.Set(0);
    }
    void TearDown() override {
        ResManager = std::make_shared<TResManager>();
        FatalResourceHook = nullptr;
        EffectLoader = nullptr;
        GameClock.Set(0);
    }
    void List(const std::string& body) {
        t.Write("res.xml", "<?xml version=\"1.0\"?>\n<res>\n" + body + "\n</res>\n");
        LoadResourceList("res.xml");
    }
    TRes* Find(const std::string& id) {
        for (auto& r : ResManager->Resources)
            if (r->name == id) return r.get();
        return nullptr;
    }
};

TEST_F(ResourceTest, RegistrationWithDefaultsAndPrefixes) {
    List(R"(
<resources id="Menu">
  <setdefaults path="media/menu/" idprefix="IMAGE_MENU_"/>
  <image id="BACK" path="back.png" midhandle="1" optional="1"/>
  <setdefaults path="#NONE#" idprefix="SND_"/>
  <Sound id="Open" path="open.ogg" loop="1"/>
  <setdefaults idprefix="#NONE#"/>
  <animimage id="STONE" path="stone.png" width="32" height="16" frames="4"/>
  <imagefont id="F" path="Font.TTF"/>
  <effect id="E" path="e.xml"/>
  <something id="X" path="x"/>
</resources>
<resources id="Gryph"><image id="IMAGE_A" path="a.png" mask="m.png" handlex="3" handley="4"/></resources>
<other id="Nope"><image id="IMAGE_N" path="n.png"/></other>)");
    ASSERT_EQ(ResManager->Resources.size(), 6u);
    auto* back = dynamic_cast<TResImage*>(Find("image_menu_back"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->FileName, "media/menu/back.png");
    EXPECT_EQ(back->Scope, "menu");
    EXPECT_EQ(back->MidHandle, 1);
    EXPECT_EQ(back->Optional, 1);
    EXPECT_EQ(back->mask, "media/menu/0");  // the default mask names no file
    auto* snd = dynamic_cast<TResSound*>(Find("snd_open"));
    ASSERT_TRUE(snd);
    EXPECT_EQ(snd->FileName, "media/menu/open.ogg");  // "#NONE#" keeps the prefix
    EXPECT_EQ(snd->Loop, 1);
    auto* stone = dynamic_cast<TResAnimImage*>(Find("snd_stone"));
    ASSERT_TRUE(stone);
    EXPECT_EQ(stone->FrameWidth, 32);
    EXPECT_EQ(stone->FrameHeight, 16);
    EXPECT_EQ(stone->FramesNum, 4);
    EXPECT_EQ(stone->AnimSpeed, -1);
    auto* font = dynamic_cast<TResImageFont*>(Find("snd_f"));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->Size, 12);
    EXPECT_EQ(font->FileName, "media/menu/font.ttf");
    EXPECT_TRUE(dynamic_cast<TResEffect*>(Find("snd_e")));
    auto* a = dynamic_cast<TResImage*>(Find("image_a"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Scope, "gryph");
    EXPECT_EQ(a->mask, "m.png");  // the new scope starts without prefixes
    EXPECT_EQ(a->HandleX, 3);
    EXPECT_EQ(a->HandleY, 4);
    EXPECT_FALSE(Find("image_n"));
}

TEST_F(ResourceTest, MissingOrEmptyListRegistersNothing) {
    EXPECT_EQ(LoadResourceList("none.xml"), 0);
    t.Write("empty.xml", "");
    LoadResourceList("empty.xml");
    EXPECT_TRUE(ResManager->Resources.empty());
    // A list cut short inside an entry: what names no file is no resource
    // (it would be the folder itself, and "not found" ends the game).
    t.Write("cut.xml", R"(<res><resources id="Menu"><setdefaults path="media/gfx/help/" idprefix="IMAGE_HELP_"/>
<image id="01" path="page_1.png"/><image id="02" pa)");
    LoadResourceList("cut.xml");
    EXPECT_EQ(ResManager->Resources.size(), 1u);
}

TEST_F(ResourceTest, LookUpsByIdAndScope) {
    t.Write("media/data.pak", HandPak({
                                  {"media/menu/back.png", PngBytes(4, 2, [](int, int) { return Opaque(10, 20, 30); })},
                                  {"skin1/back.png", PngBytes(1, 1, [](int, int) { return Opaque(1, 1, 1); })},
                                  {"skin2/back.png", PngBytes(2, 2, [](int, int) { return Opaque(2, 2, 2); })},
                              }));
    List(R"(
<resources id="Menu"><setdefaults path="media/menu/" idprefix="IMAGE_MENU_"/><image id="BACK" path="back.png"/></resources>
<resources id="skin1"><image id="IMAGE_BACK_MAIN" path="skin1/back.png"/></resources>
<resources id="skin2"><image id="IMAGE_BACK_MAIN" path="skin2/back.png"/></resources>)");
    testing::internal::CaptureStdout();
    EXPECT_EQ(ResManager->GetImage("IMAGE_MENU_BACK"), nullptr);  // registered, not loaded
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Not found image_menu_back\n");

    ResManager->LoadScope("MENU");
    plat::ImageRef img = ResManager->GetImage("IMAGE_MENU_BACK");
    ASSERT_TRUE(img);
    EXPECT_EQ(img->Width(), 4);
    EXPECT_EQ(img->name, "image_menu_back");
    EXPECT_EQ(ResManager->GetImageFont("IMAGE_MENU_BACK"), nullptr);  // not a font
    EXPECT_TRUE(fatal.empty());

    // The same id in two scopes: whichever is loaded answers.
    ResManager->LoadScope("skin2");
    ASSERT_TRUE(ResManager->GetImage("image_back_main"));
    EXPECT_EQ(ResManager->GetImage("image_back_main")->Width(), 2);
    ResManager->UnLoadScope("skin2");
    ResManager->LoadScope("skin1");
    EXPECT_EQ(ResManager->GetImage("image_back_main")->Width(), 1);

    // Unloading drops the manager's reference; holders keep theirs.
    ResManager->UnLoadScope("menu");
    EXPECT_EQ(ResManager->GetImage("IMAGE_MENU_BACK"), nullptr);
    EXPECT_EQ(img->Width(), 4);

    testing::internal::CaptureStdout();
    EXPECT_EQ(ResManager->GetRes(""), nullptr);
    EXPECT_EQ(ResManager->GetData("").index(), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Not found \n");  // GetRes says it, GetData does not
}

TEST_F(ResourceTest, AnIdAlreadyLoadedIsNotRegisteredAgain) {
    t.Write("a.png", PngBytes(1, 1, [](int, int) { return Opaque(0, 0, 0); }));
    ResManager->ResLoadImage("a.png", "IMAGE_A", "one", 0, 0, 0, "0");
    ResManager->LoadScope("one");
    testing::internal::CaptureStdout();
    ResManager->ResLoadImage("b.png", "image_a", "two", 0, 0, 0, "0");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "File already loaded b.png\n");
    EXPECT_EQ(ResManager->Resources.size(), 1u);
}

// Pictures load the same whether a worker decoded them ahead or not, and what
// is missing is reported the same way, by the loading thread.
class PictureLoading : public ResourceTest, public testing::WithParamInterface<bool> {
protected:
    void Load(const std::string& scope) {
        if (GetParam()) ResManager->PrefetchPictures(scope);
        ResManager->LoadScope(scope);
    }
};
INSTANTIATE_TEST_SUITE_P(Ways, PictureLoading, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "prefetched" : "direct"; });

TEST_P(PictureLoading, MaskCompanionAndExplicitMask) {
    auto colour = [](int x, int y) { return Opaque(200, 100, 50); };
    t.Write("media/data.pak", HandPak({
                                  {"g/b.png", PngBytes(3, 1, colour)},
                                  // the companion's blue channel becomes the alpha
                                  {"g/b_.png", PngBytes(3, 1, [](int x, int) { return Opaque(7, 7, x * 100); })},
                                  {"g/c.png", PngBytes(3, 2, colour)},
                                  // explicit mask, smaller than the picture: beyond it the picture stays opaque
                                  {"g/cmask.png", PngBytes(2, 1, [](int x, int) { return Opaque(0, 0, 60 + x); })},
                                  // a picture with its own alpha: (alpha xor 255) xor mask blue
                                  {"g/d.png", PngBytes(1, 1, [](int, int) { return plat::Argb(0x0F, 1, 2, 3); })},
                                  {"g/d_.png", PngBytes(1, 1, [](int, int) { return Opaque(0, 0, 0xFF); })},
                              }));
    List(R"(<resources id="s"><setdefaults path="g/"/>
      <image id="B" path="b.png"/><image id="C" path="c.png" mask="cmask.png"/><image id="D" path="d.png"/>
    </resources>)");
    Load("s");
    ASSERT_TRUE(fatal.empty());
    auto pix = [](const char* id, int x, int y) { return ResManager->GetImage(id)->Source()->At(x, y); };
    EXPECT_EQ(pix("B", 0, 0), plat::Argb(0, 200, 100, 50));
    EXPECT_EQ(pix("B", 2, 0), plat::Argb(200, 200, 100, 50));
    EXPECT_EQ(plat::PixA(pix("C", 0, 0)), 60);
    EXPECT_EQ(plat::PixA(pix("C", 1, 0)), 61);
    EXPECT_EQ(plat::PixA(pix("C", 2, 0)), 255);
    EXPECT_EQ(plat::PixA(pix("C", 0, 1)), 255);
    EXPECT_EQ(plat::PixA(pix("D", 0, 0)), 0x0F);
}

// Released pictures of a screen nobody looks at come back the same when next
// read (the mask applied again); other scopes and pictures that could not be
// read again keep their pixels.
TEST_P(PictureLoading, ReleasedPicturesAreReadAgainTheSame) {
    t.Write("media/data.pak", HandPak({
                                  {"g/b.png", PngBytes(3, 2, [](int x, int y) { return Opaque(10 * x, 20 * y, 30); })},
                                  {"g/b_.png", PngBytes(3, 2, [](int x, int) { return Opaque(0, 0, 80 * x); })},
                                  {"g/k.png", PngBytes(2, 2, [](int x, int) { return Opaque(x, 1, 2); })},
                              }));
    List(R"(<resources id="s"><setdefaults path="g/"/><image id="B" path="b.png"/></resources>
      <resources id="t"><setdefaults path="g/"/><image id="K" path="k.png"/></resources>)");
    Load("s");
    Load("t");
    const plat::PixmapRef b = ResManager->GetImage("B")->Source();
    const plat::PixmapRef k = ResManager->GetImage("K")->Source();
    const std::vector<uint32_t> before = b->pixels;
    auto made = std::make_shared<TResImage>();  // pixels made in memory: nothing to read them from
    ResManager->ResAddData("mem/m.png", "M", made, "s");
    made->data = plat::Image::FromPixmap(std::make_shared<plat::Pixmap>(2, 2, 0xff00ff00u));

    ResManager->ReleasePictures("S", true);
    EXPECT_TRUE(b->pixels.empty());
    EXPECT_EQ(k->pixels.size(), 4u) << "another scope";
    EXPECT_EQ(ResManager->GetImage("M")->Source()->pixels.size(), 4u) << "cannot be read again";
    ASSERT_TRUE(b->EnsurePixels());
    EXPECT_EQ(b->pixels, before);

    // Decoded ahead of the screen that draws them; a picture whose texture
    // holds it is left alone (its pixels would only be a second copy).
    ResManager->ReleasePictures("S", false);
    k->ReleasePixels();
    k->texId = 7;
    ResManager->DecodePictures("s");
    ResManager->DecodePictures("t");
    EXPECT_EQ(b->pixels, before);
    EXPECT_TRUE(k->pixels.empty());
    k->texId = 0;
}

TEST_P(PictureLoading, MissingPictures) {
    t.Write("has.png", PngBytes(1, 1, [](int, int) { return Opaque(0, 0, 0); }));
    t.Write("lone_.png", PngBytes(1, 1, [](int, int) { return Opaque(0, 0, 0); }));
    List(R"(<resources id="s">
      <image id="OPT" path="gone.png" optional="1"/>
      <image id="MUST" path="missing.png"/>
      <image id="M" path="has.png" mask="nomask.png"/>
      <image id="L" path="lone.png" optional="1"/>
      <animimage id="ANIM" path="anim.png" width="2" height="2" frames="2"/>
      <imagefont id="FONT" path="nofont"/>
      <imagefont id="TTF" path="no.ttf"/>
      <sound id="SND" path="no.ogg"/>
      <effect id="FX" path="no.xml"/>
    </resources>)");
    plat::InitAudio(plat::AudioBackend::Silent);
    testing::internal::CaptureStdout();
    Load("s");
    std::string out = testing::internal::GetCapturedStdout();
    // An optional picture may be missing, unless its mask companion exists.
    std::vector<std::string> want = {"missing.png", "nomask.png", "lone.png", "anim.png", "nofont", "no.ttf", "no.ogg"};
    EXPECT_EQ(fatal, want);
    for (auto& r : ResManager->Resources) EXPECT_FALSE(r->Loaded()) << r->name;
    testing::internal::CaptureStdout();
    EXPECT_EQ(ResManager->GetImage("OPT"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Not found opt\n");
}

// A picture with words has one file per language ("b.de.png" beside "b.png"):
// it loads in the language in use, and a change of language swaps it in the
// image object the widgets already hold.
TEST_F(ResourceTest, PicturesWithWordsFollowTheLanguage) {
    auto flat = [](int r, int g, int b) { return PngBytes(2, 2, [=](int, int) { return Opaque(r, g, b); }); };
    t.Write("media/data.pak",
            HandPak({{"g/b.png", flat(200, 0, 0)}, {"g/b.de.png", flat(0, 0, 200)}, {"g/c.png", flat(0, 200, 0)}}));
    const std::string mark = "\xFF\xFE";
    t.Write("media/StringE.dat", mark);
    t.Write("media/String_de.dat", mark);
    List(
        R"(<resources id="s"><setdefaults path="g/"/><image id="B" path="b.png"/><image id="C" path="c.png"/></resources>)");
    lang::Load("en");
    ResManager->LoadScope("s");
    ASSERT_TRUE(fatal.empty());
    const plat::ImageRef held = ResManager->GetImage("B");
    auto colour = [](const plat::ImageRef& img) { return img->Source()->At(1, 1); };
    EXPECT_EQ(colour(held), Opaque(200, 0, 0));

    lang::Load("de");
    EXPECT_EQ(ResManager->ReloadLanguagePictures(), 1);  // only the picture with a German file
    EXPECT_EQ(ResManager->GetImage("B"), held);
    EXPECT_EQ(colour(held), Opaque(0, 0, 200));
    EXPECT_EQ(colour(ResManager->GetImage("C")), Opaque(0, 200, 0));
    EXPECT_EQ(ResManager->ReloadLanguagePictures(), 0);  // nothing left to swap

    // Loaded while German is in use, the German file comes straight away.
    ResManager->UnLoadScope("s");
    ResManager->LoadScope("s");
    EXPECT_EQ(colour(ResManager->GetImage("B")), Opaque(0, 0, 200));

    lang::Load("en");
    EXPECT_EQ(ResManager->ReloadLanguagePictures(), 1);
    EXPECT_EQ(colour(ResManager->GetImage("B")), Opaque(200, 0, 0));
    EXPECT_TRUE(fatal.empty());
}

TEST_F(ResourceTest, ProgressAcrossTwoScopes) {
    EffectLoader = [](plat::StreamRef) { return std::make_shared<TEffectBase>(); };
    List(R"(<resources id="A"><effect id="1" path="x"/><effect id="2" path="x"/><effect id="3" path="x"/></resources>
            <resources id="B"><effect id="4" path="x"/></resources>)");
    std::vector<float> seen;
    ResManager->DrawLoading = [&](float p) { seen.push_back(p); };
    ResManager->ResetLoadingPanel();
    ResManager->LoadingPanelAddScope("a");
    ResManager->LoadingPanelAddScope("B");
    EXPECT_EQ(ResManager->LoadingMax, 4);
    ResManager->LoadScope("A");
    EXPECT_EQ(seen, (std::vector<float>{25, 50, 75}));
    ResManager->LoadScope("B");
    EXPECT_EQ(seen.back(), 100);

    // No panel prepared: no division by zero, the bar stays where it is.
    seen.clear();
    ResManager->ResetLoadingPanel();
    ResManager->UnLoadScope("a");
    ResManager->LoadScope("a");
    EXPECT_EQ(seen, (std::vector<float>{0, 0, 0}));
    EXPECT_TRUE(ResManager->GetEffect("3"));
}

TEST_F(ResourceTest, EffectsGoThroughTheInstalledLoader) {
    struct Fx : TEffectBase {
        std::string text;
    };
    t.Write("media/data.pak", HandPak({{"fx/a.xml", "<effect/>"}}));
    std::vector<bool> gotStream;
    EffectLoader = [&](plat::StreamRef s) -> TEffectBaseRef {
        gotStream.push_back(s != nullptr);
        if (!s) return nullptr;
        auto fx = std::make_shared<Fx>();
        auto b = s->ReadAll();
        fx->text.assign(b.begin(), b.end());
        return fx;
    };
    List(
        R"(<resources id="s"><effect id="EFFECT_A" path="fx/a.xml"/><effect id="EFFECT_B" path="fx/b.xml"/></resources>)");
    ResManager->LoadScope("s");
    EXPECT_EQ(gotStream, (std::vector<bool>{true, false}));  // a missing file hands the loader nothing
    auto fx = std::static_pointer_cast<Fx>(ResManager->GetEffect("effect_a"));
    ASSERT_TRUE(fx);
    EXPECT_EQ(fx->text, "<effect/>");
    testing::internal::CaptureStdout();
    EXPECT_EQ(ResManager->GetEffect("EFFECT_B"), nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(fatal.empty());
}

TEST_F(ResourceTest, SoundsLoadOnce) {
    // A tiny 8-bit mono WAV.
    std::string wav = "RIFF";
    datatest::Put32(wav, 36 + 100);
    wav += "WAVEfmt ";
    datatest::Put32(wav, 16);
    wav += std::string("\x01\x00\x01\x00", 4);
    datatest::Put32(wav, 8000);
    datatest::Put32(wav, 8000);
    wav += std::string("\x01\x00\x08\x00", 4);
    wav += "data";
    datatest::Put32(wav, 100);
    wav += std::string(100, '\x80');
    t.Write("snd/click.wav", wav);
    plat::InitAudio(plat::AudioBackend::Silent);
    List(R"(<resources id="s"><sound id="SOUND_CLICK" path="snd/click.wav" loop="1"/></resources>)");
    ResManager->LoadScope("s");
    plat::SoundRef s1 = ResManager->GetSound("SOUND_CLICK");
    ASSERT_TRUE(s1);
    EXPECT_TRUE(s1->Looping());
    ResManager->LoadScope("s");
    EXPECT_EQ(ResManager->GetSound("SOUND_CLICK"), s1);  // kept, not read again
    EXPECT_TRUE(fatal.empty());
}

TEST_F(ResourceTest, ImageFontsByExtension) {
    const std::string ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(ttf)) GTEST_SKIP() << "no DejaVu font";
    std::filesystem::copy_file(ttf, "sans.ttf");
    // A bitmap font: one glyph, written by hand.
    datatest::WritePng("bm.png", 8, 8, [](int, int) { return Opaque(255, 255, 255); });
    std::string fnt;
    for (int v : {0, 0, 1, 0, 65, 0, 0, 8, 8}) datatest::Put32(fnt, v);
    t.Write("bm.fnt", fnt);
    List(
        R"(<resources id="s"><imagefont id="FONT_T" path="SANS.TTF" size="20"/><imagefont id="FONT_B" path="bm"/></resources>)");
    ResManager->LoadScope("s");
    EXPECT_TRUE(fatal.empty());
    plat::ImageFontRef tt = ResManager->GetImageFont("FONT_T");  // ".TTF" in any case: TrueType
    ASSERT_TRUE(tt);
    EXPECT_FALSE(std::dynamic_pointer_cast<TPNGFont>(tt));
    auto bm = std::dynamic_pointer_cast<TPNGFont>(ResManager->GetImageFont("FONT_B"));
    ASSERT_TRUE(bm);
    EXPECT_EQ(bm->FHeight, 8);
}

// A picture made larger too (name@3x.png) is drawn from that copy on a
// scaled-up screen, for 2x too (the back end brings it down); a 2x copy where
// one was made; a copy of the wrong size is not used, and a picture without
// one has nothing to offer.
TEST_F(ResourceTest, LargerCopiesOfAPicture) {
    auto red = [](int, int) { return Opaque(200, 0, 0); };
    t.Write("media/data.pak", HandPak({
                                  {"g/a.png", PngBytes(2, 1, red)},
                                  {"g/a@3x.png", PngBytes(6, 3, red)},
                                  {"g/odd.png", PngBytes(2, 1, red)},
                                  {"g/odd@3x.png", PngBytes(7, 3, red)},
                                  {"g/plain.png", PngBytes(2, 1, red)},
                                  {"g/strip.png", PngBytes(4, 2, red)},
                                  {"g/strip@2x.png", PngBytes(8, 4, red)},
                              }));
    List(R"(<resources id="s"><setdefaults path="g/"/><image id="A" path="a.png"/>
      <image id="ODD" path="odd.png"/><image id="PLAIN" path="plain.png"/>
      <animimage id="STRIP" path="strip.png" width="2" height="2" frames="2"/></resources>)");
    ResManager->LoadScope("s");
    ASSERT_TRUE(fatal.empty());
    const struct {
        const char* id;
        int want, got;
        size_t pixels;
    } cases[] = {
        {"A", 3, 3, 18},     // the 3x copy
        {"A", 2, 3, 18},     // for 2x too
        {"ODD", 3, 1, 0},    // 7x3 is not three times 2x1
        {"ODD", 2, 1, 0},
        {"STRIP", 2, 2, 32}, // a 2x copy where one was made
        {"STRIP", 3, 2, 32}, // and for 3x the best there is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " at " + std::to_string(c.want));
        const plat::PixmapRef pm = ResManager->GetImage(c.id)->Source();
        ASSERT_TRUE(pm->readDense);
        std::vector<uint32_t> out;
        EXPECT_EQ(pm->readDense(c.want, out), c.got);
        EXPECT_EQ(out.size(), c.pixels);
        for (uint32_t p : out) EXPECT_EQ(p, Opaque(200, 0, 0));
    }
    EXPECT_FALSE(ResManager->GetImage("PLAIN")->Source()->readDense);
    EXPECT_EQ(DensePicture("g/a.ru.png", 3), "g/a.ru@3x.png");
    // Brought down to 2.4 as it is read: 2x1 becomes 4.8x2.4, on 5x3 pixels
    // whose last column and row the picture covers in part.
    std::vector<uint32_t> out;
    ASSERT_TRUE(ResManager->GetImage("A")->Source()->readScaled(2.4f, out));
    ASSERT_EQ(out.size(), 15u);
    EXPECT_EQ(out[0], Opaque(200, 0, 0));
    for (uint32_t p : out) EXPECT_EQ(p & 0xFFFFFFu, Opaque(200, 0, 0) & 0xFFFFFFu);
    EXPECT_LT(out[4] >> 24, 255u);
    EXPECT_LT(out[10] >> 24, 255u);
    EXPECT_FALSE(ResManager->GetImage("ODD")->Source()->readScaled(2.4f, out));   // its 3x copy is the wrong size
    EXPECT_FALSE(ResManager->GetImage("STRIP")->Source()->readScaled(2.4f, out));  // only 2x: readDense serves it
    // Rows of the copy only: the second row of the strip's 2x copy.
    ASSERT_EQ(ResManager->GetImage("STRIP")->Source()->readDenseRows(2, 1, 2, out), 2);
    EXPECT_EQ(out.size(), 16u);
}

TEST_F(ResourceTest, AnimationStripsAndHandles) {
    // Four 2x2 frames in a 4x4 strip; frame i has red = 10 * i.
    t.Write("media/data.pak",
            HandPak({
                {"stone.png", PngBytes(4, 4, [](int x, int y) { return Opaque(10 * ((y / 2) * 2 + x / 2), 0, 0); })},
                {"pic.png", PngBytes(6, 4, [](int, int) { return Opaque(1, 1, 1); })},
            }));
    List(R"(<resources id="s">
      <animimage id="STONE" path="stone.png" width="2" height="2" frames="4" animspeed="100" midhandle="1"/>
      <animimage id="BIG" path="stone.png" width="9" height="9" frames="3"/>
      <image id="PIC" path="pic.png" handlex="5" handley="6"/>
      <image id="MID" path="pic.png" midhandle="1"/>
    </resources>)");
    ResManager->LoadScope("s");
    ASSERT_TRUE(fatal.empty());
    plat::ImageRef stone = ResManager->GetImage("STONE");
    ASSERT_TRUE(stone);
    EXPECT_EQ(stone->Frames(), 4);
    EXPECT_EQ(stone->Width(), 2);
    EXPECT_FLOAT_EQ(stone->handleX, 1);
    EXPECT_EQ(stone->FrameRect(3).x, 2);
    EXPECT_EQ(stone->FrameRect(3).y, 2);
    // Frames larger than the strip: the whole strip as one frame.
    EXPECT_EQ(ResManager->GetImage("BIG")->Frames(), 1);
    EXPECT_FLOAT_EQ(ResManager->GetImage("PIC")->handleX, 5);
    EXPECT_FLOAT_EQ(ResManager->GetImage("PIC")->handleY, 6);
    EXPECT_FLOAT_EQ(ResManager->GetImage("MID")->handleX, 3);
    EXPECT_FLOAT_EQ(ResManager->GetImage("MID")->handleY, 2);
}

TEST_F(ResourceTest, AnimationTimingAndOneShot) {
    t.Write("media/data.pak", HandPak({{"stone.png", PngBytes(8, 2, [](int, int) { return Opaque(1, 1, 1); })}}));
    List(
        R"(<resources id="s"><animimage id="IMAGE_LOADING_STONE" path="stone.png" width="2" height="2" frames="4" animspeed="100"/>
            <image id="STILL" path="stone.png"/></resources>)");
    ResManager->LoadScope("s");

    for (bool oneShot : {false, true}) {
        SCOPED_TRACE(oneShot);
        GameClock.Set(1000);
        TAnimImageRef a = TAnimImage::Load2("IMAGE_LOADING_stone", -1);
        ASSERT_TRUE(a->Image);
        EXPECT_EQ(a->Frames, 4);
        EXPECT_EQ(a->AnimSpeed, 100);
        a->OneShoot = oneShot;
        // Draw every 10 ms for 600 ms and note when each frame change happened.
        std::vector<std::pair<int, int>> changes;  // (time, frame)
        rec->Clear();
        for (int ms = 1000; ms <= 1600; ms += 10) {
            GameClock.Set(float(ms));
            int before = a->Frame;
            a->Draw(5, 6);
            if (a->Frame != before) changes.push_back({ms, a->Frame});
        }
        ASSERT_EQ(rec->calls.size(), 61u);
        EXPECT_EQ(rec->calls.back().frame, a->Frame);
        EXPECT_FLOAT_EQ(rec->calls.back().x, 5);
        // A frame stays a little over 100 ms: it changes on the first draw past UpdTime + 100.
        std::vector<std::pair<int, int>> want =
            oneShot ? std::vector<std::pair<int, int>>{{1110, 1}, {1220, 2}, {1330, 3}}
                    : std::vector<std::pair<int, int>>{{1110, 1}, {1220, 2}, {1330, 3}, {1440, 0}, {1550, 1}};
        EXPECT_EQ(changes, want);
        EXPECT_EQ(a->Paused, oneShot ? 1 : 0);
        EXPECT_EQ(a->CheckComplete(), oneShot ? 1 : 0);
    }

    // However long the gap, one frame per draw.
    TAnimImageRef a = TAnimImage::Load2("IMAGE_LOADING_STONE", 50);
    EXPECT_EQ(a->AnimSpeed, 50);
    GameClock.Advance(100000);
    a->Draw(0, 0);
    EXPECT_EQ(a->Frame, 1);

    // A still picture animates as one frame; an unknown id draws nothing.
    EXPECT_EQ(TAnimImage::Load2("STILL", -1)->Frames, 1);
    testing::internal::CaptureStdout();
    TAnimImageRef none = TAnimImage::Load2("NOPE", -1);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(none);
    rec->Clear();
    GameClock.Advance(1000);
    none->Draw(0, 0);
    EXPECT_TRUE(rec->calls.empty());
}

TEST(MaskCompanionName, Cases) {
    struct Case {
        const char* path;
        const char* companion;
    } cases[] = {{"a.png", "a_.png"},     {"media/gfx/b.PNG", "media/gfx/b_.PNG"},
                 {"x.y/z", ""},           {"noext", ""},
                 {"a.b.png", "a.b_.png"}, {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(MaskCompanion(c.path), c.companion) << c.path;
}

// Without a hook, a missing resource ends the program the way every fatal
// fault does: the message, then a non-zero exit code (never 0, which would
// look like a player who chose to quit).
TEST(ResourcesDeathTest, AMissingResourceEndsWithTheFatalExitCode) {
    FatalResourceHook = nullptr;
    setenv("RI_MESSAGE_BOX", "stderr", 1);
    EXPECT_EXIT(FatalResourceError("media/gfx/x.png"), testing::ExitedWithCode(kFatalExitCode),
                "media/gfx/x.png not found");
}

}  // namespace
