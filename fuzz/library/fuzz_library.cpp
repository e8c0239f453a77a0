/*
 * Parses up to 1 MiB of arbitrary text as a song library cache, requires every song read to have a
 * findable folder, a non-negative length, at most 15 parts and a fingerprint, and requires its
 * written text to parse back to identical text.
 */
#include <cstdint>
#include <cstdlib>
#include <string>

#include "import/library.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    songimport::LibraryCache a;
    a.Parse(std::string(reinterpret_cast<const char*>(data), size));
    for (const songimport::LibrarySong& s : a.Songs())
        if (s.folder.empty() || s.lengthMs < 0 || s.parts > 15 || !s.fingerprint || !a.Find(s.folder)) std::abort();
    const std::string text = a.Text();
    songimport::LibraryCache b;
    b.Parse(text);
    if (b.Text() != text) std::abort();
    return 0;
}
