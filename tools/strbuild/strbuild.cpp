// ri-strbuild: turns the readable string source into the game's string table.
//
//   ri-strbuild [--header TEXT] <strings.txt> <StringE.dat>
//
// Source (UTF-8): one entry per line, its number (1..999), white space, then
// the text; blank lines and '#' comments are ignored. A two-character "\n"
// stays as it is (the text-block drawer breaks the line there).
//
// Output: 16-bit little-endian text with a byte-order mark, a header line (as
// entry 0, "  0 header", which is where the game stores it), then
// one line per entry in number order, "NNN text" with the number right-aligned
// in three characters, every line ending in CR LF. The game reads the number
// from the first three characters and the text from the fifth on.
//
// Anything that would make the game show something other than what the author
// wrote is refused with the file's name and line: a bad or duplicate number,
// an empty text, broken UTF-8, control characters.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/stream.h"
#include "strtable.h"

int main(int argc, char** argv) {
    std::string header = "Riff Islands - English";
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--header") == 0 && i + 1 < argc) {
            header = argv[++i];
        } else if (std::strncmp(argv[i], "--", 2) == 0) {
            files.clear();
            break;
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.size() != 2) {
        std::fprintf(stderr, "usage: ri-strbuild [--header TEXT] <strings.txt> <StringE.dat>\n");
        return 2;
    }
    std::vector<uint8_t> bytes;
    if (!plat::ReadFileBytes(files[0], bytes)) {
        std::fprintf(stderr, "ri-strbuild: cannot read %s\n", files[0].c_str());
        return 1;
    }
    const StringTableBuild built = BuildStringTable(std::string(bytes.begin(), bytes.end()), files[0], header);
    for (const std::string& e : built.errors) std::fprintf(stderr, "%s\n", e.c_str());
    if (!built.errors.empty()) return 1;
    if (!plat::WriteFileAtomic(files[1], built.bytes)) {
        std::fprintf(stderr, "ri-strbuild: cannot write %s\n", files[1].c_str());
        return 1;
    }
    return 0;
}
