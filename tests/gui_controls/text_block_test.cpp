#include "fixture.h"

namespace guitest {
namespace {

class TextBlockTest : public GuiTest {
protected:
    // Lays out and draws, returning the height; Lines() then gives the drawn rows.
    int Block(const std::u16string& text, int width, int centred, float x = 0, float y = 0) {
        rec->Clear();
        return DrawTextBlock(x, y, text, width, centred, 1);
    }
    // The drawn text grouped by row (y), with each row's first x.
    struct Row {
        float y, x;
        std::u16string text;
    };
    std::vector<Row> Rows() const {
        std::vector<Row> rows;
        for (const auto& g : Text()) {
            if (rows.empty() || rows.back().y != g.y) rows.push_back({g.y, g.x, u""});
            rows.back().text.push_back(g.c);
        }
        return rows;
    }
};

TEST_F(TextBlockTest, WrapsBeforeTheWordThatWouldReachTheWidth) {
    struct Case {
        const char* name;
        std::u16string text;
        int width;
        int height;
        std::vector<std::u16string> rows;
    } cases[] = {
        // 4 + 1 + 4 letters make 170; the third word's first letter is tested as
        // 170 + 20 + 20 >= 200, so it starts the second line.
        {"three words", u"AAAA BBBB CCCC", 200, 20, {u"AAAA BBBB", u"CCCC"}},
        // The last C is tested as 250 + 20 + 20: the line needs more than 270.
        {"three words, just too wide", u"AAAA BBBB CCCC", 270, 20, {u"AAAA BBBB", u"CCCC"}},
        {"three words, wide enough", u"AAAA BBBB CCCC", 271, 10, {u"AAAA BBBB CCCC"}},
        {"a word wider than the line", u"ABCDEFGHIJKL", 100, 10, {u"ABCDEFGHIJKL"}},
        {"a long word after a short one", u"AA ABCDEFGHIJKL", 100, 20, {u"AA", u"ABCDEFGHIJKL"}},
        {"backslash n breaks", u"AB\\nCD", 500, 20, {u"AB", u"CD"}},
        {"a real line feed is ignored", u"AB\nCD", 500, 10, {u"ABCD"}},
        {"empty text is one line", u"", 100, 10, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Block(c.text, c.width, 0), c.height);
        auto rows = Rows();
        ASSERT_EQ(rows.size(), c.rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].text, c.rows[i]);
            EXPECT_EQ(rows[i].y, float(10 * i));
            EXPECT_EQ(rows[i].x, 0);
        }
    }
    // The real line feed takes no room: C follows B directly.
    Block(u"AB\nCD", 500, 0);
    EXPECT_EQ(Text()[2].x, 40);
}

TEST_F(TextBlockTest, CharactersAdvanceByTheirWidthFromTheTruncatedStart) {
    Block(u"AB CD", 500, 0, 10.7f, 20.9f);
    const auto t = Text();
    ASSERT_EQ(t.size(), 5u);  // the space is drawn too
    const float xs[] = {10, 30, 50, 55, 75};
    for (size_t i = 0; i < t.size(); ++i) {
        EXPECT_EQ(t[i].x, xs[i]);
        EXPECT_EQ(t[i].y, 20);
    }
}

TEST_F(TextBlockTest, CentredLinesSitOnTheMiddleOfTheWidth) {
    Block(u"AAAA BBBB CCCC", 200, 1, 0, 0);
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    // "AAAA BBBB" is 165 wide: half of every character is taken off 100 one at a
    // time, truncating after each (the space's 2.5 becomes 3).
    EXPECT_EQ(rows[0].x, 17);
    EXPECT_EQ(rows[1].x, 60);  // 100 - 4 x 10
    // Odd widths: x moves by trunc(width / 2).
    Block(u"AB", 101, 1, 0, 0);
    EXPECT_EQ(Rows()[0].x, 30);
}

TEST_F(TextBlockTest, MeasuringDrawsNothingAndGivesTheSameHeight) {
    rec->Clear();
    EXPECT_EQ(DrawTextBlock(0, 0, u"AAAA BBBB CCCC DDDD EEEE", 200, 1, 0), 30);
    EXPECT_TRUE(Text().empty());
    EXPECT_EQ(Block(u"AAAA BBBB CCCC DDDD EEEE", 200, 1), 30);
}

TEST_F(TextBlockTest, FollowsTheFontHeightAndWithoutAFontDrawsNothing) {
    font->height = 16;
    EXPECT_EQ(Block(u"AB\\nCD\\nEF", 500, 0), 48);
    plat::Gfx().SetImageFont(nullptr);
    rec->Clear();
    EXPECT_EQ(DrawTextBlock(0, 0, u"AAAA BBBB CCCC", 10, 1, 1), 0);
    for (const auto& c : rec->calls) EXPECT_TRUE(c.skipped);
}

}  // namespace
}  // namespace guitest
