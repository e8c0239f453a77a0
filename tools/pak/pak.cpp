// ri-pak: builds, lists and unpacks the game's data archive (media/data.pak).
//   ri-pak build <folder> <out.pak>   every file under folder, named by its path
//                                     relative to folder ("/" separators, lower case),
//                                     in byte order of those names
//   ri-pak list <pak>                 one line per entry: name, size, offset (tabs)
//   ri-pak extract <pak> <folder>     writes every entry under folder
// Reading goes through the game's own archive code.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "data/archive.h"
#include "platform/stream.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: ri-pak build <folder> <out.pak>\n"
                 "       ri-pak list <pak>\n"
                 "       ri-pak extract <pak> <folder>\n");
    return 2;
}

std::string TrimPadding(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

bool OpenDirectory(const std::string& pak, plat::StreamRef& file, std::vector<TPakFile>& dir) {
    file = plat::OpenFileRead(pak);
    if (!file) {
        std::fprintf(stderr, "ri-pak: cannot open %s\n", pak.c_str());
        return false;
    }
    dir = ReadPakDirectoryFrom(*file);
    return true;
}

int Build(const std::string& folder, const std::string& out) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        std::fprintf(stderr, "ri-pak: %s is not a folder\n", folder.c_str());
        return 1;
    }
    std::vector<PakSource> entries;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        PakSource e;
        e.name = plat::ToLower(fs::relative(it->path(), folder).generic_string());
        if (!plat::ReadFileBytes(it->path().string(), e.data)) {
            std::fprintf(stderr, "ri-pak: cannot read %s\n", it->path().c_str());
            return 1;
        }
        entries.push_back(std::move(e));
    }
    if (ec) {
        std::fprintf(stderr, "ri-pak: cannot walk %s: %s\n", folder.c_str(), ec.message().c_str());
        return 1;
    }
    // Same files, same bytes: the order must not depend on the file system.
    std::sort(entries.begin(), entries.end(), [](const PakSource& a, const PakSource& b) { return a.name < b.name; });
    std::string err;
    if (!WritePakFile(out, entries, &err)) {
        std::fprintf(stderr, "ri-pak: %s\n", err.c_str());
        return 1;
    }
    std::printf("%zu files packed into %s\n", entries.size(), out.c_str());
    return 0;
}

int List(const std::string& pak) {
    plat::StreamRef file;
    std::vector<TPakFile> dir;
    if (!OpenDirectory(pak, file, dir)) return 1;
    for (const TPakFile& f : dir) std::printf("%s\t%d\t%d\n", TrimPadding(f.FileName).c_str(), f.Size, f.Offset);
    return 0;
}

// An entry name must stay inside the target folder.
bool SafeName(const std::string& name) {
    if (name.empty() || name[0] == '/') return false;
    for (const auto& part : fs::path(name))
        if (part == "..") return false;
    return true;
}

int Extract(const std::string& pak, const std::string& folder) {
    plat::StreamRef file;
    std::vector<TPakFile> dir;
    if (!OpenDirectory(pak, file, dir)) return 1;
    int failed = 0;
    for (const TPakFile& f : dir) {
        std::string name = plat::NormalisePath(TrimPadding(f.FileName));
        if (!SafeName(name)) {
            std::fprintf(stderr, "ri-pak: skipping entry with unsafe name '%s'\n", name.c_str());
            ++failed;
            continue;
        }
        fs::path target = fs::path(folder) / name;
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        std::vector<uint8_t> bytes = OpenPakEntry(file, f)->ReadAll();
        if (!plat::WriteFileAtomic(target.string(), bytes)) {
            std::fprintf(stderr, "ri-pak: cannot write %s\n", target.c_str());
            ++failed;
        }
    }
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "build") return Build(args[1], args[2]);
    if (args.size() == 2 && args[0] == "list") return List(args[1]);
    if (args.size() == 3 && args[0] == "extract") return Extract(args[1], args[2]);
    return Usage();
}
