// Cross-checks the built content pack against what the game asks of it: every
// font, sound and effect id the code fetches by name is registered with the
// right kind and scope and loads; every window and control the windows build
// exists in gui.xml with pictures, fonts and texts that exist; every text
// number in use has a text; every effect file uses only settings the effect
// format knows. Pictures and skins are checked by the art pack's own test.
//
// Runs in the built data folder; skips when the content pack was not built.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/archive.h"
#include "data/pngfont.h"
#include "data/resources.h"
#include "data/strings.h"
#include "data/xml.h"
#include "fx/particles.h"
#include "platform/sound.h"
#include "platform/stream.h"
#include "platform/text.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

// One registration read from res.xml.
struct Reg {
    std::string kind;   // lower-cased element name: image, imagefont, sound, effect, animimage
    std::string scope;  // lower-cased
    std::string path;   // prefixed, as written
    int loop = 0;
    int order = 0;  // registration order
};

std::string Lower(std::string s) { return plat::ToLower(std::move(s)); }

// Reads res.xml the way the resource manager registers it (prefixes per
// scope element, "#NONE#" as absent), keeping the first registration of an id.
std::map<std::string, Reg> ReadRegistrations(const sdXMLnode* top) {
    std::map<std::string, Reg> regs;
    int order = 0;
    for (const sdXMLnode* scope = top ? top->firstchild : nullptr; scope; scope = scope->NextNode) {
        if (Lower(scope->Tag) != "resources") continue;
        const std::string scopeId = Lower(XmlGetAttribute(scope, "id"));
        std::string pathPrefix, idPrefix;
        for (const sdXMLnode* e = scope->firstchild; e; e = e->NextNode) {
            const std::string tag = Lower(e->Tag);
            if (tag == "setdefaults") {
                std::string p = XmlGetAttribute(e, "path", pathPrefix);
                std::string i = XmlGetAttribute(e, "idprefix", idPrefix);
                pathPrefix = p == "#NONE#" ? "" : p;
                idPrefix = i == "#NONE#" ? "" : i;
                continue;
            }
            const std::string id = Lower(idPrefix + XmlGetAttribute(e, "id"));
            Reg r{tag, scopeId, pathPrefix + XmlGetAttribute(e, "path"), XmlGetAttributeInt(e, "loop", 0), order++};
            regs.emplace(id, r);
        }
    }
    return regs;
}

// Changes into the data folder for the life of the object (resource paths are
// relative to the game's working directory).
class ContentPack : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::DataDir();
        if (dir_.empty()) GTEST_SKIP() << "the content pack has not been built";
        old_ = fs::current_path();
        fs::current_path(dir_);
        ResetPakDirectory();
        res_ = XmlOpen("res.xml");
        gui_ = XmlOpen("gui.xml");
        ASSERT_TRUE(res_) << "res.xml does not parse";
        ASSERT_TRUE(gui_) << "gui.xml does not parse";
        regs_ = ReadRegistrations(res_.get());
        LoadStringTable("media/StringE.dat");
    }
    void TearDown() override {
        if (!old_.empty()) fs::current_path(old_);
        ResetPakDirectory();
    }

    // The text of entry n, or empty when the table has none for it.
    std::u16string Text(int n) const {
        const std::u16string s = GetString(n);
        return s == StringPlaceholder(n) ? std::u16string() : s;
    }

    std::string dir_;
    fs::path old_;
    sdXMLnodeRef res_, gui_;
    std::map<std::string, Reg> regs_;
};

// --- resource ids the code fetches by name ---

struct Wanted {
    const char* id;
    const char* kind;
    const char* scope;
};

const Wanted kFonts[] = {
    {"FONT_MENU", "imagefont", "init"},         {"FONT_MAIN", "imagefont", "init"},
    {"FONT_BIG", "imagefont", "init"},          {"FONT_01", "imagefont", "init"},
    {"FONT_02", "imagefont", "init"},           {"FONT_03", "imagefont", "init"},
    {"FONT_POINTS", "imagefont", "init"},       {"FONT_BUTTONBIG", "imagefont", "init"},
    {"FONT_BUTTONLITTLE", "imagefont", "init"}, {"FONT_HELP", "imagefont", "init"},
    {"FONT_HELP_B", "imagefont", "init"},       {"FONT_HYPERLINK", "imagefont", "init"},
    {"FONT_NORMAL14", "imagefont", "init"},     {"FONT_USERLIST", "imagefont", "init"},
};

