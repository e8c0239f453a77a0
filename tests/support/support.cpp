#include "support.h"

#include <fstream>
#include <random>

namespace testsupport {

TempDir::TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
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

}  // namespace testsupport
