/*
 * Checks the source line by line and gathers every error with its line number instead of stopping
 * at the first one; bytes are produced only when no error occurred. Entries are collected in a map
 * keyed by number, so output is sorted whatever the source order. Each text is converted to UTF-16
 * and appended as little-endian code units.
 */
#include "strtable.h"

#include <cstdio>
#include <map>

#include "platform/text.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && IsBlank(s[a])) ++a;
    while (b > a && (IsBlank(s[b - 1]) || s[b - 1] == '\r')) --b;
    return s.substr(a, b - a);
}

void Put16(std::vector<uint8_t>& out, const std::u16string& s) {
    for (char16_t c : s) {
        // Low byte first, matching the FF FE byte-order mark.
        out.push_back(uint8_t(c & 0xFF));
        out.push_back(uint8_t(c >> 8));
    }
}

// Clean UTF-8 without control characters: what the game can show as written.
bool CleanText(const std::string& s, std::u16string& wide) {
    // Tabs inside the text are refused too; only those at the ends were trimmed away.
    for (unsigned char c : s)
        if (c < 32 || c == 127) return false;
    wide = plat::Utf8To16(s);
    // Text that does not come back byte for byte after conversion to UTF-16 and back is refused.
    return plat::Utf16To8(wide) == s;
}

}  // namespace

StringTableBuild BuildStringTable(const std::string& source, const std::string& sourceName, const std::string& header) {
    StringTableBuild result;
    auto fail = [&](int line, const std::string& what) {
        result.errors.push_back(sourceName + ":" + std::to_string(line) + ": " + what);
    };

    std::u16string wideHeader;
    if (!CleanText(header, wideHeader)) fail(0, "the header is not clean UTF-8 without control characters");

    std::string text = source;
    // A UTF-8 byte-order mark at the start is dropped.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);

    struct Entry {
        std::u16string text;
        int line;
    };
    std::map<int, Entry> entries;
    size_t pos = 0;
    int lineNo = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = Trim(text.substr(pos, end - pos));
        // On a last line without a newline, pos passes the end and the loop stops.
        pos = end + 1;
        ++lineNo;
        if (line.empty() || line[0] == '#') continue;

        size_t i = 0;
        int number = 0;
        while (i < line.size() && i < 4 && line[i] >= '0' && line[i] <= '9') number = number * 10 + (line[i++] - '0');
        if (i == 0 || i > 3 || (i < line.size() && !IsBlank(line[i]))) {
            fail(lineNo, "expected an entry number of 1 to 3 digits, then white space");
            continue;
        }
        // Catches "0" and "000".
        if (number < 1) {
            fail(lineNo, "entry numbers start at 1 (0 is the header)");
            continue;
        }
        const std::string body = Trim(line.substr(i));
        if (body.empty()) {
            fail(lineNo, "empty text for entry " + std::to_string(number));
            continue;
        }
        std::u16string wide;
        if (!CleanText(body, wide)) {
            fail(lineNo, "text is not clean UTF-8 without control characters");
            continue;
        }
        // The first occurrence is kept, and the message points back to its line.
        auto it = entries.find(number);
        if (it != entries.end()) {
            fail(lineNo, "duplicate entry " + std::to_string(number) + " (first on line " +
                             std::to_string(it->second.line) + ")");
            continue;
        }
        entries[number] = Entry{wide, lineNo};
    }
    // Reported at the last line number, and only when nothing else failed.
    if (entries.empty() && result.errors.empty()) fail(lineNo, "no entries");
    if (!result.errors.empty()) return result;

    std::vector<uint8_t>& out = result.bytes;
    out = {0xFF, 0xFE};  // byte-order mark, little-endian
    // The game reads the header like an entry (number from the first three
    // characters, text from the fifth), so it is written as entry 0.
    Put16(out, u"  0 " + wideHeader);
    Put16(out, u"\r\n");
    for (const auto& [number, e] : entries) {
        char num[8];
        // Right-aligns in three characters: 7 becomes "  7 " and 123 becomes "123 ". Numbers are
        // at most 999, so the buffer suffices.
        std::snprintf(num, sizeof num, "%3d ", number);
        Put16(out, plat::Utf8To16(num));
        Put16(out, e.text);
        Put16(out, u"\r\n");
    }
    return result;
}