const Wanted kSounds[] = {
    {"SOUND_MENU_BACK_SONG", "sound", "menu"},     {"SOUND_MENU_DIALOGOPEN", "sound", "menu"},
    {"SOUND_MENU_MAIN_CLOSE", "sound", "menu"},    {"SOUND_MENU_MAIN_OPEN", "sound", "menu"},
    {"SOUND_MENU_MAP_OPEN", "sound", "menu"},      {"SOUND_GRYPH_FAIL", "sound", "gryph"},
    {"SOUND_GRYPH_GOLDRUSH", "sound", "gryph"},    {"SOUND_GRYPH_CLICK", "sound", "gryph"},
    {"SOUND_GRYPH_MELODY", "sound", "gryph"},      {"SOUND_GRYPH_LONG", "sound", "gryph"},
    {"SOUND_GRYPH_LONGNOTE", "sound", "gryph"},    {"SOUND_BONUSEAT", "sound", "gryph"},
    {"SOUND_RESULT_ACHIVEMENT", "sound", "gryph"},
};

const Wanted kEffects[] = {
    {"EFFECT_NOTE", "effect", "init"},
    {"EFFECT_BUTTON", "effect", "init"},
    {"EFFECT_COUNTER", "effect", "init"},
    {"EFFECT_LINE", "effect", "init"},
    {"EFFECT_MAP", "effect", "init"},
    {"EFFECT_BONUS50", "effect", "init"},
    {"EFFECT_NOTE_GOLD", "effect", "init"},
    {"EFFECT_BONUS50_PICK", "effect", "init"},
    {"EFFECT_MELODY", "effect", "init"},
    {"EFFECT_LONGCHILD", "effect", "init"},
    {"EFFECT_NOTE_STAR", "effect", "init"},
    {"EFFECT_STARSLONG", "effect", "init"},
    {"EFFECT_water", "effect", "init"},
    {"EFFECT_IMPULSE_STAR", "effect", "init"},
    {"EFFECT_IMPULSE_LONGNOTE", "effect", "init"},
    {"EFFECT_IMPULSE_MELODY", "effect", "init"},
};

TEST_F(ContentPack, EveryFontSoundAndEffectIdIsRegisteredWithItsKindAndScope) {
    auto check = [&](const Wanted& w) {
        SCOPED_TRACE(w.id);
        auto it = regs_.find(Lower(w.id));
        ASSERT_NE(it, regs_.end()) << "not registered in res.xml";
        EXPECT_EQ(it->second.kind, w.kind);
        EXPECT_EQ(it->second.scope, w.scope);
    };
    for (const Wanted& w : kFonts) check(w);
    for (const Wanted& w : kSounds) check(w);
    for (const Wanted& w : kEffects) check(w);

    // Looping: the menu music and the long-note hum loop, the rest do not.
    for (const Wanted& w : kSounds) {
        const bool loops = std::string(w.id) == "SOUND_MENU_BACK_SONG" || std::string(w.id) == "SOUND_GRYPH_LONGNOTE";
        auto it = regs_.find(Lower(w.id));
        if (it != regs_.end()) {
            EXPECT_EQ(it->second.loop, loops ? 1 : 0) << w.id;
        }
    }
}

// Loads each of those resources through the resource manager itself, so the
// files, their paths (lower-cased by the manager) and their formats are the
// ones the game will meet.
TEST_F(ContentPack, FontsAndSoundsLoadThroughTheResourceManager) {
    plat::InitAudio(plat::AudioBackend::Silent);
    ResManager = std::make_shared<TResManager>();
    ASSERT_GT(LoadResourceList("res.xml"), 0);
    std::vector<std::string> failures;
    FatalResourceHook = [&](const std::string& path) { failures.push_back(path); };

    // The resource loaded; null, with the failure recorded, when it is not
    // registered or did not load.
    auto load = [&](const Wanted& w) -> TResRef {
        for (const TResRef& r : ResManager->Resources)
            if (r->name == Lower(w.id)) {
                r->Load();
                if (r->Loaded()) return r;
                ADD_FAILURE() << r->FileName << " did not load";
                return nullptr;
            }
        ADD_FAILURE() << "not registered in res.xml";
        return nullptr;
    };
    for (const Wanted& w : kFonts) {
        SCOPED_TRACE(w.id);
        TResRef r = load(w);
        if (!r) continue;
        auto font = std::get<plat::ImageFontRef>(r->data);
        EXPECT_GT(font->Height(1.0f), 6);
        EXPECT_GE(font->CharToGlyph('A'), 0);
    }
    for (const Wanted& w : kSounds) {
        SCOPED_TRACE(w.id);
        TResRef r = load(w);
        if (!r) continue;
        auto sound = std::get<plat::SoundRef>(r->data);
        EXPECT_GT(sound->DurationMs(), 100u);
        if (std::string(w.id) != "SOUND_MENU_BACK_SONG") {
            EXPECT_LT(sound->DurationMs(), 3000u) << "an effect, not a song";
        }
    }
    EXPECT_TRUE(failures.empty()) << "first missing: " << (failures.empty() ? "" : failures.front());
    FatalResourceHook = nullptr;
    ResManager = std::make_shared<TResManager>();
}

