// The song importer shared by the ri-import tool and the game: a song folder
// in the five-lane format (or, later, any MIDI file) becomes a folder of the
// game's own: notes.mid (chart code), guitar.ogg, song.ogg and song.ini.
// Everything is written into a hidden folder next to the destination and
// renamed into place at the end, so a failed import leaves nothing behind.
#pragma once
#include <functional>
#include <string>

#include "import/convert.h"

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

ImportResult Import(const std::string& source, const std::string& songsFolder, const ImportOptions& options = {});

// A name safe as one folder inside the songs folder ("" when nothing is left).
std::string SafeFolderName(const std::string& wanted);

// Length of an Ogg Vorbis file in seconds; < 0 when it cannot be read.
double OggSeconds(const std::string& path);

}  // namespace songimport
