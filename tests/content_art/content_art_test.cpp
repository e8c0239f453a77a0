// The picture set as the game will load it: res.xml registrations, files,
// frame strips, skins and the positions that depend on the playfield geometry.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "layout.h"
#include "platform/pixmap.h"
#include "reslist.h"

namespace fs = std::filesystem;

namespace {

// Both folders come from build-time macros. FileOf looks in kStage before kData, so a staged copy
// of a picture wins over a loose one.
const fs::path kData = RI_DATA_DIR;
const fs::path kStage = RI_PAK_STAGE_DIR;
// These are the skin scope names. Required registers the same six ids under each of them, and the
// skin-overlay and eye-position tests loop over them, so adding a skin here extends all three
// checks.
const char* kSkins[] = {"dusk", "lagoon", "ember", "storm"};

// Appends each number from `from` to `to` inclusive, formatted by `fmt`, to the prefix. For
// example, Range("IMAGE_STORY_", 1, 9, "%03d") yields IMAGE_STORY_001 through IMAGE_STORY_009. It
// returns an empty list when `from` > `to`.
std::vector<std::string> Range(const std::string& prefix, int from, int to, const char* fmt = "%d") {
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i) {
        char buf[16];
        std::snprintf(buf, sizeof buf, fmt, i);
        out.push_back(prefix + buf);
    }
    return out;
}

