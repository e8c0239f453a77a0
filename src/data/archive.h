// The data archive (media/data.pak): pictures, animation strips, masks and
// effect files packed behind a directory at the front. A loose file of the same
// path always wins, so single files can be replaced without repacking.
//
// Layout, all integers 32-bit signed little-endian:
//   0                  count
//   4 + 108*i          name of entry i: 100 bytes, each the character + 3 (mod 256);
//                      the path in lower case, padded with spaces to 100
//   4 + 108*i + 100    Size of entry i's data
//   4 + 108*i + 104    Offset of entry i's data from the start of the file
//   (anywhere after)   the entries' bytes, stored plain
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/stream.h"

constexpr int kPakNameLen = 100;
constexpr int kPakEntryLen = 108;

struct TPakFile {
    std::string FileName;  // exactly 100 characters, trailing spaces kept
    int32_t Size = 0;
    int32_t Offset = 0;
};

extern std::string PakPath;             // "media/data.pak"
extern std::vector<TPakFile> PakFiles;  // the directory, in archive order
extern int PakLoaded;

// Opens `path` for reading: the loose file if there is one, else the archive
// entry whose name matches; null when neither exists.
plat::StreamRef OpenPakStream(const std::string& path);
// 1 when `path` is a file or folder on disk or an archive entry.
int PakFileExists(const std::string& path);
// Reads the directory of PakPath into PakFiles. A missing archive is an empty one.
void ReadPakDirectory();
// `count` bytes, each minus 3, all of them.
std::string ReadPakName(plat::Stream& stream, int count);

// The name an entry must carry to be found for `path`: cut or space-padded to
// 100 characters, lower-cased.
std::string PakNameKey(const std::string& path);
// The directory of an archive stream. Entries that the file is too short to
// hold are dropped; sizes and offsets are clamped to the file.
std::vector<TPakFile> ReadPakDirectoryFrom(plat::Stream& archive);
// A stream over one entry of an open archive, ending at the entry's end.
plat::StreamRef OpenPakEntry(const plat::StreamRef& archive, const TPakFile& entry);
// Forgets the directory read so far (the next open reads PakPath again).
void ResetPakDirectory();

// Writes an archive of (name, bytes) in the given order. Names are stored as
// given after lower-casing; false when a name is longer than 100 characters,
// two names collide, the data would pass 2 GiB, or the file cannot be written.
struct PakSource {
    std::string name;
    std::vector<uint8_t> data;
};
bool WritePakFile(const std::string& outPath, const std::vector<PakSource>& entries, std::string* error = nullptr);