// --- sound effects: level-matched, no clicks ---

// 16-bit PCM WAV samples of the first channel, or empty.
std::vector<float> ReadWav(const std::string& path) {
    std::vector<uint8_t> b;
    if (!plat::ReadFileBytes(path, b) || b.size() < 44) return {};
    auto u32 = [&](size_t p) {
        return uint32_t(b[p]) | uint32_t(b[p + 1]) << 8 | uint32_t(b[p + 2]) << 16 | uint32_t(b[p + 3]) << 24;
    };
    auto u16 = [&](size_t p) { return uint16_t(b[p] | b[p + 1] << 8); };
    int channels = 0, bits = 0;
    for (size_t p = 12; p + 8 <= b.size();) {
        const uint32_t len = u32(p + 4);
        if (len > b.size() - p - 8) return {};
        if (std::equal(b.begin() + long(p), b.begin() + long(p) + 4, "fmt ")) {
            channels = u16(p + 10);
            bits = u16(p + 22);
        } else if (std::equal(b.begin() + long(p), b.begin() + long(p) + 4, "data")) {
            if (bits != 16 || channels < 1) return {};
            std::vector<float> s(len / (2u * unsigned(channels)));
            for (size_t i = 0; i < s.size(); ++i)
                s[i] = float(int16_t(u16(p + 8 + i * 2u * unsigned(channels)))) / 32768.0f;
            return s;
        }
        p += 8 + len + (len & 1);
    }
    return {};
}

TEST_F(ContentPack, SoundEffectsStartAndEndSilentlyAndStayBelowFullScale) {
    for (const Wanted& w : kSounds) {
        auto it = regs_.find(Lower(w.id));
        if (it == regs_.end() || it->second.path.size() < 4 ||
            Lower(it->second.path).substr(it->second.path.size() - 4) != ".wav")
            continue;
        SCOPED_TRACE(w.id);
        const std::vector<float> s = ReadWav(Lower(it->second.path));
        ASSERT_FALSE(s.empty()) << "not a 16-bit PCM WAV file";
        float peak = 0;
        double sum = 0;
        for (float x : s) {
            peak = std::max(peak, std::fabs(x));
            sum += double(x) * x;
        }
        EXPECT_LE(peak, 0.9f) << "peaks must leave headroom";
        EXPECT_GT(std::sqrt(sum / double(s.size())), 0.01) << "too quiet to hear";
        if (it->second.loop) {
            // A loop joins its own start: the step across the seam is a normal step.
            EXPECT_LT(std::fabs(s.back() - s.front()), 0.1f);
        } else {
            EXPECT_LT(std::fabs(s.front()), 0.002f) << "clicks at its start";
            EXPECT_LT(std::fabs(s.back()), 0.002f) << "clicks at its end";
        }
    }
}

// --- effect files ---

// Every element and attribute the effect reader looks at. Anything else in a
// file is a typo that would silently fall back to a default.
const std::map<std::string, std::set<std::string>> kEffectFormat = {
    {"heritage", {}},
    {"zigzag", {"enabled", "radius_dt", "radius_min", "speed"}},
    {"glowing", {"enabled"}},
    {"child", {"name"}},
    {"trajectory", {"id"}},
    {"image", {"blend", "value"}},
    {"salute", {"enabled", "emitter"}},
    {"posx", {"min", "max"}},
    {"posy", {"min", "max"}},
    {"frame", {"min", "max"}},
    {"animspeed", {"min", "max"}},
    {"scalex", {"min", "max"}},
    {"scaley", {"min", "max"}},
    {"scale", {"start", "end", "start2", "end2"}},
    {"speedx", {"min", "max"}},
    {"speedy", {"min", "max"}},
    {"speed", {"min", "max"}},
    {"rotation", {"min", "max"}},
    {"shadow", {"enabled", "min", "max"}},
    {"dir", {"min", "max"}},
    {"lifetime", {"min", "max"}},
    {"genspeed", {"value"}},
    {"gravitationx", {"value"}},
    {"gravitationy", {"value"}},
    {"timeout", {"value"}},
    {"timedelay", {"value"}},
    {"animdir", {"rand"}},
    {"alpha", {"start", "end"}},
    {"red", {"start", "end"}},
    {"green", {"start", "end"}},
    {"blue", {"start", "end"}},
};

