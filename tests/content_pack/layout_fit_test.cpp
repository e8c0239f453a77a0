// Does the layout fit? gui.xml places controls by number, and the pictures,
// fonts and texts it names change size when their owners rework them; a
// picture that grows past its window, a caption wider than its button or a
// font too tall for the player list shows on screen and nowhere else. These
// checks measure the built pack the way the game draws it: picture sizes from
// the archive, text widths and heights from the game's own fonts.
//
// Every check runs once per language the game speaks: a German caption is
// longer than its English one, a Russian one wider still.
//
// Runs in the built data folder; skips when the content pack was not built.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/archive.h"
#include "data/language.h"
#include "data/resources.h"
#include "data/strings.h"
#include "data/xml.h"
#include "gui/controls.h"
#include "platform/sound.h"
#include "platform/stream.h"
#include "platform/text.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

std::string Lower(std::string s) { return plat::ToLower(std::move(s)); }

struct Size {
    int w = 0, h = 0;
};

class LayoutFit : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string dir = testsupport::DataDir();
        if (dir.empty()) GTEST_SKIP() << "the content pack has not been built";
        old_ = fs::current_path();
        fs::current_path(dir);
        ResetPakDirectory();
        plat::InitAudio(plat::AudioBackend::Silent);
        gui_ = XmlOpen("gui.xml");
        ASSERT_TRUE(gui_) << "gui.xml does not parse";
        ResManager = std::make_shared<TResManager>();
        ASSERT_GT(LoadResourceList("res.xml"), 0);
    }
    void TearDown() override {
        lang::Load("en");
        ResManager = std::make_shared<TResManager>();
        if (!old_.empty()) fs::current_path(old_);
        ResetPakDirectory();
    }

    TResRef Res(const std::string& id) const {
        for (const TResRef& r : ResManager->Resources)
            if (r->name == Lower(id)) return r;
        return nullptr;
    }

    // A picture's size from its PNG header (in the archive or loose), 0 x 0 when unknown.
    Size Picture(const std::string& id) const {
        TResRef r = Res(id);
        if (!r || !dynamic_cast<TResImage*>(r.get())) return {};
        plat::StreamRef s = OpenPakStream(r->FileName);
        if (!s) return {};
        uint8_t head[24] = {};
        if (s->Read(head, sizeof head) != sizeof head) return {};
        auto be = [&](int at) {
            return int(head[at]) << 24 | int(head[at + 1]) << 16 | int(head[at + 2]) << 8 | int(head[at + 3]);
        };
        return {be(16), be(20)};
    }

    // Fonts do not change with the language: each is rasterised once for all
    // the checks of every language.
    plat::ImageFontRef Font(const std::string& id) const {
        static std::map<std::string, plat::ImageFontRef> loaded;
        auto at = loaded.find(Lower(id));
        if (at != loaded.end()) return at->second;
        TResRef r = Res(id);
        if (!r || !dynamic_cast<TResImageFont*>(r.get())) return nullptr;
        r->Load();
        return loaded[Lower(id)] = r->Loaded() ? std::get<plat::ImageFontRef>(r->data) : nullptr;
    }

    static int Width(const plat::ImageFontRef& f, const std::u16string& s) { return int(f->TextWidth(s, 1)); }

    // Runs the check once per language the game speaks, with its texts loaded.
    static void InEveryLanguage(const std::function<void()>& check) {
        for (const lang::Language& l : lang::All()) {
            SCOPED_TRACE(std::string("language ") + l.code);
            lang::Load(l.code);
            EXPECT_EQ(lang::Current(), l.code) << "its string table is not in the pack";
            check();
        }
        lang::Load("en");
    }

    fs::path old_;
    sdXMLnodeRef gui_;
};

// Splits a text at its two-character line breaks.
std::vector<std::u16string> Lines(const std::u16string& s) {
    std::vector<std::u16string> out(1);
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == u'\\' && i + 1 < s.size() && s[i + 1] == u'n') {
            out.emplace_back();
            ++i;
        } else {
            out.back() += s[i];
        }
    }
    return out;
}

// The frame's border: what a dialog's own controls must keep clear of.
constexpr int kFrameBorder = 12;

