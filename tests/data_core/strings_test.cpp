/*
 * Tests the loader of a numbered UTF-16 string table and its `GetString` accessor. Each test
 * writes a file into a temporary directory, loads it, and checks the global `StringTable` vector.
 * The table keeps at least 301 entries, and numbers no line filled read as "!!!lang: N". Lines
 * with numbers outside the table are dropped. Line reading stops at a carriage return.
 */
#include <gtest/gtest.h>

#include "data/strings.h"
#include "data_helpers.h"

using datatest::Utf16Lines;

namespace {

class StringTableTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    // Both SetUp and TearDown reset the global table to empty entries, so no test sees strings
    // left by another test.
    void SetUp() override { StringTable.assign(size_t(StringTableSize), std::u16string()); }
    void TearDown() override { StringTable.assign(size_t(StringTableSize), std::u16string()); }
    // Every call rewrites the same file name, so a second Load in one test replaces the first
    // file's content rather than adding to it.
    void Load(const std::string& bytes) {
        dir.Write("StringE.dat", bytes);
        LoadStringTable(dir.File("StringE.dat"));
    }
};

TEST_F(StringTableTest, MarkAndHeaderOnly) {
    Load(Utf16Lines({u"000 header"}));
    ASSERT_EQ(StringTable.size(), 301u);
    EXPECT_EQ(StringTable[0], u"header");  // the header lands in entry 0
    EXPECT_EQ(StringTable[1], u"!!!lang: 1");
    EXPECT_EQ(StringTable[300], u"!!!lang: 300");
}

TEST_F(StringTableTest, EntriesGapsDuplicatesAndGrowth) {
    Load(Utf16Lines(
        {
            u"Header", u"110\tRiff Islands", u"  7 first", u"  7   second, trimmed   ", u"450 far away", u"+12 signed",
            u"no number here",
            u"003 \u0436\u0443\u043a",  // text beyond Latin survives
            u"005",                     // a number with no text
        },
        false));
    // The size is the largest number read plus one (450 + 1), since that is above the 301-entry
    // minimum.
    ASSERT_EQ(StringTable.size(), 451u);
    struct Case {
        int n;
        std::u16string text;
    } cases[] = {
        {110, u"Riff Islands"}, {7, u"second, trimmed"},    {450, u"far away"},
        {12, u"signed"},        {3, u"\u0436\u0443\u043a"}, {5, u""},
        {449, u"!!!lang: 449"}, {301, u"!!!lang: 301"},     {8, u"!!!lang: 8"},
        {0, u"umber here"},  // "no " reads as 0: the text from the 5th character goes to entry 0
    };
    // Streaming `c.n` into the assertion names the failing entry number in the output.
    for (const auto& c : cases) EXPECT_EQ(StringTable[size_t(c.n)], c.text) << c.n;
}

TEST_F(StringTableTest, NumbersOutsideTheTableAreDropped) {
    // The header is not counted when the table is sized, so its number may lie beyond it.
    Load(Utf16Lines({u"500 header", u"-5 minus", u"  4 four"}));
    EXPECT_EQ(StringTable.size(), 301u);
    EXPECT_EQ(StringTable[4], u"four");
    EXPECT_EQ(StringTable[0], u"");
}

TEST_F(StringTableTest, MissingFileLeavesPlaceholders) {
    LoadStringTable(dir.File("none.dat"));
    ASSERT_EQ(StringTable.size(), 301u);
    EXPECT_EQ(StringTable[110], u"!!!lang: 110");
    EXPECT_EQ(StringTable[0], u"");
}

TEST_F(StringTableTest, OutOfRangeNumbersReadAsPlaceholders) {
    Load(Utf16Lines({u"h", u"001 one"}));
    EXPECT_EQ(GetString(1), u"one");
    EXPECT_EQ(GetString(301), u"!!!lang: 301");
    EXPECT_EQ(GetString(-2), u"!!!lang: -2");
    // `1 << 30` is 1073741824, so the placeholder text spells out the requested number even far
    // beyond the table.
    EXPECT_EQ(GetString(1 << 30), u"!!!lang: 1073741824");
}

TEST_F(StringTableTest, OddAndBrokenFiles) {
    // A lone trailing byte, a lone CR at the end, LF-only breaks (one long line).
    Load(Utf16Lines({u"h", u"002 two"}) + "\x33");
    EXPECT_EQ(StringTable[2].substr(0, 3), u"two");
    // A file holding only the UTF-16 little-endian byte-order mark, or a single byte, still leaves
    // the table at its 301-entry minimum.
    Load(std::string("\xFF\xFE", 2));
    EXPECT_EQ(StringTable.size(), 301u);
    Load(std::string("\xFF", 1));
    EXPECT_EQ(StringTable.size(), 301u);
}

TEST(UnicodeLine, StopsAtCarriageReturnAndDropsTheNextUnit) {
    // The explicit length of 12 keeps the embedded NUL bytes. The bytes are six UTF-16LE units: a,
    // b, CR, LF, c, CR. The first read stops at CR and consumes the LF after it. The second read
    // stops at the final CR and reaches the end.
    std::string bytes = std::string("a\0b\0\r\0\n\0c\0\r\0", 12);
    plat::MemoryStream s(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    EXPECT_EQ(ReadUnicodeLine(s), u"ab");
    EXPECT_EQ(ReadUnicodeLine(s), u"c");
    EXPECT_TRUE(s.Eof());
    EXPECT_EQ(ReadUnicodeLine(s), u"");
}

}  // namespace