TEST_F(ContentPack, EffectFilesUseOnlyKnownSettingsAndValidReferences) {
    ReadPakDirectory();
    for (const Wanted& w : kEffects) {
        SCOPED_TRACE(w.id);
        auto it = regs_.find(Lower(w.id));
        ASSERT_NE(it, regs_.end());
        const Reg& effect = it->second;
        plat::StreamRef stream = OpenPakStream(effect.path);
        ASSERT_TRUE(stream) << effect.path << " is neither in media/data.pak nor a loose file";
        sdXMLnodeRef root = XmlOpen(stream);
        ASSERT_TRUE(root) << effect.path << " holds no element";

        // The game's own effect reader sees a generating, visible effect.
        TEffectRef fx = TEffect::LoadXml(root.get());
        ASSERT_TRUE(fx);
        EXPECT_GT(fx->Interval(), 0) << "generates nothing";
        EXPECT_GT(fx->Lifetime[0], 0);
        EXPECT_GE(fx->Lifetime[1], fx->Lifetime[0]);
        ASSERT_TRUE(fx->Color);
        EXPECT_GT(fx->Color->a0, 0.0f) << "particles start invisible";

        std::set<std::string> seen;
        for (const sdXMLnode* e = root->firstchild; e; e = e->NextNode) {
            const std::string tag = Lower(e->Tag);
            auto known = kEffectFormat.find(tag);
            ASSERT_NE(known, kEffectFormat.end()) << "unknown setting <" << e->Tag << ">";
            EXPECT_TRUE(seen.insert(tag).second) << "<" << e->Tag << "> twice: only the first counts";
            for (const sdXMLattr* a = e->firstattr; a; a = a->sibattr)
                EXPECT_TRUE(known->second.count(Lower(a->name))) << "<" << e->Tag << "> has no attribute " << a->name;
            if (tag == "heritage")
                for (const sdXMLnode* c = e->firstchild; c; c = c->NextNode) {
                    const std::string n = Lower(XmlGetAttribute(c, "name"));
                    EXPECT_TRUE(n == "colorred" || n == "colorgreen" || n == "colorblue") << "heritage " << n;
                }
        }

        // Generation needs a rate in (0, 1000] per second; particles need a life and alpha.
        const float rate = XmlGetAttributeFloat(XmlFindChild(root.get(), "GenSpeed/"), "value", 0);
        EXPECT_GT(rate, 0.0f);
        EXPECT_LE(rate, 1000.0f);
        EXPECT_GT(XmlGetChildAttributeFloat(root.get(), "LifeTime/", "min", 0), 0.0f);
        EXPECT_GT(XmlGetChildAttributeFloat(root.get(), "Alpha/", "start", 0), 0.0f);

        // The picture is resolved when the effect loads: it must be an image
        // of the same scope registered before the effect.
        const std::string image = Lower(XmlGetChildAttribute(root.get(), "Image/", "value", ""));
        auto img = regs_.find(image);
        ASSERT_NE(img, regs_.end()) << "picture " << image << " is not registered";
        EXPECT_TRUE(img->second.kind == "image" || img->second.kind == "animimage") << image;
        EXPECT_EQ(img->second.scope, effect.scope) << image;
        EXPECT_LT(img->second.order, effect.order) << image << " loads after the effect";
        const int blend = XmlGetChildAttributeInt(root.get(), "Image/", "blend", 0);
        EXPECT_TRUE(blend >= 1 && blend <= 5) << "blend " << blend;

        const std::string child = Lower(XmlGetChildAttribute(root.get(), "Child/", "name", ""));
        if (!child.empty()) {
            auto c = regs_.find(child);
            ASSERT_NE(c, regs_.end()) << "child " << child;
            EXPECT_EQ(c->second.kind, "effect");
            EXPECT_EQ(c->second.scope, effect.scope);
        }
    }
}