// Every picture, button, slider, check box and label of a window with a size
// stays inside it (inside the frame's border for the framed windows); a label
// whose text carries a counter is measured with a seven-digit count.
TEST_F(LayoutFit, ControlsStayInsideTheirWindows) {
    InEveryLanguage([&] {
        std::map<std::string, Size> windows;
        for (const sdXMLnode* e = gui_->firstchild; e; e = e->NextNode) {
            if (e->Tag != "window" || !XmlFindAttribute(e, "size")) continue;
            TVectorRef v = XmlGetAttributeVector(e, "size");
            ASSERT_TRUE(v);
            windows[XmlGetAttribute(e, "id")] = {int(v->x), int(v->y)};
        }
        int checked = 0;
        for (const sdXMLnode* e = gui_->firstchild; e; e = e->NextNode) {
            const std::string tag = Lower(e->Tag);
            const std::string window = XmlGetAttribute(e, "window_id");
            auto win = windows.find(window);
            // The message box places its own buttons.
            if (win == windows.end() || tag == "window" || window == "messagebox") continue;
            SCOPED_TRACE(window + " / " + XmlGetAttribute(e, "id"));
            const bool fullScreen = win->second.w == 800 && win->second.h == 600;
            const int margin = fullScreen ? 0 : kFrameBorder;
            struct {
                float x = 0, y = 0;
            } p;
            if (TVectorRef v = XmlGetAttributeVector(e, "pos")) p = {v->x, v->y};
            Size s;
            if (tag == "button" || tag == "image") {
                s = Picture(XmlGetAttribute(e, "image"));
            } else if (tag == "checkbox") {
                s = Picture(XmlGetAttribute(e, "image_checked"));
            } else if (tag == "scrollbarh") {
                Size bar = Picture(XmlGetAttribute(e, "image_empty")),
                     knob = Picture(XmlGetAttribute(e, "image_marker"));
                s = {bar.w + knob.w / 2, std::max(bar.h, knob.h)};
                p.x -= float(knob.w / 2);  // the knob overhangs the bar's start by half its width
            } else if (tag == "label") {
                plat::ImageFontRef f = Font(XmlGetAttribute(e, "font"));
                ASSERT_TRUE(f) << "its font does not load";
                std::u16string text = GetString(XmlGetAttributeInt(e, "text", 0));
                const size_t at = text.find(u"%s");
                if (at != std::u16string::npos) text.replace(at, 2, u"1234567");
                s = {Width(f, text), f->Height(1)};
            } else {
                continue;
            }
            ASSERT_GT(s.w, 0) << "no size for it";
            if (XmlGetAttributeInt(e, "x_centered", 0)) p.x -= float(s.w) / 2;
            EXPECT_GE(int(p.x), margin);
            EXPECT_GE(int(p.y), margin);
            EXPECT_LE(int(p.x) + s.w, win->second.w - margin)
                << "runs " << int(p.x) + s.w - (win->second.w - margin) << " px past the right";
            EXPECT_LE(int(p.y) + s.h, win->second.h - margin) << "runs past the bottom";
            ++checked;
        }
        EXPECT_GT(checked, 40);
    });
}

// A caption is centred on its button and must clear the carved ends of the
// face: 24 pixels on each side.
TEST_F(LayoutFit, ButtonCaptionsFitTheirFaces) {
    InEveryLanguage([&] {
        plat::ImageFontRef menu = Font("FONT_MENU");
        ASSERT_TRUE(menu);
        constexpr int kEnds = 24;
        Size dialogButton;
        for (const sdXMLnode* e = gui_->firstchild; e; e = e->NextNode) {
            if (e->Tag != "button") continue;
            const Size face = Picture(XmlGetAttribute(e, "image"));
            if (XmlGetAttribute(e, "window_id") == "messagebox") dialogButton = face;
            const int text = XmlGetAttributeInt(e, "text", 0);
            if (text <= 0) continue;
            SCOPED_TRACE(XmlGetAttribute(e, "window_id") + " / " + XmlGetAttribute(e, "id"));
            EXPECT_LE(Width(menu, GetString(text)), face.w - 2 * kEnds) << plat::Utf16To8(GetString(text));
        }
        // The message box's buttons take their captions from the code: yes and no.
        ASSERT_GT(dialogButton.w, 0);
        for (int n : {60, 61}) EXPECT_LE(Width(menu, GetString(n)), dialogButton.w - 2 * kEnds) << n;
        // So does the song list's "Show" button: what it lets through.
        const Size show = Picture("IMAGE_BUTTON_D");
        for (int n = 966; n <= 971; ++n)
            EXPECT_LE(Width(menu, GetString(n)), show.w - 2 * kEnds) << plat::Utf16To8(GetString(n));
    });
}

// The player list draws rows 1.8 times the height of its font in a box 147
// pixels high, and a profile list holds up to five players.
TEST_F(LayoutFit, FivePlayersFitTheList) {
    plat::ImageFontRef f = Font("FONT_USERLIST");
    ASSERT_TRUE(f);
    EXPECT_LE(5 * 1.8f * float(f->Height(1)), 147.0f) << "line height " << f->Height(1);
}

