// Small fixture writers for the data layer's tests. Everything is written byte
// by byte from the documented layouts, not with the code under test.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/archive.h"
#include "platform/pixmap.h"
#include "support.h"

namespace datatest {

inline void Put32(std::string& out, int32_t v) {
    for (int i = 0; i < 4; ++i) out += char(uint8_t(uint32_t(v) >> (8 * i)));
}

struct HandEntry {
    std::string name;  // stored as given (the caller decides case and separators)
    std::string data;
    int32_t sizeOverride = -1;  // when >= 0, the directory claims this size
};

// An archive: count, then 108-byte directory records (name + 3, padded with
// spaces, size, offset), then the data in order.
inline std::string HandPak(const std::vector<HandEntry>& entries) {
    std::string out;
    Put32(out, int32_t(entries.size()));
    int32_t offset = 4 + 108 * int32_t(entries.size());
    for (const auto& e : entries) {
        std::string name = e.name;
        name.resize(100, ' ');
        for (char c : name) out += char(uint8_t(c) + 3);
        Put32(out, e.sizeOverride >= 0 ? e.sizeOverride : int32_t(e.data.size()));
        Put32(out, offset);
        offset += int32_t(e.data.size());
    }
    for (const auto& e : entries) out += e.data;
    return out;
}

// A UTF-16 little-endian file with a byte-order mark; lines joined with CR LF.
inline std::string Utf16Lines(const std::vector<std::u16string>& lines, bool finalNewline = true) {
    std::string out = "\xFF\xFE";
    for (size_t i = 0; i < lines.size(); ++i) {
        for (char16_t c : lines[i]) out += char(c & 0xFF), out += char(c >> 8);
        if (i + 1 < lines.size() || finalNewline) out += std::string("\r\0\n\0", 4);
    }
    return out;
}

// Writes a PNG whose pixels come from fn(x, y) as 0xAARRGGBB.
inline void WritePng(const std::string& path, int w, int h, const std::function<uint32_t(int, int)>& fn) {
    auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent);
    plat::Pixmap pm(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pm.At(x, y) = fn(x, y);
    ASSERT_TRUE(plat::SavePngFile(pm, path)) << path;
}

inline std::string ReadFile(const std::string& path) {
    std::vector<uint8_t> b;
    plat::ReadFileBytes(path, b);
    return std::string(b.begin(), b.end());
}

// Runs the test inside a fresh temporary folder (the game's working directory)
// with the archive directory forgotten before and after.
struct InTempDir : testsupport::InTempDir {
    InTempDir() { ResetPakDirectory(); }
    ~InTempDir() { ResetPakDirectory(); }
};

}  // namespace datatest