// --- gui.xml ---

struct Control {
    const char* window;
    const char* name;
    const char* kind;  // button, scrollbarh, checkbox
};

// Every window the game opens and every control it builds by name.
const Control kControls[] = {
    {"window_main_menu", "mode1", "button"},
    {"window_main_menu", "options", "button"},
    {"window_main_menu", "scores", "button"},
    {"window_main_menu", "help", "button"},
    {"window_main_menu", "quit", "button"},
    {"window_main_menu", "logo", "button"},
    {"window_storymenu", "play", "button"},
    {"window_storymenu", "back", "button"},
    {"window_levelcomplete", "menu", "button"},
    {"window_levelcomplete", "replay", "button"},
    {"window_levelcomplete", "next", "button"},
    {"window_prizes", "ok", "button"},
    {"window_gameover", "ok", "button"},
    {"window_ingamemenu", "resume", "button"},
    {"window_ingamemenu", "exit_to_menu", "button"},
    {"window_ingamemenu", "quitgame", "button"},
    {"window_ingamemenu", "help", "button"},
    {"window_ingamemenu", "practise", "button"},
    {"window_songlist", "practice", "button"},
    {"window_practice", "back", "button"},
    {"window_practice", "play", "button"},
    {"window_options", "ok", "button"},
    {"window_options", "cancel", "button"},
    {"window_options", "sound", "scrollbarh"},
    {"window_options", "full_screen", "checkbox"},
    {"window_help", "ok", "button"},
    {"window_help", "left", "button"},
    {"window_help", "right", "button"},
    {"window_users", "ok", "button"},
    {"window_users", "cancel", "button"},
    {"window_users", "new", "button"},
    {"window_users", "delete", "button"},
    {"window_inputbox", "ok", "button"},
    {"messagebox", "button_1", "button"},
    {"messagebox", "button_2", "button"},
};

// The results labels the window fills with its counters.
const char* const kResultLabels[] = {"notes", "stars", "frets", "melodies", "accuracy", "totalscore"};

// The first element a window finds for a control, by the layout builder's rule.
const sdXMLnode* FindControl(const sdXMLnode* root, const std::string& window, const std::string& name,
                             const std::string& kind) {
    for (const sdXMLnode* e = root->firstchild; e; e = e->NextNode) {
        const bool kindMatches = kind == "button" ? e->Tag == "button" : Lower(e->Tag) == kind;
        if (kindMatches && XmlGetAttribute(e, "id") == name && XmlGetAttribute(e, "window_id") == window) return e;
    }
    return nullptr;
}

TEST_F(ContentPack, EveryWindowAndControlTheGameBuildsIsLaidOut) {
    std::set<std::string> windows;
    for (const sdXMLnode* e = gui_->firstchild; e; e = e->NextNode)
        if (e->Tag == "window") windows.insert(XmlGetAttribute(e, "id"));
    for (const char* w : {"window_main_menu", "window_exit", "window_storymenu", "window_levelcomplete",
                          "window_prizes", "window_gameover", "window_ingamemenu", "window_options", "window_help",
                          "window_users", "window_inputbox", "messagebox", "window_practice"})
        EXPECT_TRUE(windows.count(w)) << "no <window id=\"" << w << "\">";

    for (const Control& c : kControls) {
        SCOPED_TRACE(std::string(c.window) + " / " + c.name);
        const sdXMLnode* e = FindControl(gui_.get(), c.window, c.name, c.kind);
        ASSERT_TRUE(e) << "no <" << c.kind << "> for it";
        // Its faces must be pictures the resource list has.
        for (const char* attr : {"image", "image_over", "image_press", "image_empty", "image_full", "image_marker",
                                 "image_checked", "image_unchecked"}) {
            const std::string id = Lower(XmlGetAttribute(e, attr));
            if (id.empty()) continue;
            auto r = regs_.find(id);
            if (r == regs_.end()) {
                ADD_FAILURE() << attr << " " << id << " is not in res.xml";
                continue;
            }
            EXPECT_TRUE(r->second.kind == "image" || r->second.kind == "animimage") << id;
        }
    }

    for (const char* id : kResultLabels) {
        SCOPED_TRACE(id);
        const sdXMLnode* found = nullptr;
        for (const sdXMLnode* e = gui_->firstchild; e; e = e->NextNode)
            if (e->Tag == "label" && XmlGetAttribute(e, "window_id") == "window_levelcomplete" &&
                XmlGetAttribute(e, "id") == id)
                found = e;
        ASSERT_TRUE(found) << "results label missing";
        EXPECT_NE(Text(XmlGetAttributeInt(found, "text", 0)).find(u"%s"), std::u16string::npos)
            << "its text has no %s for the counter";
    }
}

