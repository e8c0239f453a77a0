// ri-compose: song description -> full.mid, lead.mid, backing.mid, lead.txt
#include <cstdio>
#include <string>

#include "compose.h"
#include "util.h"

// Loads a song description and composes it into a Song. It writes three MIDI files from the same
// song at kPpq: everything, the lead only and the backing only (SongTracks with 0, 1 and 2), plus
// the lead as text. A loop.txt is added only when the song has a loop. Exit code 2 means wrong
// arguments; 1 means a failed load, compose or write.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ri-compose <song.song> <output folder>\n");
        return 2;
    }
    songs::SongDesc desc;
    std::string err;
    if (!songs::LoadSongDesc(argv[1], desc, err)) {
        std::fprintf(stderr, "ri-compose: %s\n", err.c_str());
        return 1;
    }
    songs::Song song;
    if (!songs::Compose(desc, song, err)) {
        std::fprintf(stderr, "ri-compose: %s: %s\n", argv[1], err.c_str());
        return 1;
    }
    std::string dir = argv[2];
    if (!songs::MakeDirs(dir)) {
        std::fprintf(stderr, "ri-compose: cannot create %s\n", dir.c_str());
        return 1;
    }
    // The && chain stops at the first failed write, so the files after it are not attempted.
    bool ok = songs::WriteSmf(dir + "/full.mid", songs::kPpq, songs::SongTracks(song, 0)) &&
              songs::WriteSmf(dir + "/lead.mid", songs::kPpq, songs::SongTracks(song, 1)) &&
              songs::WriteSmf(dir + "/backing.mid", songs::kPpq, songs::SongTracks(song, 2)) &&
              songs::WriteFile(dir + "/lead.txt", songs::LeadText(song));
    // Only songs with a loop length above zero get loop.txt. It holds start and length in seconds,
    // which ri-render's loop mode reads and requires to be longer than one second.
    if (song.loopLen > 0) {
        char buf[128];
        std::snprintf(buf, sizeof buf, "%.6f %.6f\n", song.TickToMs(song.loopStart) / 1000.0,
                      song.TickToMs(song.loopLen) / 1000.0);
        ok = ok && songs::WriteFile(dir + "/loop.txt", buf);
    }
    if (!ok) {
        std::fprintf(stderr, "ri-compose: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
