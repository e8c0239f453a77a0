// The audio of a players' song folder: its stems, found by any of the names
// and file types players use (matched without regard to case), measured
// without decoding them, and mixed or re-encoded a block at a time, so a
// stem-hour never sits in memory.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace songimport {

// The files of one folder by lower-cased name ("Song.OGG" is found as "song.ogg").
class FolderFiles {
public:
    explicit FolderFiles(const std::string& dir);
    // The real path of a file of that lower-cased name; "" when there is none.
    std::string Find(const std::string& lowerName) const;
    const std::string& Dir() const { return dir_; }
    // Lower-cased names, sorted.
    const std::vector<std::pair<std::string, std::string>>& All() const { return files_; }

private:
    std::string dir_;
    std::vector<std::pair<std::string, std::string>> files_;  // lower-cased name, real name
};

// The audio file types a stem may have, in the order they are looked for.
extern const char* const kAudioExtensions[5];
// Every stem name, ending with a null; the first is the lead ("guitar"), the
// rest the backing (a folder's preview clip is no part of the song).
extern const char* const kStemNames[15];

struct Stem {
    std::string name;  // "guitar", "bass", ...
    std::string path;
    int channels = 0;
    int rate = 0;
    int64_t frames = 0;
    double Seconds() const { return rate > 0 ? double(frames) / rate : 0; }
};

// Opens an audio file of any of the types above and reads its layout.
// False with the reason when it is not one.
bool ProbeAudio(const std::string& path, Stem& out, std::string& why);

// The stems of a folder: guitar first when it has one, then the backing in
// kStemNames order; a stem name met with several file types counts once
// (the first type in kAudioExtensions). False when one cannot be read.
bool FindStems(const FolderFiles& folder, std::vector<Stem>& out, std::string& why);

// The stem a song's preview plays: the first backing stem of the folder
// (song, then rhythm, bass...), the guitar when it has nothing else; "" when
// it has no audio.
std::string PreviewStem(const std::string& dir);

// Audio files a `.chart` names ([Song] MusicStream, GuitarStream) count as
// the song and guitar stems when the folder has them.
void AddNamedStem(const FolderFiles& folder, const std::string& name, const std::string& file,
                  std::vector<Stem>& stems);

// Writes the stems summed into one stereo Ogg Vorbis file at `rate`, after
// leadInMs of silence and for `seconds` of music in all. Stems at other
// rates are resampled, stems with more than two channels folded to two; the
// sum is scaled once so that it never clips. Nothing is decoded whole.
bool MixStems(const std::vector<Stem>& stems, const std::string& outPath, int rate, double leadInMs, double seconds,
              std::string& why);

}  // namespace songimport
