/*
 * File helpers whose errors come back as a bool or are dropped, never thrown. WriteFile leaves
 * identical content alone; otherwise it writes a ".tmp" sibling and renames it over the target.
 */
#include "util.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace songs {

bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::stringstream ss;
    ss << f.rdbuf();
    out = ss.str();
    return true;
}

bool WriteFile(const std::string& path, const std::string& data) {
    // Unchanged content keeps its file and time stamp, so the build does not
    // redo the expensive steps that depend on it.
    std::string old;
    // A failed read, such as a missing file, just falls through to writing.
    if (ReadFile(path, old) && old == data) return true;
    std::string tmp = path + ".tmp";
    {
        // The stream closes at the end of this block, flushing the data before the rename.
        std::ofstream f(tmp, std::ios::binary);
        if (!f) return false;
        f.write(data.data(), std::streamsize(data.size()));
        if (!f) return false;
    }
    std::error_code ec;
    // On failure the temporary file is removed and the target stays as it was.
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

void Touch(const std::string& path) {
    std::error_code ec;
    // Any error is ignored.
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now(), ec);
}

bool MakeDirs(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // Also true when the directory already existed.
    return std::filesystem::is_directory(path, ec);
}

}  // namespace songs
