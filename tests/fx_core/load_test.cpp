// Reading effect files: the format's names, defaults and bounds, picture
// resolution, missing files, the game's own effect files and the bindings.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "data/xml.h"
#include "fx/bindings.h"
#include "fx_fixture.h"
#include "platform/text.h"

using fxtest::AddEffect;
using fxtest::AddImage;
using fxtest::EffectFromXml;
using fxtest::FxTest;

// Element and attribute names are matched regardless of letter case. When an element repeats, the
// first one counts, so GenSpeed is 20, not 99. Whole-number fields truncate, giving 250 and 1999.
TEST_F(FxTest, FormatIgnoresLetterCaseAndTakesTheFirstOfTwoElements) {
    auto fx = EffectFromXml(R"(<Whatever>
        <GENSPEED VALUE="20"/><GenSpeed value="99"/>
        <lifetime MIN="250.9" Max="-3.7"/>
        <timeout value="1999.99"/>
        <Image Blend="4" value="nothing"/>
        <scale start="2" END="0.5"/>
        <Shadow enabled="1" min="2" max="3.9"/>
        <Red start="10" End="20"/><GREEN start="30" end="40"/><blue START="50" END="60"/>
        <Alpha start="0.75" end="0.25"/>
        <Trajectory id="1"/><Glowing enabled="1"/><AnimDir rand="1"/>
        <Child name="EFFECT_X"/><Salute enabled="1"/>
      </Whatever>)");
    EXPECT_FLOAT_EQ(fx->GenSpeed, 20);
    EXPECT_EQ(fx->Lifetime[0], 250);
    EXPECT_EQ(fx->Lifetime[1], 0);  // negative lifetimes count as none
    EXPECT_EQ(fx->TimeOut, 1999);
    EXPECT_EQ(fx->Blend, 4);
    EXPECT_FLOAT_EQ(fx->Scale[0], 2);
    EXPECT_FLOAT_EQ(fx->Scale[1], 0.5f);
    EXPECT_FLOAT_EQ(fx->Scale[2], 2);     // start2 defaults to start
    EXPECT_FLOAT_EQ(fx->Scale[3], 0.5f);  // end2 to end
    EXPECT_FLOAT_EQ(fx->ScaleX[0], 1);    // absent ranges of size default to 1
    EXPECT_FLOAT_EQ(fx->ScaleY[1], 1);
    EXPECT_FLOAT_EQ(fx->Speed[1], 0);
    EXPECT_EQ(fx->ShadowEnabled, 1);
    // A shadow max of 3.9 is stored as 3.
    EXPECT_FLOAT_EQ(fx->Shadow[1], 3);  // whole numbers
    EXPECT_EQ(fx->Color->r0, 10);
    EXPECT_EQ(fx->Color->r1, 20);
    EXPECT_EQ(fx->Color->g0, 30);
    EXPECT_EQ(fx->Color->g1, 40);
    EXPECT_EQ(fx->Color->b0, 50);
    EXPECT_EQ(fx->Color->b1, 60);
    EXPECT_FLOAT_EQ(fx->Color->a0, 0.75f);
    EXPECT_FLOAT_EQ(fx->Color->a1, 0.25f);
    EXPECT_EQ(fx->Color->UseAlpha, 1);
    EXPECT_FLOAT_EQ(fx->alpha[0], 0.75f);
    EXPECT_EQ(fx->Trajectory, 1);
    EXPECT_EQ(fx->Glowing, 1);
    EXPECT_EQ(fx->AnimDir, 1);
    EXPECT_EQ(fx->ChildName, "EFFECT_X");
    EXPECT_EQ(fx->Salute, 1);
    // Without an emitter attribute, SaluteEmitter reads as "0".
    EXPECT_EQ(fx->SaluteEmitter, "0");
    EXPECT_TRUE(fx->Heritage.empty());
    // "nothing" is not a registered picture, so the effect has neither a still picture nor a
    // strip.
    EXPECT_FALSE(fx->Image);
    EXPECT_FALSE(fx->AnimStrip);
}

