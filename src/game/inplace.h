// A song played where the player keeps it (a folder of the song library):
// its chart already turned into the game's chart code in memory, and its
// audio files played as they are, each stem a track of its own on one clock.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TInPlaceSong {
    std::vector<uint8_t> chart;        // notes.mid in the game's chart code
    std::string guitar;                // the lead's stem (muted on a miss); "" when the song has none
    std::vector<std::string> backing;  // every other stem; the first one keeps the song's time
    uint32_t leadInMs = 0;             // silence before every stem: the chart is that much later already
};
using TInPlaceSongRef = std::shared_ptr<const TInPlaceSong>;
