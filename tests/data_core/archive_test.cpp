/*
 * Checks the archive reader and writer against archives built byte by byte with HandPak: name
 * lookup, loose files on disk beating packed ones, streams bounded by their entry, damaged
 * directories and the disguised name encoding. Each test runs in a fresh folder through InTempDir,
 * which forgets the archive directory before and after, so lookups find the media/data.pak written
 * in that folder with no separate read call. DamagedDirectories is the one test that calls
 * ReadPakDirectory itself.
 */
#include <gtest/gtest.h>

#include "data/archive.h"
#include "data/xml.h"
#include "data_helpers.h"

using datatest::HandEntry;
using datatest::HandPak;
using datatest::InTempDir;

namespace {

// Copies the stream's bytes into a string so they compare directly with literals.
std::string ReadAllOf(const plat::StreamRef& s) {
    std::vector<uint8_t> b = s->ReadAll();
    return std::string(b.begin(), b.end());
}

TEST(Archive, NameMatching) {
    InTempDir t;
    t.Write("media/data.pak", HandPak({{"media/gfx/a.png", "AAAA"}, {"media/fx/b.xml", "<b/>"}}));
    struct Case {
        const char* path;
        bool found;
    } cases[] = {
        {"media/gfx/a.png", true},    {"MEDIA/GFX/A.PNG", true},  // the key is lower-cased
        {"media\\gfx\\a.png", false},                             // separators are not the same character
        {"media/gfx/a.png ", true},                               // trailing spaces are the padding
        {" media/gfx/a.png", false},  {"media/gfx/a", false},    {"media/fx/b.xml", true}, {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(PakFileExists(c.path), c.found ? 1 : 0);
        EXPECT_EQ(OpenPakStream(c.path) != nullptr, c.found);
    }
    // Stored names are padded with spaces to 100 characters: "media/gfx/a.png" has 15, so the 16th
    // is a space.
    EXPECT_EQ(PakFiles.size(), 2u);
    EXPECT_EQ(PakFiles[0].FileName.size(), 100u);
    EXPECT_EQ(PakFiles[0].FileName.substr(0, 16), "media/gfx/a.png ");
}

TEST(Archive, EntryStreamEndsAtTheEntryEnd) {
    InTempDir t;
    t.Write("media/data.pak", HandPak({{"one.xml", "<a x=\"1\"/>"}, {"two.bin", "0123456789"}, {"three", "<z/>"}}));
    plat::StreamRef s = OpenPakStream("two.bin");
    ASSERT_TRUE(s);
    // Size is the entry's own 10 bytes, not the archive's.
    EXPECT_EQ(s->Size(), 10);
    EXPECT_EQ(ReadAllOf(s), "0123456789");
    EXPECT_TRUE(s->Eof());
    // The XML reader stops at the entry's end, not at the archive's.
    sdXMLnodeRef doc = XmlOpen(OpenPakStream("one.xml"));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->Tag, "a");
    EXPECT_EQ(doc->childcount, 0);
    // Several entries may be open at once (a picture and its mask).
    plat::StreamRef a = OpenPakStream("one.xml"), b = OpenPakStream("three");
    EXPECT_EQ(ReadAllOf(b), "<z/>");
    EXPECT_EQ(ReadAllOf(a), "<a x=\"1\"/>");
}

TEST(Archive, LooseFileWins) {
    InTempDir t;
    t.Write("media/data.pak", HandPak({{"media/gfx/a.png", "packed"}}));
    t.Write("media/gfx/a.png", "loose");
    EXPECT_EQ(ReadAllOf(OpenPakStream("media/gfx/a.png")), "loose");
    // On disk the game's backslashes are accepted.
    EXPECT_EQ(ReadAllOf(OpenPakStream("media\\gfx\\a.png")), "loose");
    // Loose files are found with or without an archive, folders exist too.
    t.Write("extra.txt", "x");
    EXPECT_EQ(PakFileExists("extra.txt"), 1);
    EXPECT_EQ(PakFileExists("media/gfx"), 1);
}

// With no archive the directory stays empty, yet PakLoaded still reads 1 and loose files are
// served.
TEST(Archive, MissingOrEmptyArchiveServesOnlyLooseFiles) {
    {
        InTempDir t;
        t.Write("a.png", "x");
        EXPECT_EQ(OpenPakStream("b.png"), nullptr);
        EXPECT_TRUE(OpenPakStream("a.png"));
        EXPECT_EQ(PakLoaded, 1);
        EXPECT_TRUE(PakFiles.empty());
    }
    {
        InTempDir t;
        t.Write("media/data.pak", HandPak({}));
        EXPECT_EQ(PakFileExists("anything"), 0);
        EXPECT_TRUE(PakFiles.empty());
    }
}

// Records are 108 bytes after a 4-byte count, so cutting at 4 + 108 + 50 leaves only the first
// record whole.
TEST(Archive, DamagedDirectories) {
    std::string good = HandPak({{"a", "AAAA"}, {"b", "BB"}, {"c", "C"}});
    std::string hugeCount = good;
    // Put32 writes little-endian, so these bytes make the count 2147483647; the reader keeps the 3
    // records the file really holds.
    hugeCount[0] = '\xFF', hugeCount[1] = '\xFF', hugeCount[2] = '\xFF', hugeCount[3] = '\x7F';
    std::string negative = good;
    // Setting the top bit of the count's high byte makes it negative, which yields no entries.
    negative[3] = '\x80';
    struct Case {
        const char* what;
        std::string bytes;
        size_t entries;
    } cases[] = {
        {"cut inside the second record", good.substr(0, 4 + 108 + 50), 1},
        {"cut inside the count", good.substr(0, 2), 0},
        {"empty file", "", 0},
        {"a count far beyond the file", hugeCount, 3},  // as many records as the file holds
        {"a negative count", negative, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InTempDir t;
        t.Write("media/data.pak", c.bytes);
        ReadPakDirectory();
        EXPECT_EQ(PakFiles.size(), c.entries);
    }
}

TEST(Archive, EntriesReachingPastTheFileAreCut) {
    InTempDir t;
    // Entry a claims 1000000 bytes; reading stops at the file's end, so it runs on into b's data.
    std::string pak = HandPak({{"a", "12345", 1000000}, {"b", "xy"}});
    t.Write("media/data.pak", pak);
    plat::StreamRef s = OpenPakStream("a");
    ASSERT_TRUE(s);
    // Stops at the archive's end: the entry's bytes and whatever follows it, nothing more.
    EXPECT_EQ(ReadAllOf(s), "12345xy");
    EXPECT_EQ(ReadAllOf(OpenPakStream("b")), "xy");
}

TEST(Archive, FirstOfTwoEqualNamesWins) {
    InTempDir t;
    t.Write("media/data.pak", HandPak({{"same", "first"}, {"same", "second"}}));
    EXPECT_EQ(ReadAllOf(OpenPakStream("same")), "first");
}

TEST(Archive, NamesAreDisguisedByThree) {
    // Each byte is the character plus 3: 'd' gives 'a', 35 gives a space, and 2 and 0 give 0xFF
    // and 0xFD.
    plat::MemoryStream s(std::vector<uint8_t>{'d', 'e', 'f', 35, 2, 0});
    // 0, 1 and 2 wrap round to the top of the byte range.
    EXPECT_EQ(ReadPakName(s, 6), std::string("abc \xFF\xFD", 6));
    EXPECT_EQ(PakNameKey("A/B.PNG").substr(0, 8), "a/b.png ");
    // Keys are lower-cased and padded or cut to exactly 100 characters.
    EXPECT_EQ(PakNameKey(std::string(120, 'x')), std::string(100, 'x'));
}

TEST(Archive, WriterProducesTheDocumentedLayout) {
    InTempDir t;
    std::string err;
    ASSERT_TRUE(WritePakFile("out.pak", {{"Media/A.png", {'1', '2'}}, {"b", {'3'}}}, &err)) << err;
    // The writer lower-cases names, so its output must match HandPak fed the lower-cased names
    // byte for byte.
    EXPECT_EQ(datatest::ReadFile("out.pak"), HandPak({{"media/a.png", "12"}, {"b", "3"}}));

    // A 101-character name is refused, with the limit named in the message.
    EXPECT_FALSE(WritePakFile("bad.pak", {{std::string(101, 'n'), {}}}, &err));
    EXPECT_NE(err.find("100"), std::string::npos);
    EXPECT_FALSE(WritePakFile("bad.pak", {{"A", {}}, {"a", {}}}, &err));  // same name once lower-cased
    // Neither refused write leaves a file behind.
    EXPECT_FALSE(std::filesystem::exists("bad.pak"));
}

}  // namespace
