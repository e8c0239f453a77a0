// A .zip of song folders, imported from a scratch file into a scratch songs
// folder. Whatever the bytes, the import ends (with a reason or a song), and
// the folder around the songs folder holds nothing new afterwards: no entry
// escaped, no half-unpacked folder was left behind.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "import/importer.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (4u << 20)) return 0;
    static const fs::path root = fs::temp_directory_path() / ("fuzz_zip_" + std::to_string(getpid()));
    const fs::path songs = root / "songs", zip = root / "in.zip";
    fs::create_directories(songs);
    {
        std::ofstream f(zip, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    songimport::ImportResult r = songimport::ImportZip(zip.string(), songs.string());
    if (!r.ok && r.reason.empty()) std::abort();  // a failure always says why
    for (const fs::directory_entry& e : fs::directory_iterator(root))
        if (e.path() != songs && e.path() != zip) std::abort();  // written outside the songs folder
    for (const fs::directory_entry& e : fs::directory_iterator(songs))
        if (e.path().filename().string()[0] == '.') std::abort();  // an unpacking or an import left half done
    std::error_code ec;
    fs::remove_all(songs, ec);
    return 0;
}