// The main menu's help line is 187 pixels wide; each of its lines (the texts
// break by hand) fits it without being wrapped again. The player's line is
// 300 wide and its second line 200; the free-play link, in the bold face,
// 187.
TEST_F(LayoutFit, MainMenuLinesFitUnderTheFrame) {
    InEveryLanguage([&] {
        plat::ImageFontRef helpB = Font("FONT_HELP_B"), help = Font("FONT_HELP");
        ASSERT_TRUE(helpB && help);
        for (int n : {1, 2, 3, 4, 5, 56})
            for (const std::u16string& line : Lines(GetString(n)))
                EXPECT_LT(Width(helpB, line), 187) << n << ": " << plat::Utf16To8(line);
        EXPECT_LT(Width(help, GetString(20) + u" WWWWWWWWWW"), 300);
        EXPECT_LT(Width(help, GetString(21)), 200);
        EXPECT_LT(Width(help, GetString(22)), 187);
        EXPECT_LT(Width(helpB, GetString(700)), 187);
    });
}

// The same lines laid out the way the game lays them out at run time: the
// text block's wrapping keeps a margin of the last letter and the space after
// it, so a line a few pixels short of the width still breaks. Each help line
// keeps the lines it was broken into by hand, and the block ends above the
// free-play link 72 pixels below its top (a third line there covered it). The
// player's line keeps room for a ten-letter name (the name box stops typing
// where a longer one would wrap).
TEST_F(LayoutFit, MainMenuBlocksKeepTheirLines) {
    InEveryLanguage([&] {
        plat::ImageFontRef helpB = Font("FONT_HELP_B"), help = Font("FONT_HELP");
        ASSERT_TRUE(helpB && help);
        auto& g = plat::Gfx();
        TGraphicsStateGuard keep;
        g.SetScale(1, 1);
        g.SetImageFont(helpB);
        constexpr int kHelpWidth = 187, kRoomAboveLink = 72;
        for (int n : {1, 2, 3, 4, 5, 56}) {
            const std::u16string text = GetString(n);
            const int height = DrawTextBlock(0, 0, text, kHelpWidth, 1, 0);
            EXPECT_EQ(height / g.TextHeight(), int(Lines(text).size())) << n << ": " << plat::Utf16To8(text);
            EXPECT_LE(height, kRoomAboveLink) << n << ": " << plat::Utf16To8(text);
        }
        g.SetImageFont(help);
        EXPECT_TRUE(FitsOnOneLine(GetString(21), 200)) << plat::Utf16To8(GetString(21));
        EXPECT_TRUE(FitsOnOneLine(GetString(20) + u" WWWWWWWWWW", 300)) << plat::Utf16To8(GetString(20));
    });
}

// The prizes window shows the name of the prize under the pointer centred in
// its width, in FONT_MAIN.
TEST_F(LayoutFit, PrizeNamesFitThePrizesWindow) {
    InEveryLanguage([&] {
        plat::ImageFontRef f = Font("FONT_MAIN");
        ASSERT_TRUE(f);
        int width = 0;
        for (const sdXMLnode* e = gui_->firstchild; e; e = e->NextNode)
            if (e->Tag == "window" && XmlGetAttribute(e, "id") == "window_prizes")
                if (TVectorRef v = XmlGetAttributeVector(e, "size")) width = int(v->x);
        ASSERT_GT(width, 0);
        for (int n = 200; n <= 217; ++n) EXPECT_LE(Width(f, GetString(n)), width - 2 * kFrameBorder) << n;
    });
}

// Every character of the language's texts is in every font that draws words
// (the points font draws only the score's digits): a letter a font lacks is
// left out of the word on screen without a trace.
TEST_F(LayoutFit, EveryFontHasEveryLetter) {
    InEveryLanguage([&] {
        std::u16string letters;
        for (size_t n = 1; n < StringTable.size(); ++n)
            for (char16_t c : StringTable[n])
                if (c > 32 && letters.find(c) == std::u16string::npos) letters += c;
        int fonts = 0;
        for (const TResRef& r : ResManager->Resources) {
            if (!dynamic_cast<TResImageFont*>(r.get()) || r->name == "font_points") continue;
            plat::ImageFontRef f = Font(r->name);
            ASSERT_TRUE(f) << r->name << " does not load";
            std::string lacking;
            for (char16_t c : letters)
                if (f->CharToGlyph(int(c)) < 0) lacking += plat::Utf16To8(std::u16string(1, c));
            EXPECT_EQ(lacking, "") << r->name << " (" << r->FileName << ") has no glyph for these";
            ++fonts;
        }
        EXPECT_GT(fonts, 5);
    });
}

}  // namespace