// The picture ids the game fetches by name, by scope, with their kind.
std::map<std::string, std::vector<std::pair<std::string, std::string>>> Required() {
    // Maps each scope name to its expected (id, kind) pairs. Listing an id twice only makes it get
    // checked twice.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> r;
    // The kind defaults to "image"; only the animated strips pass "animimage".
    auto add = [&](const std::string& scope, const std::vector<std::string>& ids, const char* kind = "image") {
        for (auto& id : ids) r[scope].push_back({id, kind});
    };
    add("init", {"IMAGE_LOADING_BACK", "IMAGE_LOADING_FULL", "IMAGE_LOADING_EMPTY"});
    add("init", {"IMAGE_LOADING_STONE"}, "animimage");
    // "%02d" zero-pads, giving IMAGE_PARTICLE_01 through IMAGE_PARTICLE_10.
    add("init", Range("IMAGE_PARTICLE_", 1, 10, "%02d"));
    add("orv", {"IMAGE_ORV_SPLASH1", "IMAGE_ORV_SPLASH2", "IMAGE_ORV_LOGO_A", "IMAGE_ORV_LOGO_NA"});
    add("menu", {"IMAGE_MENU_BACK_LAYER1",
                 "IMAGE_MENU_BACK",
                 "IMAGE_MENU_ANIMAL_1",
                 "IMAGE_MENU_ANIMAL_2",
                 "IMAGE_MENU_ANIMAL_3",
                 "IMAGE_MENU_SUN",
                 "IMAGE_MENU_EYE_LEFT",
                 "IMAGE_MENU_EYE_RIGHT",
                 "IMAGE_MENU_EYE_ZRACHOK",
                 "IMAGE_MENU_MODE1",
                 "IMAGE_MENU_MODE1_ON",
                 "IMAGE_MENU_BUTTONBACK",
                 "IMAGE_MENU_BUTTONBACK_ON",
                 "IMAGE_MENU_FRAME",
                 "IMAGE_MENU_LOGO",
                 "IMAGE_MENU_BUTTON2",
                 "IMAGE_MENU_BUTTON2_ON",
                 "IMAGE_MENU_OPTIONS",
                 "IMAGE_MENU_OPTIONS_ON",
                 "IMAGE_MENU_SCORES",
                 "IMAGE_MENU_SCORES_ON",
                 "IMAGE_MENU_EXIT",
                 "IMAGE_MENU_EXIT_ON",
                 "IMAGE_MENU_HELP",
                 "IMAGE_MENU_HELP_ON",
                 "IMAGE_MENU_BUTTON1",
                 "IMAGE_MENU_BUTTON1_ON",
                 "IMAGE_FORMS_SCROLL_EMPTY",
                 "IMAGE_FORMS_SCROLL_FULL",
                 "IMAGE_FORMS_SCROLL_MARKER",
                 "IMAGE_FORMS_CHECKBOX_ON",
                 "IMAGE_FORMS_CHECKBOX_OFF",
                 "IMAGE_DIALOG",
                 "IMAGE_DIALOG_UP",
                 "IMAGE_DIALOG_DOWN",
                 "IMAGE_DIALOG_LEFT",
                 "IMAGE_DIALOG_RIGHT",
                 "IMAGE_BUTTON_D",
                 "IMAGE_BUTTON_D_ON",
                 "IMAGE_BUTTON_D_ON_CLICK",
                 "IMAGE_OPTIONS_LABEL",
                 "IMAGE_EXIT_LABEL",
                 "IMAGE_PLAYER_LABEL",
                 "IMAGE_MENUOFF",
                 "IMAGE_MENUON",
                 "IMAGE_NEXTOFF",
                 "IMAGE_NEXTON",
                 "IMAGE_REPLAYOFF",
                 "IMAGE_REPLAYON",
                 "IMAGE_STORY_BACK",
                 "IMAGE_STORY_ISLANDS",
                 "IMAGE_STORY_POINT",
                 "IMAGE_STORY_LOCKED",
                 "IMAGE_STORY_LEVELSTAR",
                 "IMAGE_STORY_STAR",
                 "IMAGE_STORY_HIGHLIGHT",
                 "IMAGE_RESULT_LABEL",
                 "IMAGE_RESULT_GAMEOVER",
                 "IMAGE_RESULT_STAR",
                 "IMAGE_RESULT_STAR_EMPTHY",
                 "IMAGE_RESULT_HISCORE",
                 "IMAGE_HELP_LABEL",
                 "IMAGE_HELP_RIGHTOFF",
                 "IMAGE_HELP_RIGHTON",
                 "IMAGE_HELP_LEFTON",
                 "IMAGE_HELP_LEFTOFF",
                 "IMAGE_PRIZES_5LINES",
                 "IMAGE_PRIZES_5MELODY",
                 "IMAGE_PRIZES_5STARS",
                 "IMAGE_PRIZES_10LINES",
                 "IMAGE_PRIZES_10MELODY",
                 "IMAGE_PRIZES_10SERIES",
                 "IMAGE_PRIZES_10STARS",
                 "IMAGE_PRIZES_15MELODY",
                 "IMAGE_PRIZES_20SERIES",
                 "IMAGE_PRIZES_40SERIES",
                 "IMAGE_PRIZES_100SERIES",
                 "IMAGE_PRIZES_ALLNOTES",
                 "IMAGE_PRIZES_LINES",
                 "IMAGE_PRIZES_LONG",
                 "IMAGE_PRIZES_MELODY",
                 "IMAGE_PRIZES_NOTES",
                 "IMAGE_PRIZES_x2",
                 "IMAGE_PRIZES_x4"});
    add("menu", Range("IMAGE_STORY_", 1, 9, "%03d"));
    add("menu", Range("IMAGE_HELP_", 1, 6, "%02d"));
    add("gryph", {"IMAGE_GRYPH_BAT_MAIN", "IMAGE_GRYPH_BAT_GOLD", "IMAGE_GRYPH_BAT_SILVER", "IMAGE_GRYPH_BAT_X2",
                  "IMAGE_GRYPH_BAT_X4", "IMAGE_GRYPH_STAR", "IMAGE_GRYPH_LIGHTSFX", "IMAGE_GRYPH_GOLD_FLARE",
                  "IMAGE_GRYPH_EYE_FX1", "IMAGE_GRYPH_EYE_FX2", "IMAGE_ITEM_GOLD_LIGHT", "IMAGE_ITEM_FRET",
                  "IMAGE_NOTELINE_CIRCLE_FAIL", "IMAGE_NOTELINE_CIRCLE_COMPLETED"});
    // With the default "%d" there is no padding: IMAGE_GRYPH_LINE_LIGHT_1 through _5.
    add("gryph", Range("IMAGE_GRYPH_LINE_LIGHT_", 1, 5));
    add("gryph", Range("IMAGE_GRYPH_LINE_BAD_", 1, 5));
    add("gryph", Range("IMAGE_ITEM_NOTE_", 1, 5));
    add("gryph", Range("IMAGE_ITEM_NOTE_ANIM_", 1, 5), "animimage");
    add("gryph", Range("IMAGE_ITEM_BONUS50_", 1, 7), "animimage");
    add("gryph", Range("IMAGE_HINT_", 1, 3));
    add("gryph", Range("IMAGE_MESSAGE_", 1, 6));
    add("gryph", Range("IMAGE_NOTELINE_CIRCLE_", 1, 5));
    // Each skin scope must register all six backgrounds and overlays itself, so a skin missing one
    // fails on its own line.
    for (const char* s : kSkins)
        add(s, {"IMAGE_GRYPH_BACK", "IMAGE_GRYPH_LIGHT", "IMAGE_GRYPH_LINES_LIGHT", "IMAGE_BACK_MAIN",
                "IMAGE_BACK_BLUESKY", "IMAGE_BACK_YELLOWSKY"});
    return r;
}

