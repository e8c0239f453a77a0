// The string table loader on arbitrary bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "data/strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StringTable.assign(size_t(StringTableSize), std::u16string());
    LoadStringTableFrom(std::vector<uint8_t>(data, data + size));
    // Three digits at most: the table never grows past 1000 entries.
    if (StringTable.size() < 301 || StringTable.size() > 1000) std::abort();
    for (int n : {-1, 0, 1, 110, 300, 999, 1000, 1 << 30}) (void)GetString(n);
    return 0;
}
