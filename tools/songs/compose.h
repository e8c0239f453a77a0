// The composer: turns a song description into a multi-track song.
#pragma once
#include <string>

#include "smf.h"
#include "song.h"

namespace songs {

// Returns false with a message when the description cannot be composed
// (unknown style, bad progression).
bool Compose(const SongDesc& desc, Song& out, std::string& err);

// MIDI tracks of the song: which = 0 everything, 1 the lead guitar only,
// 2 everything but the lead guitar. Tails of `tailMs` follow the last note.
std::vector<SmfTrack> SongTracks(const Song& song, int which, double tailMs = 2500);

// The lead part with its flags, sections and crashes, as text for the chart
// generator (lead.txt).
std::string LeadText(const Song& song);

}  // namespace songs