class ContentArt : public ::testing::Test {
protected:
    void SetUp() override {
        // Without res.xml the content was never built, so every test in this fixture is skipped
        // rather than failed.
        if (!fs::exists(kData / "res.xml")) GTEST_SKIP() << "content not built: no " << (kData / "res.xml");
        bool ok = false;
        entries = reslist::ParseFile((kData / "res.xml").string(), &ok);
        // An assertion failure in SetUp stops the test before its body runs on an empty or partial
        // entry list.
        ASSERT_TRUE(ok);
    }
    // The file of a registered path: the archive's staging folder first, then a loose file.
    static fs::path FileOf(const std::string& path) {
        // The staged copy is returned only if it exists; otherwise the loose path is returned
        // whether or not that file exists.
        fs::path staged = kStage / path;
        return fs::exists(staged) ? staged : kData / path;
    }
    // Scans the entries linearly and returns the first match, or null. Scope must match exactly,
    // while ids are compared after reslist::Lower, so "image_menu_sun" finds IMAGE_MENU_SUN.
    const reslist::Entry* Find(const std::string& scope, const std::string& id) const {
        for (auto& e : entries)
            if (e.scope == scope && reslist::Lower(e.id) == reslist::Lower(id)) return &e;
        return nullptr;
    }
    std::vector<reslist::Entry> entries;
};

TEST_F(ContentArt, EveryNamedPictureIsRegisteredWithItsKind) {
    for (auto& [scope, ids] : Required())
        for (auto& [id, kind] : ids) {
            const reslist::Entry* e = Find(scope, id);
            if (!e) {
                ADD_FAILURE() << id << " is not registered in scope " << scope;
                // Reporting and moving on lets one run list every missing id instead of stopping
                // at the first.
                continue;
            }
            EXPECT_EQ(e->kind, kind) << id;
        }
}

TEST_F(ContentArt, EveryRegisteredPictureExistsAndDecodes) {
    int checked = 0;
    for (auto& e : entries) {
        // Only picture kinds are opened; fonts, sounds and effects are skipped.
        if (e.kind != "image" && e.kind != "animimage") continue;
        fs::path f = FileOf(e.path);
        auto pm = plat::LoadPngFile(f.string());
        // A file that is absent or does not decode passes only when its entry is marked optional.
        if (!pm) {
            EXPECT_TRUE(e.optional) << e.id << ": " << f << " is missing or does not decode";
            continue;
        }
        ++checked;
        EXPECT_GT(pm->width, 0);
        if (e.kind == "animimage") {
            // These assertions run before the divisions below, so a zero frame size stops the test
            // instead of dividing by zero.
            ASSERT_GT(e.width, 0) << e.id;
            ASSERT_GT(e.height, 0) << e.id;
            // Frames form a grid of whole cells; integer division drops any partial cell. For
            // example, a 256x64 strip with 64x64 frames holds 4 columns by 1 row, which is 4
            // frames.
            int cols = pm->width / e.width, rows = pm->height / e.height;
            EXPECT_GE(cols * rows, e.frames) << e.id << ": " << e.frames << " frames of " << e.width << "x" << e.height
                                             << " do not fit a " << pm->width << "x" << pm->height << " picture";
            EXPECT_GT(e.frames, 0) << e.id;
        }
    }
    // Requiring more than 150 decoded pictures keeps the test from passing when almost nothing was
    // found or decoded.
    EXPECT_GT(checked, 150);
}

// A picture a.png with a file a_.png beside it is loaded with that file as its
// alpha mask; no picture of ours is meant to be masked that way.
TEST_F(ContentArt, NoPictureHasAnAccidentalMaskCompanion) {
    for (auto& e : entries) {
        if (e.kind != "image" && e.kind != "animimage") continue;
        fs::path f = FileOf(e.path);
        // The companion is the stem plus an underscore before the extension: media/a.png gives
        // media/a_.png.
        fs::path companion = f.parent_path() / (f.stem().string() + "_" + f.extension().string());
        EXPECT_FALSE(fs::exists(companion)) << e.id << " would take " << companion << " as its mask";
    }
}

