#include "data/strings.h"

#include "data/xml.h"

int32_t StringTableSize = 300;
std::vector<std::u16string> StringTable(size_t(300));

std::u16string ReadUnicodeLine(plat::Stream& stream) {
    std::u16string line;
    while (!stream.Eof()) {
        char16_t u = char16_t(stream.ReadUShort());
        if (u == 13) {
            if (!stream.Eof()) stream.ReadUShort();
            break;
        }
        line += u;
    }
    return line;
}

std::u16string StringPlaceholder(int n) { return u"!!!lang: " + U(std::to_string(n).c_str()); }

std::u16string GetString(int n) {
    if (n < 0 || size_t(n) >= StringTable.size()) return StringPlaceholder(n);
    return StringTable[size_t(n)];
}

namespace {

// The entry number in a line's first three characters.
int LineNumber(const std::u16string& line) {
    std::string head;
    for (size_t i = 0; i < 3 && i < line.size(); ++i) head += line[i] < 128 ? char(line[i]) : '?';
    return StrToWhole(head);
}

std::u16string Trim(const std::u16string& s) {
    size_t a = 0, b = s.size();
    while (a < b && s[a] <= 32) ++a;
    while (b > a && s[b - 1] <= 32) --b;
    return s.substr(a, b - a);
}

}  // namespace

void LoadStringTableFrom(const std::vector<uint8_t>& bytes) {
    int highest = StringTableSize;
    {
        plat::MemoryStream s(bytes);
        s.ReadUShort();      // byte-order mark
        ReadUnicodeLine(s);  // header
        while (!s.Eof()) {
            int n = LineNumber(ReadUnicodeLine(s));
            if (n > highest) highest = n;  // three characters: never above 999
        }
    }
    StringTable.resize(size_t(highest) + 1);
    for (int n = 1; n <= highest; ++n) StringTable[size_t(n)] = StringPlaceholder(n);

    // Second pass from the top, header included: the header lands in entry 0.
    plat::MemoryStream s(bytes);
    s.ReadUShort();
    while (!s.Eof()) {
        std::u16string line = ReadUnicodeLine(s);
        int n = LineNumber(line);
        // No entry has a negative number; and the header, not counted above,
        // may carry a number beyond the table.
        if (n < 0 || size_t(n) >= StringTable.size()) continue;
        StringTable[size_t(n)] = line.size() > 4 ? Trim(line.substr(4)) : std::u16string();
    }
}

void LoadStringTableOver(const std::vector<uint8_t>& english, const std::vector<uint8_t>& translation) {
    LoadStringTableFrom(english);
    const std::vector<std::u16string> base = StringTable;
    LoadStringTableFrom(translation);
    if (StringTable.size() < base.size()) StringTable.resize(base.size());
    for (size_t n = 1; n < base.size(); ++n) {
        const std::u16string& mine = StringTable[n];
        if (mine.empty() || mine == StringPlaceholder(int(n))) StringTable[n] = base[n];
    }
}

void LoadStringTable(const std::string& path) {
    std::vector<uint8_t> bytes;
    // A missing file reads as one with only the mark and the header: every
    // entry shows its placeholder, so the gap is visible on screen.
    if (!plat::ReadFileBytes(path, bytes)) bytes.clear();
    LoadStringTableFrom(bytes);
}

std::u16string FillCounter(std::u16string text, const std::u16string& value) {
    const std::u16string mark = u"%s";
    for (size_t at = text.find(mark); at != std::u16string::npos; at = text.find(mark, at + value.size()))
        text.replace(at, mark.size(), value);
    return text;
}
