/*
 * Implements the helpers declared in support.h: a randomly named temporary folder removed with its
 * whole tree, the built data folder (found only if its res.xml exists), and a silent WAV whose
 * little-endian RIFF header is written by hand.
 */
#include "support.h"

#include <fstream>
#include <random>

namespace testsupport {

TempDir::TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    // A name that already exists makes create_directory return false, so another is drawn; after
    // 100 tries the constructor throws.
    for (int i = 0; i < 100; ++i) {
        auto p = base / ("ri-test-" + std::to_string(rd()));
        if (std::filesystem::create_directory(p)) {
            path = p;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
    auto p = path / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string DataDir() {
    std::string dir = RI_DATA_DIR;
    if (std::filesystem::exists(std::filesystem::path(dir) / "res.xml")) return dir;
    return {};
}

std::string SilentWav(uint32_t ms) {
    std::string b;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(char((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](uint16_t v) {
        b.push_back(char(v & 0xff));
        b.push_back(char(v >> 8));
    };
    b += "RIFF";
    // Counts the 36 header bytes after this field plus the data, e.g. 136 for 100 ms.
    u32(36 + ms);
    b += "WAVEfmt ";
    u32(16);
    u16(1);     // PCM
    u16(1);     // mono
    u32(1000);  // rate
    u32(1000);  // bytes per second
    u16(1);
    u16(8);
    b += "data";
    u32(ms);
    // One unsigned 8-bit sample per millisecond; 128 is the midpoint, so silence.
    b.append(ms, char(128));
    return b;
}

}  // namespace testsupport
