// Writes the importer's fixtures into a folder, for the command-line, end-to-end
// and benchmark runs: five_lane_mid/ and five_lane_chart/ (song folders),
// player_opus_stems/ (a folder as players' downloads are: an Expert part only
// whose first note comes early, Windows-made names and song.ini, the backing
// as Opus stems: bass at 110 Hz, drums at 330 Hz, the guitar at 440 Hz) and
// general_midi.mid; with a count, library/ too: that many small song folders
// in artists' and albums' folders, as a player's library is kept.
//   make_song_fixtures OUT [LIBRARY_SONGS]
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "gm_fixture.h"
#include "player_folders.h"
#include "song_fixtures.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: make_song_fixtures OUT [LIBRARY_SONGS]\n");
        return 2;
    }
    std::filesystem::path out(argv[1]);
    std::filesystem::create_directories(out);
    songfix::WriteFolder(out / "five_lane_mid", "mid");
    songfix::WriteFolder(out / "five_lane_chart", "chart");
    const std::filesystem::path p = out / "player_opus_stems";
    std::filesystem::create_directories(p);
    playerfix::WriteExpertOnlyMid(p / "Notes.mid", 40, 120, 1);
    songfix::WriteText(p / "Song.ini", "[Song]\r\nName = Stems \x96 Opus\r\nArtist = The Testers\r\n");
    playerfix::WriteTone(p / "Guitar.opus", playerfix::Kind::Opus, 20, 440);
    playerfix::WriteTone(p / "bass.opus", playerfix::Kind::Opus, 20, 110);
    playerfix::WriteTone(p / "drums.opus", playerfix::Kind::Opus, 20, 330);
    std::vector<uint8_t> gm = songfix::GeneralMidiSong(10);
    songfix::WriteText(out / "general_midi.mid", std::string(gm.begin(), gm.end()));
    const int library = argc == 3 ? std::atoi(argv[2]) : 0;
    if (library > 0) {
        const std::filesystem::path tone = out / "tone.ogg";
        playerfix::WriteTone(tone, playerfix::Kind::Ogg, 2, 220, 44100, 1);
        for (int i = 0; i < library; ++i) {
            const std::filesystem::path d = out / "library" / ("Band " + std::to_string(i % 37)) /
                                            ("Album " + std::to_string(i % 7)) / ("Song " + std::to_string(i));
            std::filesystem::create_directories(d);
            songfix::WriteText(d / "song.ini", "[song]\nname = Song " + std::to_string((i * 7919) % library) +
                                                   "\nartist = Band " + std::to_string(i % 37) + "\nalbum = Album " +
                                                   std::to_string(i % 7) + "\n");
            songfix::WriteText(d / "notes.chart", songfix::ChartText());
            std::filesystem::copy_file(tone, d / "song.ogg");
        }
        std::filesystem::remove(tone);
    }
    return 0;
}
