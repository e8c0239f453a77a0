// Any MIDI file as a song: the lead part is picked (or named), the chart
// generator of the content build writes the three complexities from it, and
// the synthesizer renders the lead as guitar.ogg and the rest as song.ogg.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "import/smfread.h"

namespace songimport {

// One part of a file: the notes of one channel of one track.
struct MidiPart {
    int track = 0;  // index into MidiSong::tracks
    int channel = 0;
    std::string name;  // the track's name
    int notes = 0;
    int distinctPitches = 0;
    double monophonic = 0;  // share of notes that sound alone
    int medianPitch = 0;
    double score = 0;  // how much it sounds like a melody
};

// Every part with notes except drums (channel 10), best melody first.
std::vector<MidiPart> RankParts(const MidiSong& song);

// The part for --lead: a 1-based track number or a track name (any case);
// empty picks the best melody. False with the reason when nothing matches.
bool ChooseLead(const MidiSong& song, const std::string& lead, MidiPart& out, std::string& why);

// Writes notes.mid, guitar.ogg and song.ogg of a MIDI file into dir.
// musicMs gets the length of the music.
bool ImportMidiInto(const std::string& midiPath, const std::string& dir, const std::string& lead,
                    const std::string& soundFont, const std::function<void(float, const std::string&)>& progress,
                    double& musicMs, std::string& notes, std::string& why);

// The sound font: RI_SOUNDFONT, else the General MIDI font of the system.
std::string DefaultSoundFont();
// Whether the synthesizer program and the sound font are installed; when
// not, why says which packages to install.
bool SynthesizerReady(const std::string& font, std::string& why);

}  // namespace songimport
