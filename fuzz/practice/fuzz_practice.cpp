// Reads arbitrary bytes as a chart whose markers cut a song into sections, or
// as the file of best practice speeds. Sections must come out in order, end
// to end from 0 to the song's end; the best speeds must read back the same
// after they are written.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/midi.h"
#include "game/practice.h"

namespace {

void Require(bool ok) {
    if (!ok) std::abort();
}

void CheckSections(const uint8_t* data, size_t size) {
    TMidiFile f;
    f.Diagnostics = nullptr;
    f.Errors = nullptr;
    f.LoadFromBytes(data, size, 0, "fuzz");
    Require(f.BeatsPerBar >= 1 && f.BeatsPerBar <= 16);
    for (const TMidiSection& s : f.Sections) Require(!s.name.empty() && s.name.size() <= 64 && s.StartTime >= 0);
    const practice::Meter meter = practice::MeterOf(f);
    Require(meter.beatMs > 0 && meter.beatsPerBar >= 1);
    // A song length from the first bytes: short, long, or shorter than the markers.
    const int lengths[] = {1, 30000, size > 2 ? std::max(1, data[1] << 16 | data[2] << 8) : 5000};
    for (int songMs : lengths) {
        const auto secs = practice::MakeSections(f.Sections, songMs, meter);
        Require(!secs.empty());
        Require(secs.front().startMs == 0 && secs.back().endMs == songMs);
        for (size_t i = 0; i < secs.size(); ++i) {
            Require(secs[i].startMs < secs[i].endMs);
            if (i > 0) Require(secs[i].startMs == secs[i - 1].endMs);
        }
        const practice::Pass p = practice::MakePass(secs, 0, secs.size() - 1, meter);
        Require(p.leadInMs >= 0 && p.leadInMs <= p.fromMs && p.fromMs < p.toMs);
        for (double b : p.countIn) Require(b >= p.leadInMs - 1 && b < p.fromMs);
    }
}

void CheckBest(const uint8_t* data, size_t size) {
    practice::BestSpeeds best;
    best.Parse(std::string(reinterpret_cast<const char*>(data), size));
    const std::string text = best.Text();
    practice::BestSpeeds again;
    again.Parse(text);
    Require(again.Text() == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    if (data[0] % 2 == 0)
        CheckSections(data + 1, size - 1);
    else
        CheckBest(data + 1, size - 1);
    return 0;
}
