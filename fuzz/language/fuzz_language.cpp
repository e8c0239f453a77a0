// The two readers of the language: the locale variables and a translated
// string table read over the English one, on arbitrary bytes.
//
// Input: four NUL-separated values (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), then
// the rest split in two at its middle: an English table and a translation.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/language.h"
#include "data/strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string all(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> vars;
    size_t at = 0;
    while (vars.size() < 4) {
        const size_t end = all.find('\0', at);
        if (end == std::string::npos) break;
        vars.push_back(all.substr(at, end - at));
        at = end + 1;
    }
    vars.resize(4);
    const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    const std::string code = lang::FromEnvironment([&](const char* var) -> const char* {
        for (int i = 0; i < 4; ++i)
            if (std::string(var) == names[i]) return vars[size_t(i)].empty() ? nullptr : vars[size_t(i)].c_str();
        return nullptr;
    });
    // Always one of ours.
    if (!lang::Find(code)) std::abort();

    const size_t rest = std::min(at, size), half = rest + (size - rest) / 2;
    const std::vector<uint8_t> english(data + rest, data + half), translation(data + half, data + size);
    StringTable.assign(size_t(StringTableSize), std::u16string());
    LoadStringTableFrom(english);
    const std::vector<std::u16string> base = StringTable;
    LoadStringTableOver(english, translation);
    // Where English has words, the player never gets an empty text.
    for (size_t n = 1; n < base.size(); ++n)
        if (!base[n].empty() && (n >= StringTable.size() || StringTable[n].empty())) std::abort();
    return 0;
}
