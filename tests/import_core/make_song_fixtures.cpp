// Writes the importer's fixtures into a folder, for the command-line, end-to-end
// and benchmark runs: five_lane_mid/ and five_lane_chart/ (song folders) and
// general_midi.mid.
//   make_song_fixtures OUT
#include <cstdio>
#include <filesystem>

#include "gm_fixture.h"
#include "song_fixtures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_song_fixtures OUT\n");
        return 2;
    }
    std::filesystem::path out(argv[1]);
    std::filesystem::create_directories(out);
    songfix::WriteFolder(out / "five_lane_mid", "mid");
    songfix::WriteFolder(out / "five_lane_chart", "chart");
    std::vector<uint8_t> gm = songfix::GeneralMidiSong(10);
    songfix::WriteText(out / "general_midi.mid", std::string(gm.begin(), gm.end()));
    return 0;
}
