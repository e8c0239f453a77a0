// Practice: the rules of looping a part of a song, with no screen in them.
// A song is cut into sections by its chart's markers (or every four bars
// when it has none); the player loops from one section to another at a
// speed of their choosing, each pass starting a bar early with a count-in,
// and a ramp may raise the speed after a clean pass and lower it after a
// failed one. The best speed at which each section was cleared is kept per
// profile and song in a file of its own (PracticeBest.dat).
#pragma once
#include <map>
#include <string>
#include <vector>

#include "game/midi.h"

namespace practice {

inline constexpr const char* kBestFile = "PracticeBest.dat";

struct Section {
    std::string name;  // as marked ("verse", "Chorus 2"...); empty: four bars of a song without markers
    int startMs = 0;
    int endMs = 0;
    int firstBar = 0;  // 1-based, for the names of a song without markers
};

// How a song's beat and bars fall (from the chart's tempo and time signature).
struct Meter {
    double beatMs = 500;
    int beatsPerBar = 4;
    double BarMs() const { return beatMs * beatsPerBar; }
};
Meter MeterOf(const TMidiFile& chart);

// Cuts a song of songMs by its markers. Markers out of order are taken in
// time order; those at or past the end are dropped, and of several at one
// time (a zero-length section) the last one names it. The part before the
// first marker, when it is longer than a bar, is a section of its own with
// the name "" (and firstBar 1); a shorter one joins the first section. A
// song with no usable marker gets a section every four bars (the last one
// takes what is left when that is less than two bars). Never empty for a
// song longer than 0 ms.
std::vector<Section> MakeSections(const std::vector<TMidiSection>& markers, int songMs, const Meter& meter);

// The section holding song time ms (the last one past the end, 0 before the start).
size_t SectionAt(const std::vector<Section>& sections, double ms);

// One pass of a loop, in song time. The pass starts a bar before the first
// section (never before 0) with a count-in on the beats; the notes of that bar
// are shown but not judged. It ends when the last section does, and the
// notes still on their way have been judged (tailMs later).
struct Pass {
    int leadInMs = 0;  // where the music starts
    int fromMs = 0;    // judged from here
    int toMs = 0;      // to here (notes starting at or after it are not released)
    std::vector<double> countIn;  // the beats of the count-in (song ms), before fromMs
    int EndMs(int tailMs = 400) const { return toMs + tailMs; }
};
Pass MakePass(const std::vector<Section>& sections, size_t first, size_t last, const Meter& meter);
// A pass over any stretch of the song (the command line's seconds).
Pass MakePassMs(int fromMs, int toMs, const Meter& meter);

// Where a range given in seconds (the command line) falls: the sections from
// the one holding fromS to the one holding the instant before toS. False when
// the range is empty or outside the song.
bool SectionsForSeconds(const std::vector<Section>& sections, double fromS, double toS, size_t& first, size_t& last);
// A section by name (case ignored; "chorus 2" is the second "chorus").
// False when there is none.
bool SectionByName(const std::vector<Section>& sections, const std::string& name, size_t& index);
// The names as shown: repeated names numbered ("verse 1", "verse 2").
std::vector<std::string> NumberedNames(const std::vector<Section>& sections);

// What one pass came to.
struct PassResult {
    int speed = 100;  // percent
    int accuracy = 0;  // percent of the judged notes caught
    int notes = 0;
    int caught = 0;
    int Misses() const { return notes - caught; }
    std::vector<int> missMs;  // song times of the misses
};
bool Clean(const PassResult& r, int cleanAt);

// The speed-up ramp: after a clean pass the speed rises a step, after a
// failed one it falls a step, within lo..hi. Off: the speed stays.
struct Ramp {
    bool on = false;
    int cleanAt = 100;
    int lo = 50, hi = 100;
};
int NextSpeed(int speed, const PassResult& r, const Ramp& ramp);

// The best speeds at which sections were cleared, per profile and song.
// The file is text, one line per section: profile, song key, section key
// ("index:name"), speed in percent, separated by tabs. Lines that cannot be
// read are skipped; a missing file is empty.
class BestSpeeds {
public:
    bool Load(const std::string& path = kBestFile);
    bool Save(const std::string& path = kBestFile) const;
    void Parse(const std::string& text);
    std::string Text() const;
    // 0 when the section was never cleared.
    int Get(const std::string& profile, const std::string& song, const std::string& section) const;
    // Keeps the higher speed; true when it rose.
    bool Record(const std::string& profile, const std::string& song, const std::string& section, int speed);

private:
    std::map<std::string, int> best_;
};
// A section's key in the file.
std::string SectionKey(const std::vector<Section>& sections, size_t i);

}  // namespace practice
