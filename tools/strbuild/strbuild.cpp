// ri-strbuild: turns the readable string source into the game's string table.
//
//   ri-strbuild [--header TEXT] <strings.txt> <StringE.dat>
//
// Source (UTF-8, an optional byte-order mark): one entry per line, its number
// (1..999), white space, then the text. Blank lines and lines whose first
// non-blank character is '#' are ignored. A two-character "\n" stays as it is
// (the text drawer breaks the line there).
//
// Output: 16-bit little-endian text with a byte-order mark, a header line, then
// one line per entry in number order, "NNN text" with the number right-aligned
// in three characters, every line ending in CR LF. The game reads the number
// from the first three characters and the text from the fifth on.
//
// Everything that would make the game show something else than the author
// wrote is refused with the file's name and line: a bad or duplicate number, an
// empty text, broken UTF-8, control characters.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/stream.h"
#include "platform/text.h"

namespace {

struct Entry {
    std::u16string text;
    int line = 0;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && IsBlank(s[a])) ++a;
    while (b > a && (IsBlank(s[b - 1]) || s[b - 1] == '\r')) --b;
    return s.substr(a, b - a);
}

void Put16(std::vector<uint8_t>& out, const std::u16string& s) {
    for (char16_t c : s) {
        out.push_back(uint8_t(c & 0xFF));
        out.push_back(uint8_t(c >> 8));
    }
}

int Usage() {
    std::fprintf(stderr, "usage: ri-strbuild [--header TEXT] <strings.txt> <StringE.dat>\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string header = "Riff Islands - English";
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--header") == 0 && i + 1 < argc) header = argv[++i];
        else if (argv[i][0] == '-' && argv[i][1] == '-') return Usage();
        else files.push_back(argv[i]);
    }
    if (files.size() != 2) return Usage();
    const std::string& src = files[0];
    const std::string& dst = files[1];

    // The game reads a number from the first three characters of every line,
    // the header included: a header starting with digits would become an entry.
    std::string head3 = header.substr(0, 3);
    for (char c : head3)
        if (c >= '0' && c <= '9') {
            std::fprintf(stderr, "ri-strbuild: the header must not start with a number\n");
            return 1;
        }

    std::vector<uint8_t> bytes;
    if (!plat::ReadFileBytes(src, bytes)) {
        std::fprintf(stderr, "ri-strbuild: cannot read %s\n", src.c_str());
        return 1;
    }
    std::string text(bytes.begin(), bytes.end());
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);

    std::map<int, Entry> entries;
    int errors = 0;
    auto fail = [&](int line, const char* what, const std::string& detail = "") {
        std::fprintf(stderr, "%s:%d: %s%s%s\n", src.c_str(), line, what, detail.empty() ? "" : ": ",
                     detail.c_str());
        ++errors;
    };

    size_t pos = 0;
    int lineNo = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string raw = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == '#') continue;

        size_t i = 0;
        int number = 0;
        while (i < line.size() && i < 4 && line[i] >= '0' && line[i] <= '9') number = number * 10 + (line[i++] - '0');
        if (i == 0 || i > 3 || (i < line.size() && !IsBlank(line[i]))) {
            fail(lineNo, "expected an entry number of 1 to 3 digits, then white space", line);
            continue;
        }
        if (number < 1) {
            fail(lineNo, "entry numbers start at 1 (0 is the header)");
            continue;
        }
        const std::string body = Trim(line.substr(i));
        if (body.empty()) {
            fail(lineNo, "empty text for entry", std::to_string(number));
            continue;
        }
        bool bad = false;
        for (unsigned char c : body)
            if (c < 32) bad = true;
        const std::u16string wide = plat::Utf8To16(body);
        if (bad || plat::Utf16To8(wide) != body) {
            fail(lineNo, "text is not clean UTF-8 without control characters");
            continue;
        }
        auto it = entries.find(number);
        if (it != entries.end()) {
            fail(lineNo, "duplicate entry", std::to_string(number) + " (first on line " + std::to_string(it->second.line) + ")");
            continue;
        }
        entries[number] = Entry{wide, lineNo};
    }
    if (errors) return 1;
    if (entries.empty()) {
        std::fprintf(stderr, "ri-strbuild: %s holds no entries\n", src.c_str());
        return 1;
    }

    std::vector<uint8_t> out = {0xFF, 0xFE};  // the byte-order mark, little-endian
    const std::u16string crlf = u"\r\n";
    Put16(out, plat::Utf8To16(header));
    Put16(out, crlf);
    for (const auto& [number, e] : entries) {
        char num[8];
        std::snprintf(num, sizeof num, "%3d ", number);
        Put16(out, plat::Utf8To16(num));
        Put16(out, e.text);
        Put16(out, crlf);
    }
    if (!plat::WriteFileAtomic(dst, out)) {
        std::fprintf(stderr, "ri-strbuild: cannot write %s\n", dst.c_str());
        return 1;
    }
    return 0;
}
