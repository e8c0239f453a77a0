// The string table builder on arbitrary source text: it either refuses the
// source or writes a table that the game's reader loads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "data/strings.h"
#include "strtable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string source(reinterpret_cast<const char*>(data), size);
    const StringTableBuild b = BuildStringTable(source, "fuzz", "Header");
    if (b.errors.empty() == b.bytes.empty()) std::abort();  // exactly one of the two
    if (!b.bytes.empty()) {
        if (b.bytes.size() % 2 != 0 || b.bytes[0] != 0xFF || b.bytes[1] != 0xFE) std::abort();
        LoadStringTableFrom(b.bytes);
        if (GetString(0) != u"Header") std::abort();
    }
    return 0;
}
