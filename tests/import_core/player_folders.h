// Song folders built the way players' downloads are: stems of every name and
// audio type (written with libsndfile), one difficulty only, Windows names
// and code pages, charts with open notes and old track names, zipped.
#pragma once
#include <zip.h>

#include <filesystem>
#include <string>
#include <vector>

#include "audio_files.h"
#include "game/midiwrite.h"
#include "song_fixtures.h"

namespace playerfix {

namespace fs = std::filesystem;

using audiofix::Info;
using audiofix::Kind;
using audiofix::Peak;
using audiofix::ToneShare;
using audiofix::WriteTone;

// An Expert part of sixteenths at `bpm` (`count` notes walking the lanes),
// the first `firstBeat` beats in; written as notes.mid under the track name.
inline void WriteExpertOnlyMid(const fs::path& p, int count, double bpm, double firstBeat = 4,
                               const std::string& track = "PART GUITAR") {
    const int ppq = 480;
    smf::Song s;
    s.ppqn = ppq;
    s.tempos = {{0, uint32_t(60000000.0 / bpm)}};
    smf::Track& g = s.AddTrack(track);
    for (int i = 0; i < count; ++i) g.Note(int64_t(firstBeat * ppq) + i * ppq / 4, 60, 96 + i % 5, 100);
    std::vector<uint8_t> b = smf::Write(s);
    songfix::WriteText(p, std::string(b.begin(), b.end()));
}

// Zips the files of a folder under `prefix` (which may be "").
inline bool ZipFolder(const fs::path& dir, const fs::path& zipPath, const std::string& prefix) {
    int err = 0;
    zip_t* z = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) return false;
    for (const auto& e : fs::directory_iterator(dir)) {
        zip_source_t* src = zip_source_file(z, e.path().c_str(), 0, -1);
        if (!src || zip_file_add(z, (prefix + e.path().filename().string()).c_str(), src, ZIP_FL_ENC_UTF_8) < 0) {
            zip_discard(z);
            return false;
        }
    }
    return zip_close(z) == 0;
}

}  // namespace playerfix