// Settings nested below a direct child of the root are ignored, so GenSpeed keeps its default of
// 0.
TEST_F(FxTest, OnlyDirectChildrenOfTheRootAreSettings) {
    auto fx = EffectFromXml(R"(<e><group><GenSpeed value="50"/></group></e>)");
    EXPECT_FLOAT_EQ(fx->GenSpeed, 0);
}

// Picture ids are looked up regardless of case. An id registered as an animation resource fills
// AnimImageId and AnimStrip and leaves Image empty.
TEST_F(FxTest, ImageIdResolvesToAStillPictureOrAnAnimationStrip) {
    auto still = AddImage("IMAGE_STILL");
    auto strip = AddImage("IMAGE_STRIP", 5);
    auto a = EffectFromXml(R"(<e><Image value="image_still"/></e>)");
    EXPECT_EQ(a->Image, still);
    EXPECT_TRUE(a->AnimImageId.empty());
    auto b = EffectFromXml(R"(<e><Image value="IMAGE_STRIP"/></e>)");
    EXPECT_FALSE(b->Image);
    EXPECT_EQ(b->AnimImageId, "IMAGE_STRIP");
    EXPECT_EQ(b->AnimStrip, strip);
}

// The parent names a picture that was never registered, while its child effect has one. The
// parent's particles therefore draw nothing themselves, but the child emitters they carry still
// draw IMAGE_DOT.
TEST_F(FxTest, ParticlesOfAnEffectWithoutPictureDrawNothingButStillCarryChildren) {
    AddImage("IMAGE_DOT");
    AddEffect("EFFECT_KID", EffectFromXml(R"(<e><GenSpeed value="100"/><LifeTime min="500" max="500"/>
        <Image value="IMAGE_DOT"/><Alpha start="1" end="1"/></e>)"));
    auto fx = EffectFromXml(R"(<e><GenSpeed value="20"/><LifeTime min="500" max="500"/><Image value="IMAGE_GONE"/>
        <Child name="EFFECT_KID"/><Alpha start="1" end="1"/></e>)");
    auto e = TEmitter::Create(0, 0, fx, 0);
    // 20 frames of 17 ms make 340 ms, several 50 ms intervals at 20 particles a second.
    Run(*e, 20, 17);
    ASSERT_FALSE(e->Particles.empty());
    // Clears the recorder so that only the calls from this Draw are checked.
    rec->Clear();
    e->Draw();
    ASSERT_FALSE(rec->calls.empty());
    for (auto& c : rec->calls) EXPECT_EQ(c.image, "IMAGE_DOT");
}

TEST_F(FxTest, MissingOrUnreadableFileGivesAnEmptyEffect) {
    struct Case {
        const char* name;
        TEffectRef fx;
    };
    // A null stream, binary garbage and empty text each still yield an effect with a Color and an
    // Interval of 0. An emitter for it spawns nothing, dies, and draws nothing.
    for (Case c : {Case{"missing", TEffect::Load(nullptr)}, Case{"garbage", EffectFromXml("\x01\x02 no xml here")},
                   Case{"empty", EffectFromXml("")}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.fx);
        ASSERT_TRUE(c.fx->Color);
        EXPECT_EQ(c.fx->Interval(), 0);
        auto e = TEmitter::Create(0, 0, c.fx, 0);
        Run(*e, 5, 17);
        EXPECT_TRUE(e->Particles.empty());
        EXPECT_EQ(e->Death, 1);
        e->Draw();
        EXPECT_TRUE(rec->calls.empty());
    }
}

TEST_F(FxTest, ResourceManagerLoadsEffectsThroughTheInstalledLoader) {
    testsupport::TempDir dir;
    dir.Write("spark.xml", R"(<e><GenSpeed value="40"/></e>)");
    // Installs the global EffectLoader used by LoadScope. It is cleared at the end so later tests
    // see none installed.
    InstallEffectLoader();
    auto good = ResManager->ResLoadEffect("unused", "EFFECT_SPARK", "fxtest");
    // The registered file name is replaced by the temporary file's path before the scope loads.
    good->FileName = dir.File("spark.xml");
    ResManager->ResLoadEffect(dir.File("absent.xml"), "EFFECT_ABSENT", "fxtest");
    ResManager->LoadScope("fxtest");
    auto spark = GetEffectById("EFFECT_SPARK");
    ASSERT_TRUE(spark);
    EXPECT_FLOAT_EQ(spark->GenSpeed, 40);
    // The lower-case id finds EFFECT_ABSENT, since lookups ignore case.
    auto absent = GetEffectById("effect_absent");
    ASSERT_TRUE(absent);  // a missing file loads as an empty effect
    EXPECT_EQ(absent->Interval(), 0);
    EffectLoader = nullptr;
}

// Each value is out of range. The 500 Heritage entries are cut to at most 16, a lifetime of 1e12
// is capped at one hour (3600·1000 ms), nan becomes 0, the shadow is clamped to ±1000 and infinite
// positions become finite.
TEST_F(FxTest, CountsReadFromAFileAreBounded) {
    std::string xml = "<e><Heritage>";
    for (int i = 0; i < 500; ++i) xml += "<c name=\"colorred\"/>";
    xml +=
        "</Heritage><LifeTime min=\"1e12\" max=\"nan\"/><TimeOut value=\"-1e30\"/><Shadow min=\"-99999\" "
        "max=\"99999\"/>"
        "<PosX min=\"inf\" max=\"-inf\"/></e>";
    auto fx = EffectFromXml(xml);
    EXPECT_LE(fx->Heritage.size(), 16u);
    EXPECT_EQ(fx->Lifetime[0], 3600 * 1000);
    EXPECT_EQ(fx->Lifetime[1], 0);
    EXPECT_LT(fx->TimeOut, 0);
    EXPECT_FLOAT_EQ(fx->Shadow[0], -1000);
    EXPECT_FLOAT_EQ(fx->Shadow[1], 1000);
    EXPECT_TRUE(std::isfinite(fx->PosX[0]));
    EXPECT_TRUE(std::isfinite(fx->PosX[1]));
}

TEST_F(FxTest, TheGamesEffectFilesLoadWithUsableRates) {
    // The test is skipped when the source tree has no effect folder.
    const std::filesystem::path dir = std::filesystem::path(RI_SOURCE_DIR) / "content" / "fx" / "effects";
    if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no effect sources";
    std::set<std::string> ids;
    // Collects the lower-cased ids of every effect binding, so child names can be checked
    // case-insensitively.
    for (const auto& b : AllBindings())
        if (b.kind == BindingInfo::EFFECT) ids.insert(plat::ToLower(b.id));
    int files = 0;
    for (const auto& f : std::filesystem::directory_iterator(dir)) {
        if (f.path().extension() != ".xml") continue;
        SCOPED_TRACE(f.path().filename().string());
        ++files;
        auto fx = TEffect::Load(plat::OpenFileRead(f.path().string()));
        ASSERT_TRUE(fx);
        EXPECT_GT(fx->GenSpeed, 0);
        EXPECT_LE(fx->GenSpeed, TEffect::kMaxGenSpeed);
        EXPECT_GT(fx->Lifetime[1], 0);
        // Children are effects the game binds.
        if (!fx->ChildName.empty()) {
            EXPECT_TRUE(ids.count(plat::ToLower(fx->ChildName))) << fx->ChildName;
        }
    }
    // Exactly 16 effect files are expected in the folder.
    EXPECT_EQ(files, 16);
}

TEST_F(FxTest, BindingsFetchEveryIdOfTheirScope) {
    const auto& all = AllBindings();
    std::map<std::string, int> perScope;
    std::set<std::string> unique;
    for (const auto& b : all) {
        ++perScope[b.scope];
        unique.insert(plat::ToLower(b.id));
    }
    // Equal sizes mean no two bindings share an id, even when letter case differs.
    EXPECT_EQ(unique.size(), all.size());
    EXPECT_EQ(perScope["Init"], 14 + 14 + 16);
    EXPECT_EQ(perScope["ORV"], 4);
    EXPECT_EQ(perScope["Menu"], 100 + 6);
    EXPECT_EQ(perScope["Gryph"], 55 + 8);
    EXPECT_EQ(perScope["skin"], 6);

    // Register the Init pictures and effects; bind; the globals hold them.
    auto halo = AddImage("IMAGE_PARTICLE_01");
    auto stone = AddImage("IMAGE_LOADING_STONE", 4);
    auto note = EffectFromXml("<e/>");
    AddEffect("EFFECT_NOTE", note);
    // Binding copies each registered resource into its global. Ids that were never registered,
    // such as the menu font, are left empty.
    BindInitResources();
    EXPECT_EQ(IMAGE_PARTICLE_01, halo);
    EXPECT_EQ(IMAGE_LOADING_stone, stone);
    EXPECT_EQ(EFFECT_NOTE, note);
    // The halo under glowing particles is a smaller, fainter copy of the soft one.
    ASSERT_TRUE(GlowImage);
    // The halo is 32 pixels wide, with its handle at 16, the centre.
    EXPECT_EQ(GlowImage->Width(), 32);
    EXPECT_FLOAT_EQ(GlowImage->handleX, 16);
    EXPECT_FALSE(FONT_MENU);  // not registered: stays empty
    // A rebind after the scope is gone empties them again.
    ResManager = std::make_shared<TResManager>();
    // With a fresh manager nothing is registered, so rebinding empties the globals that were
    // filled before.
    BindInitResources();
    EXPECT_FALSE(EFFECT_NOTE);
    EXPECT_FALSE(GlowImage);

    // A skin binds its six pictures.
    auto back = AddImage("IMAGE_GRYPH_BACK");
    BindSkinResources();
    EXPECT_EQ(IMAGE_GRYPH_BACK, back);
    // Resets the global so that later tests do not see this test's picture.
    IMAGE_GRYPH_BACK = nullptr;
}

TEST_F(FxTest, BindingsMatchTheContentResourceList) {
    // Every bound id is registered in the built res.xml, with the same kind.
    const std::string data = testsupport::DataDir();
    if (data.empty()) GTEST_SKIP() << "content pack not built";
    auto doc = XmlOpen(data + "/res.xml");
    ASSERT_TRUE(doc);
    std::map<std::string, std::string> kindOf;  // lower-cased id -> element
    // Each top-level node is a scope. The prefix is declared inside the scope loop, so it starts
    // empty in every scope.
    for (const sdXMLnode* scope = doc->firstchild; scope; scope = scope->NextNode) {
        std::string prefix;
        for (const sdXMLnode* r = scope->firstchild; r; r = r->NextNode) {
            const std::string tag = plat::ToLower(r->Tag);
            if (tag == "setdefaults") {
                // The "#NONE#" default tells an absent idprefix apart from an empty one. Only a
                // SetDefaults that carries the attribute changes the prefix for the entries that
                // follow it.
                std::string p = XmlGetAttribute(r, "idprefix", "#NONE#");
                if (p != "#NONE#") prefix = p;
                continue;
            }
            std::string id = XmlGetAttribute(r, "id", "");
            // emplace keeps the first kind seen for an id that is listed more than once.
            if (!id.empty()) kindOf.emplace(plat::ToLower(prefix + id), tag);
        }
    }
    for (const auto& b : AllBindings()) {
        SCOPED_TRACE(b.id);
        auto it = kindOf.find(plat::ToLower(b.id));
        ASSERT_NE(it, kindOf.end()) << "not registered";
        switch (b.kind) {
            // A bound picture may be registered either as a still image or as an animation.
            case BindingInfo::IMAGE: EXPECT_TRUE(it->second == "image" || it->second == "animimage"); break;
            case BindingInfo::IMAGE_FONT: EXPECT_EQ(it->second, "imagefont"); break;
            case BindingInfo::SOUND: EXPECT_EQ(it->second, "sound"); break;
            case BindingInfo::EFFECT: EXPECT_EQ(it->second, "effect"); break;
        }
    }
}