TEST_F(ContentArt, LineLightHandlesFollowTheNeckGeometry) {
    for (int i = 0; i < 5; ++i) {
        int hx = 0, hy = 0;
        // LineLightHandle takes a 0-based line and fills its handle. The registered ids are
        // 1-based, hence i + 1 below.
        layout::LineLightHandle(i, hx, hy);
        for (const char* kind : {"IMAGE_GRYPH_LINE_LIGHT_", "IMAGE_GRYPH_LINE_BAD_"}) {
            std::string id = kind + std::to_string(i + 1);
            const reslist::Entry* e = Find("gryph", id);
            ASSERT_NE(e, nullptr) << id;
            EXPECT_EQ(e->handlex, hx) << id;
            EXPECT_EQ(e->handley, hy) << id;
            auto pm = plat::LoadPngFile(FileOf(e->path).string());
            ASSERT_NE(pm, nullptr) << id;
            layout::Box b = layout::LineLightBox(i);
            // Each light and bad-line picture must be exactly the size of its line's box, x1 - x0
            // by y1 - y0.
            EXPECT_EQ(pm->width, b.x1 - b.x0) << id;
            EXPECT_EQ(pm->height, b.y1 - b.y0) << id;
        }
    }
}

// The neck and its overlays are cropped to the neck's box; their handles must
// put the crop back where it belongs.
TEST_F(ContentArt, SkinOverlaysSitOnTheNeckBox) {
    const layout::Box nb = layout::NeckBox;
    for (const char* s : kSkins) {
        // The lines overlay is stored at half size and drawn at scale 2, so its handle and width
        // are doubled before being compared with the neck box. For example, a box starting at x0 =
        // 100 needs handlex = -50 at scale 2 but -100 at scale 1.
        for (auto [id, scale] :
             {std::pair{"IMAGE_GRYPH_BACK", 1}, {"IMAGE_GRYPH_LIGHT", 1}, {"IMAGE_GRYPH_LINES_LIGHT", 2}}) {
            const reslist::Entry* e = Find(s, id);
            ASSERT_NE(e, nullptr) << s << " " << id;
            // The handle is the negated box origin, so drawing the crop offset by its handle puts
            // its corner back at (x0, y0).
            EXPECT_EQ(-e->handlex * scale, nb.x0) << s << " " << id;
            EXPECT_EQ(-e->handley * scale, nb.y0) << s << " " << id;
            auto pm = plat::LoadPngFile(FileOf(e->path).string());
            ASSERT_NE(pm, nullptr);
            EXPECT_EQ(pm->width * scale, nb.x1 - nb.x0) << s << " " << id;
        }
        for (const char* sky : {"IMAGE_BACK_MAIN", "IMAGE_BACK_BLUESKY", "IMAGE_BACK_YELLOWSKY"}) {
            const reslist::Entry* e = Find(s, sky);
            ASSERT_NE(e, nullptr);
            auto pm = plat::LoadPngFile(FileOf(e->path).string());
            ASSERT_NE(pm, nullptr);
            // A 400x300 sky doubled fills an 800x600 screen, the same bounds the eye positions are
            // checked against below.
            EXPECT_EQ(pm->width, 400) << s << " " << sky << " is drawn at scale 2 over the screen";
            EXPECT_EQ(pm->height, 300) << s << " " << sky;
        }
    }
}

TEST_F(ContentArt, SkinsFileHasEveryEyePosition) {
    // The whole of skins.xml is read into one string so that reslist::Tags can scan it for skin
    // elements.
    std::ifstream in(kData / "media" / "skins.xml");
    ASSERT_TRUE(in) << "media/skins.xml is missing";
    std::ostringstream ss;
    ss << in.rdbuf();
    std::set<std::string> seen;
    for (auto& t : reslist::Tags(ss.str())) {
        if (t.name != "skin") continue;
        std::string id = reslist::Attr(t, "id");
        seen.insert(id);
        for (const char* a : {"glaz1_1", "glaz1_2", "glaz2_1", "glaz2_2"}) {
            std::istringstream v(reslist::Attr(t, a));
            // Starting at -1 makes an absent or half-written position fail the range check. A
            // stream that yields fewer than two numbers fails the check just above that one.
            double x = -1, y = -1;
            v >> x >> y;
            EXPECT_TRUE(v) << id << " " << a;
            // Eye positions must fall within an 800 by 600 screen, edges included.
            EXPECT_TRUE(x >= 0 && x <= 800 && y >= 0 && y <= 600) << id << " " << a;
        }
    }
    // Every skin in kSkins must have an entry. Extra skins in the file are not reported.
    for (const char* s : kSkins) EXPECT_TRUE(seen.count(s)) << "no eye positions for skin " << s;
}

}  // namespace
