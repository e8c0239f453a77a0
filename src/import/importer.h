// The song importer shared by the ri-import tool and the game: a song folder
// in the five-lane format (or, later, any MIDI file) becomes a folder of the
// game's own: notes.mid (chart code), guitar.ogg, song.ogg and song.ini.
// Everything is written into a hidden folder next to the destination and
// renamed into place at the end, so a failed import leaves nothing behind.
#pragma once
#include <functional>
#include <string>

#include "game/inplace.h"
#include "import/convert.h"
#include "import/stems.h"

namespace songimport {

struct ImportOptions {
    std::string name;       // folder name in the songs folder; empty: from the song
    std::string lead;       // MIDI files: the lead track (name or 1-based number)
    std::string soundFont;  // MIDI files: the General MIDI sound font
    // Called with 0..1 and what is being done; may come from a worker thread.
    std::function<void(float, const std::string&)> progress;
};

struct ImportResult {
    bool ok = false;
    std::string reason;  // one line when !ok
    std::string name;    // the folder name chosen
    std::string folder;  // the full path written
    std::string notes;   // what the import decided, one line each (difficulties, dropped events)
};

// Imports a song folder, a MIDI file (a chart of the five-lane format given
// as a file brings its folder) or a .zip of one or more song folders. The
// folder is named after the song's title; a title the songs folder has
// already gets the artist, then a number.
ImportResult Import(const std::string& source, const std::string& songsFolder, const ImportOptions& options = {});

// A players' song folder read and converted in memory: what both the
// importer and playing in place start from.
struct SongFolder {
    SongIni ini;  // song.ini, or what notes.chart says of the song
    FiveLaneChart chart;
    std::vector<Stem> stems;  // guitar first when there is one
    double musicSeconds = 0;  // the longest stem
    Conversion conversion;    // the chart in our code, lead-in resolved
};
bool ReadSongFolder(const std::string& folder, SongFolder& out, std::string& why);
// What a conversion decided, one line each (for the importer's report).
std::string ConversionNotes(const Conversion& conv);

// A library song made ready to play where it is: its chart converted to the
// game's code in memory, its stems named as they are (nothing mixed, nothing
// copied), and the lead-in the chart was moved by. False with the reason
// when the folder cannot be played.
bool PrepareInPlace(const std::string& folder, TInPlaceSong& out, std::string& why);

// A .zip of song folders: checked (no entry outside its folder, sizes within
// limits) before anything is written, unpacked into a hidden folder of the
// songs folder and each song folder in it imported. ok when at least one was;
// notes name each one and why any other failed.
ImportResult ImportZip(const std::string& zipPath, const std::string& songsFolder, const ImportOptions& options = {});

// A name safe as one folder inside the songs folder ("" when nothing is left).
std::string SafeFolderName(const std::string& wanted);

// Length of an Ogg Vorbis file in seconds; < 0 when it cannot be read.
double OggSeconds(const std::string& path);

}  // namespace songimport
