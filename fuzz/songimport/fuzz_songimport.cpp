// Reads arbitrary bytes as an imported song's chart or song.ini; what comes
// out of a chart must convert into chart code the game reads back without a
// note before zero or two at one instant.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/midi.h"
#include "import/convert.h"
#include "import/fivelane.h"

namespace {

void Require(bool ok) {
    if (!ok) std::abort();
}

// Converts the chart over 0 to 600000 ms, and a refusal must come with a reason. A converted song
// is written as a MIDI file and read back at complexities 1 to 3. Each level must yield exactly
// that level's converted events, in order and at the same times, with no two notes reported at one
// instant.
void CheckConversion(const songimport::FiveLaneChart& chart) {
    songimport::Conversion conv;
    std::string why;
    if (!songimport::ConvertFiveLane(chart, 0, 600000, conv, why)) {
        Require(!why.empty());
        return;
    }
    std::vector<uint8_t> bytes = smf::Write(conv.song);
    for (int c = 1; c <= 3; ++c) {
        TMidiFile f;
        f.Diagnostics = nullptr;
        f.Errors = nullptr;
        f.LoadFromBytes(bytes.data(), bytes.size(), c, "fuzz");
        // conv.events is zero-based while complexities start at 1, hence c - 1.
        Require(f.notes.size() == conv.events[size_t(c - 1)].size());
        Require(f.Info.sameInstant.empty());
        for (size_t i = 0; i < f.notes.size(); ++i) Require(f.notes[i]->StartTime == conv.events[size_t(c - 1)][i].ms);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    // The first byte selects the reader and is then dropped: 0 reads a MIDI chart, 1 a text chart,
    // 2 song.ini. A first byte of 4, for example, gives 4 % 3 = 1, the text chart.
    const uint8_t kind = data[0] % 3;
    ++data;
    --size;
    songimport::FiveLaneChart chart;
    std::string why;
    if (kind == 0) {
        if (songimport::ReadFiveLaneMidi(data, size, chart, why))
            CheckConversion(chart);
        else
            Require(!why.empty());
    } else if (kind == 1) {
        if (songimport::ReadFiveLaneText(std::string(reinterpret_cast<const char*>(data), size), chart, why))
            CheckConversion(chart);
        else
            Require(!why.empty());
    } else {
        songimport::SongIni ini = songimport::ParseSongIni(std::string(reinterpret_cast<const char*>(data), size));
        // Every song.ini value must stay on one line and be at most 1024 bytes long.
        for (auto& [k, v] : ini.values) {
            Require(v.size() <= 256 * 4);
            for (char ch : v) Require(ch != '\n' && ch != '\r');
        }
        (void)ini.Number("delay", 0);
    }
    return 0;
}
