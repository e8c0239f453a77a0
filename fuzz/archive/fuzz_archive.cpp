// The archive directory and its entry streams on arbitrary bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "data/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto file = std::make_shared<plat::MemoryStream>(std::vector<uint8_t>(data, data + size));
    std::vector<TPakFile> dir = ReadPakDirectoryFrom(*file);
    if (dir.size() > size / 108) std::abort();  // never more entries than the file holds
    for (const TPakFile& f : dir) {
        if (f.FileName.size() != 100 || f.Size < 0 || f.Offset < 0 || int64_t(f.Offset) + f.Size > int64_t(size))
            std::abort();
        plat::StreamRef s = OpenPakEntry(file, f);
        if (s->ReadAll().size() != size_t(f.Size)) std::abort();  // an entry ends at its end
    }
    file->Seek(4);
    (void)ReadPakName(*file, 100);
    (void)PakNameKey(std::string(reinterpret_cast<const char*>(data), size < 200 ? size : 200));
    return 0;
}