// Labels and pictures: their resources exist, and every character of a
// caption or label has a glyph in the font that draws it.
TEST_F(ContentPack, StaticsUseExistingPicturesAndFontsThatCoverTheirTexts) {
    ResManager = std::make_shared<TResManager>();
    ASSERT_GT(LoadResourceList("res.xml"), 0);
    std::map<std::string, plat::ImageFontRef> fonts;
    auto font = [&](const std::string& id) -> plat::ImageFontRef {
        auto f = fonts.find(id);
        if (f != fonts.end()) return f->second;
        plat::ImageFontRef loaded;
        for (const TResRef& r : ResManager->Resources)
            if (r->name == id && dynamic_cast<TResImageFont*>(r.get())) {
                r->Load();
                if (r->Loaded()) loaded = std::get<plat::ImageFontRef>(r->data);
                break;
            }
        return fonts[id] = loaded;
    };
    auto covers = [&](const std::string& fontId, int textNo) {
        const std::u16string text = Text(textNo);
        EXPECT_FALSE(text.empty()) << "text " << textNo << " is missing";
        plat::ImageFontRef f = font(fontId);
        ASSERT_TRUE(f) << fontId << " does not load";
        for (char16_t ch : text) {
            if (ch <= 32) continue;
            EXPECT_GE(f->CharToGlyph(ch), 0)
                << fontId << " has no glyph for '" << plat::Utf16To8(std::u16string(1, ch)) << "' of text " << textNo;
        }
    };

    for (const sdXMLnode* e = gui_->firstchild; e; e = e->NextNode) {
        const std::string where = XmlGetAttribute(e, "window_id") + " / " + XmlGetAttribute(e, "id");
        SCOPED_TRACE(where);
        const int text = XmlGetAttributeInt(e, "text", 0);
        if (e->Tag == "button" && text > 0) covers("font_menu", text);  // captions are drawn in FONT_MENU
        if (e->Tag == "label") {
            const std::string f = Lower(XmlGetAttribute(e, "font"));
            ASSERT_FALSE(f.empty()) << "a label without a font draws in whatever font is current";
            ASSERT_TRUE(regs_.count(f) && regs_.at(f).kind == "imagefont") << f;
            covers(f, text);
        }
        if (e->Tag == "image") {
            const std::string id = Lower(XmlGetAttribute(e, "image"));
            auto r = regs_.find(id);
            if (r == regs_.end()) {
                ADD_FAILURE() << id << " is not in res.xml";
                continue;
            }
            EXPECT_TRUE(r->second.kind == "image" || r->second.kind == "animimage") << id;
        }
    }
    // Texts the code draws in fonts it names.
    for (int n : {20, 21}) covers("font_help", n);
    covers("font_help", 22);
    for (int n : {1, 2, 3, 4, 5, 56}) covers("font_help_b", n);
    for (int n : {60, 61}) covers("font_menu", n);
    for (int n = 200; n <= 217; ++n) covers("font_main", n);
    covers("font_main", 62);
    covers("font_main", 69);
    for (char16_t ch : std::u16string(u"+0123456789")) EXPECT_GE(font("font_points")->CharToGlyph(ch), 0);
    ResManager = std::make_shared<TResManager>();
}

// --- the string table ---

TEST_F(ContentPack, EveryTextNumberInUseHasAText) {
    std::vector<int> used = {1, 2, 3, 4, 5, 20, 21, 22, 56, 60, 61, 62, 69, 110};
    for (int n = 200; n <= 217; ++n) used.push_back(n);
    for (const sdXMLnode* e = gui_->firstchild; e; e = e->NextNode)
        if (XmlFindAttribute(e, "text")) used.push_back(XmlGetAttributeInt(e, "text", 0));
    for (int n : used) EXPECT_FALSE(Text(n).empty()) << "no text for entry " << n;
    EXPECT_EQ(GetString(110), u"Riff Islands");
    // The header is entry 0 and must not shadow a numbered entry.
    EXPECT_FALSE(GetString(0).empty());
}

}  // namespace
