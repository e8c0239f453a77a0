/*
 * Checks the platform byte streams: an in-memory buffer read and written in little-endian order,
 * windowed views onto a shared parent stream, and file streams opened by path. Reads past any end
 * give zeros rather than failing, and seeks clamp the position and report false when out of range.
 * Backslashes in paths are turned into slashes before opening. WriteFileAtomic must replace a file
 * wholly, leave no temporary behind, and keep the old file when the write cannot finish. Each file
 * test works inside a TempDir, which is deleted with all its contents when the test ends.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/stream.h"

namespace fs = std::filesystem;

namespace {

// Owns a fresh directory under /tmp for one test; mkdtemp fills in the trailing X's of the
// template in place and creates the directory.
class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/ri_platform_XXXXXX";
        path_ = mkdtemp(tmpl);
    }
    // remove_all deletes the folder and everything written into it, so a test leaves nothing
    // behind.
    ~TempDir() { fs::remove_all(path_); }
    // Joins with a slash, so dir / "" names the folder itself, which the tests use as a path that
    // is not a file.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

TEST(MemoryStream, LittleEndianRoundTrip) {
    plat::MemoryStream m;
    m.WriteByte(0xAB);
    m.WriteShort(-2);
    m.WriteInt(0x12345678);
    m.WriteFloat(1.5f);
    // Eleven bytes: 1 + 2 + 4 + 4 for the byte, short, int and float, with no padding between
    // them.
    const std::vector<uint8_t> expect = {0xAB, 0xFE, 0xFF, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0xC0, 0x3F};
    EXPECT_EQ(m.Data(), expect);
    // Writing left the position at the end, so it must be rewound before the values can be read
    // back.
    ASSERT_TRUE(m.Seek(0));
    EXPECT_EQ(m.ReadByte(), 0xAB);
    EXPECT_EQ(m.ReadShort(), -2);
    EXPECT_EQ(m.ReadInt(), 0x12345678);
    EXPECT_EQ(m.ReadFloat(), 1.5f);
    EXPECT_TRUE(m.Eof());
}

TEST(MemoryStream, ReadingPastTheEndGivesZeros) {
    plat::MemoryStream m({0x01, 0x02, 0x03});
    EXPECT_EQ(m.ReadUInt(), 0x00030201u);  // the missing byte reads as 0
    // The short read left the position at the end, so each further read yields zero, whatever its
    // width.
    EXPECT_EQ(m.ReadInt(), 0);
    EXPECT_EQ(m.ReadUShort(), 0);
    EXPECT_TRUE(m.Eof());
}

TEST(MemoryStream, SeekClampsAndReports) {
    plat::MemoryStream m({1, 2, 3, 4});
    // A target past the size fails but still moves the position to the end, here 4; a negative
    // target is clamped to 0.
    EXPECT_FALSE(m.Seek(10));
    EXPECT_EQ(m.Pos(), 4);
    EXPECT_FALSE(m.Seek(-1));
    EXPECT_EQ(m.Pos(), 0);
    EXPECT_TRUE(m.Seek(2));
    m.WriteInt(-1);  // writing past the end grows the buffer
    // From position 2 the four bytes reach 6, two past the old size of 4.
    EXPECT_EQ(m.Size(), 6);
}

TEST(SubStream, EndsAtItsOwnEnd) {
    auto parent = std::make_shared<plat::MemoryStream>(std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    // A window of 4 bytes from offset 3 of the parent covers bytes 3 to 6, with positions counted
    // from the window's start.
    plat::SubStream sub(parent, 3, 4);
    EXPECT_EQ(sub.Size(), 4);
    EXPECT_EQ(sub.ReadAll(), (std::vector<uint8_t>{3, 4, 5, 6}));
    EXPECT_TRUE(sub.Eof());
    // Reads past the window's end give zero, not the parent's next byte 7.
    EXPECT_EQ(sub.ReadByte(), 0);
    ASSERT_TRUE(sub.Seek(2));
    // Window position 2 is parent offset 5, so the little-endian short has 5 as its low byte and 6
    // as its high byte.
    EXPECT_EQ(sub.ReadUShort(), 0x0605);
    // Two views of one parent do not disturb each other.
    plat::SubStream other(parent, 0, 2);
    EXPECT_EQ(other.ReadByte(), 0);
    ASSERT_TRUE(sub.Seek(0));
    EXPECT_EQ(sub.ReadByte(), 3);
    // other keeps its own position 1, even though sub read and seeked in between.
    EXPECT_EQ(other.ReadByte(), 1);
}

TEST(SubStream, WindowPastTheParentIsCut) {
    auto parent = std::make_shared<plat::MemoryStream>(std::vector<uint8_t>{1, 2, 3});
    // The requested length of 100 is cut to what the parent holds from offset 2: 3 - 2 = 1 byte.
    plat::SubStream sub(parent, 2, 100);
    EXPECT_EQ(sub.Size(), 1);
    // An offset beyond the parent's size gives an empty window rather than a failure.
    plat::SubStream beyond(parent, 50, 10);
    EXPECT_EQ(beyond.Size(), 0);
    EXPECT_TRUE(beyond.ReadAll().empty());
}

TEST(Paths, BackslashesBecomeSlashes) {
    EXPECT_EQ(plat::NormalisePath("media\\songs\\a\\notes.mid"), "media/songs/a/notes.mid");
}

TEST(Files, WriteReadAndExists) {
    TempDir dir;
    const std::string p = dir / "data.bin";
    {
        plat::StreamRef w = plat::OpenFileWrite(p);
        ASSERT_TRUE(w);
        w->WriteInt(7);
        w->WriteShort(-3);
        // 4 bytes of int plus 2 of short.
        EXPECT_EQ(w->Pos(), 6);
    }
    EXPECT_TRUE(plat::FileExists(p));
    EXPECT_FALSE(plat::FileExists(dir / "missing"));
    EXPECT_FALSE(plat::FileExists(dir / ""));  // a folder is not a file
    plat::StreamRef r = plat::OpenFileRead(p);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Size(), 6);
    EXPECT_EQ(r->ReadInt(), 7);
    EXPECT_EQ(r->ReadShort(), -3);
    EXPECT_TRUE(r->Eof());
    // A file stream reads zeros past its end, as the memory stream does.
    EXPECT_EQ(r->ReadInt(), 0);
    // Opening fails, and the reference tests false, both for a missing file and for a folder.
    EXPECT_FALSE(plat::OpenFileRead(dir / "missing"));
    EXPECT_FALSE(plat::OpenFileRead(dir / ""));
}

TEST(Files, BackslashPathsOpen) {
    TempDir dir;
    fs::create_directories(dir / "media/songs");
    // The file is written with slashes and read back through a backslashed path, which is
    // normalised as in the Paths test.
    ASSERT_TRUE(plat::WriteFileAtomic(dir / "media/songs/x.dat", std::vector<uint8_t>{5}));
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(plat::ReadFileBytes(dir / "media\\songs\\x.dat", bytes));
    EXPECT_EQ(bytes, std::vector<uint8_t>{5});
}

TEST(WriteFileAtomic, ReplacesWholeFileAndLeavesNoTemp) {
    TempDir dir;
    const std::string p = dir / "User.dat";
    ASSERT_TRUE(plat::WriteFileAtomic(p, std::vector<uint8_t>(1000, 1)));
    // The 2-byte write must replace the 1000-byte file, not just overwrite its start.
    ASSERT_TRUE(plat::WriteFileAtomic(p, std::vector<uint8_t>{9, 8}));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(plat::ReadFileBytes(p, bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{9, 8}));
    EXPECT_FALSE(fs::exists(p + ".tmp"));
}

TEST(WriteFileAtomic, FailureKeepsTheOldFile) {
    TempDir dir;
    // The target is a folder: the rename must fail, and nothing is left behind.
    const std::string folder = dir / "options.dat";
    fs::create_directories(folder + "/inside");
    EXPECT_FALSE(plat::WriteFileAtomic(folder, std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(fs::is_directory(folder + "/inside"));
    EXPECT_FALSE(fs::exists(folder + ".tmp"));

    // The temporary cannot be created (its name is taken by a folder): the old file stays.
    const std::string p = dir / "User.dat";
    ASSERT_TRUE(plat::WriteFileAtomic(p, std::vector<uint8_t>{4, 5}));
    // A folder under the temporary's name makes the next write fail before the old file is
    // touched.
    fs::create_directories(p + ".tmp");
    EXPECT_FALSE(plat::WriteFileAtomic(p, std::vector<uint8_t>{6, 6, 6}));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(plat::ReadFileBytes(p, bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{4, 5}));
}

TEST(WriteFileAtomic, MissingFolderFails) {
    TempDir dir;
    // WriteFileAtomic does not create missing parent folders.
    EXPECT_FALSE(plat::WriteFileAtomic(dir / "no/such/folder/f.dat", std::vector<uint8_t>{1}));
}

}  // namespace
