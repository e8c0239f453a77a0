// The string table builder: what it writes is what the game's reader reads
// back, and sources the game would show wrongly are refused.
#include <gtest/gtest.h>

#include "data/strings.h"
#include "strtable.h"

namespace {

// Feeds the builder a source with a UTF-8 byte-order mark, a comment line, padding around a
// tab-separated entry, a CR LF ending and a blank line, then reads the result back through the
// game's own loader rather than by inspecting the bytes.
TEST(StringTableBuild, GameReadsBackEveryEntryAsWritten) {
    const std::string source =
        "\xEF\xBB\xBF# comment\n"
        "110 Riff Islands\n"
        "  7\tpadded   \r\n"
        "\n"
        "5 caf\xC3\xA9 \\n two lines\n"
        "999 last\n";
    // The third argument becomes entry 0, which is why the cases below refuse a source that
    // numbers an entry 0.
    const StringTableBuild b = BuildStringTable(source, "s.txt", "Header");
    ASSERT_TRUE(b.errors.empty()) << b.errors.front();
    LoadStringTableFrom(b.bytes);
    // The table runs to the highest number written: entry 999 gives 1000 slots.
    EXPECT_EQ(StringTable.size(), 1000u);
    EXPECT_EQ(GetString(0), u"Header");
    EXPECT_EQ(GetString(110), u"Riff Islands");
    EXPECT_EQ(GetString(7), u"padded");
    // The two-character backslash-n is kept as written, not turned into a line break.
    EXPECT_EQ(GetString(5), u"caf\u00e9 \\n two lines");
    EXPECT_EQ(GetString(999), u"last");
    // A number the source never names reads back as the placeholder for that number.
    EXPECT_EQ(GetString(6), StringPlaceholder(6));
}

TEST(StringTableBuild, RefusesWhatTheGameWouldMisread) {
    struct Case {
        const char* what;
        std::string source, header;
    } cases[] = {
        {"duplicate number", "1 a\n1 b\n", "H"},
        {"four digits", "1000 a\n", "H"},
        {"number glued to the text", "12abc\n", "H"},
        {"no number", "hello\n", "H"},
        {"entry 0 is the header", "0 a\n", "H"},
        {"empty text", "3\n", "H"},
        {"control character inside", "3 a\x01z\n", "H"},
        {"tab inside", "3 a\tz\n", "H"},
        {"broken UTF-8", "3 a\xC3(\n", "H"},
        {"no entries at all", "# nothing\n", "H"},
    };
    // Each bad source must give at least one error and no bytes at all, so a refused source never
    // yields a partial table.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StringTableBuild b = BuildStringTable(c.source, "s.txt", c.header);
        EXPECT_FALSE(b.errors.empty());
        EXPECT_TRUE(b.bytes.empty());
    }
}

}  // namespace
