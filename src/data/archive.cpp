/*
 * Reads and writes the data archive. The directory is read lazily into PakFiles the first time
 * OpenPakStream or PakFileExists needs it, and PakLoaded records that it was read;
 * ResetPakDirectory forces another read. A lookup tries the loose file on disk first and only then
 * the archive entry whose padded, lower-cased name key matches. WritePakFile builds a whole
 * archive in memory with the same name encoding and writes it in one go.
 */
#include "data/archive.h"

#include <sys/stat.h>

#include <set>

#include "platform/text.h"

std::string PakPath = "media/data.pak";
std::vector<TPakFile> PakFiles;
int PakLoaded = 0;

std::string ReadPakName(plat::Stream& stream, int count) {
    // A count of zero or less reads nothing.
    if (count <= 0) return {};
    std::string out(size_t(count), '\0');
    size_t got = 0;
    while (got < out.size()) {
        size_t r = stream.Read(out.data() + got, out.size() - got);
        if (r == 0) break;
        got += r;
    }
    // Missing bytes read as 0 like every other short read of a stream.
    for (size_t i = got; i < out.size(); ++i) out[i] = 0;
    // Each byte minus 3, modulo 256.
    for (char& c : out) c = char((unsigned char)c - 3);
    return out;
}

std::string PakNameKey(const std::string& path) {
    // "A.png" becomes "a.png" followed by 95 spaces, the form stored in the directory.
    std::string key = path.substr(0, kPakNameLen);
    key.resize(kPakNameLen, ' ');
    return plat::ToLower(key);
}

std::vector<TPakFile> ReadPakDirectoryFrom(plat::Stream& archive) {
    std::vector<TPakFile> out;
    const int64_t fileSize = archive.Size();
    archive.Seek(0);
    int32_t count = archive.ReadInt();
    if (count <= 0 || fileSize < 4) return out;
    // Only entries the file really holds: a garbage count must not make us
    // allocate or loop for entries that are not there.
    int64_t fit = (fileSize - 4) / kPakEntryLen;
    // For example, a 220-byte file holds (220 - 4) / 108 = 2 entries, whatever the count says.
    int64_t n = count < fit ? count : fit;
    if (n <= 0) return out;

    std::vector<uint8_t> dir(size_t(n) * kPakEntryLen);
    archive.Seek(4);
    size_t got = 0;
    while (got < dir.size()) {
        size_t r = archive.Read(dir.data() + got, dir.size() - got);
        if (r == 0) break;
        got += r;
    }
    // A short read keeps only the whole entries that actually arrived.
    n = int64_t(got / kPakEntryLen);
    out.resize(size_t(n));
    for (int64_t i = 0; i < n; ++i) {
        const uint8_t* e = dir.data() + i * kPakEntryLen;
        TPakFile& f = out[size_t(i)];
        f.FileName.resize(kPakNameLen);
        for (int k = 0; k < kPakNameLen; ++k) f.FileName[size_t(k)] = char(uint8_t(e[k] - 3));
        auto le = [](const uint8_t* b) {
            // Assembled byte by byte, so the host's byte order does not matter.
            return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
        };
        // The size sits at byte 100 of an entry and the offset at byte 104.
        int64_t size = le(e + 100), offset = le(e + 104);
        // Keep the entry inside the file so its stream cannot reach past it.
        if (offset < 0) offset = 0;
        if (offset > fileSize) offset = fileSize;
        if (size < 0) size = 0;
        // For example, offset 1000 and size 500 in a 1200-byte file leave a size of 200.
        if (size > fileSize - offset) size = fileSize - offset;
        f.Size = int32_t(size);
        f.Offset = int32_t(offset);
    }
    return out;
}

void ReadPakDirectory() {
    PakFiles.clear();
    // If the archive cannot be opened, PakFiles stays empty but PakLoaded is still set, so there
    // is no retry until ResetPakDirectory.
    if (plat::StreamRef s = plat::OpenFileRead(PakPath)) PakFiles = ReadPakDirectoryFrom(*s);
    PakLoaded = 1;
}

void ResetPakDirectory() {
    PakFiles.clear();
    PakLoaded = 0;
}

plat::StreamRef OpenPakEntry(const plat::StreamRef& archive, const TPakFile& entry) {
    if (!archive) return nullptr;
    // A null archive gives a null stream.
    return std::make_shared<plat::SubStream>(archive, entry.Offset, entry.Size);
}

namespace {

const TPakFile* FindEntry(const std::string& path) {
    const std::string key = PakNameKey(path);
    // A linear scan; among duplicate names, the first wins.
    for (const TPakFile& f : PakFiles)
        if (f.FileName == key) return &f;
    return nullptr;
}

bool ExistsOnDisk(const std::string& path) {
    struct stat st;
    // stat also succeeds for folders, so a folder counts as existing.
    return ::stat(plat::NormalisePath(path).c_str(), &st) == 0;
}

}  // namespace

plat::StreamRef OpenPakStream(const std::string& path) {
    if (!PakLoaded) ReadPakDirectory();
    if (plat::StreamRef loose = plat::OpenFileRead(path)) return loose;
    const TPakFile* f = FindEntry(path);
    if (!f) return nullptr;
    // Each entry gets its own handle on the archive so several can be open at once.
    return OpenPakEntry(plat::OpenFileRead(PakPath), *f);
}

int PakFileExists(const std::string& path) {
    if (!PakLoaded) ReadPakDirectory();
    if (ExistsOnDisk(path)) return 1;
    return FindEntry(path) ? 1 : 0;
}

bool WritePakFile(const std::string& outPath, const std::vector<PakSource>& entries, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    std::set<std::string> seen;
    // The data starts right after the directory.
    int64_t offset = 4 + int64_t(entries.size()) * kPakEntryLen;
    std::vector<uint8_t> out;
    out.reserve(size_t(offset));
    auto put32 = [&](int64_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint64_t(v) >> (8 * i)));
    };
    put32(int64_t(entries.size()));
    for (const PakSource& e : entries) {
        if (e.name.empty()) return fail("empty entry name");
        if (e.name.size() > size_t(kPakNameLen)) return fail("name longer than 100 characters: " + e.name);
        std::string key = PakNameKey(e.name);
        // Names are compared by key, so names that differ only in case or trailing spaces collide.
        if (!seen.insert(key).second) return fail("two entries named " + plat::ToLower(e.name));
        for (char c : key) out.push_back(uint8_t((unsigned char)c + 3));
        // Every entry's end must fit the signed 32-bit fields.
        if (offset + int64_t(e.data.size()) > INT32_MAX) return fail("archive larger than 2 GiB");
        put32(int64_t(e.data.size()));
        put32(offset);
        offset += int64_t(e.data.size());
    }
    // The data goes in directory order, so each entry sits at the offset recorded for it.
    for (const PakSource& e : entries) out.insert(out.end(), e.data.begin(), e.data.end());
    // Every check runs before this write, so a failed build writes nothing.
    if (!plat::WriteFileAtomic(outPath, out)) return fail("cannot write " + outPath);
    return true;
}
