/*
 * Turns a parsed MIDI file into a playable song folder. ImportMidiInto reads the file, checks that
 * the synthesizer is installed, and picks a lead part through ChooseLead, which ranks every
 * non-drum track and channel with RankParts. The lead's notes are retimed by their milliseconds
 * onto a single-tempo grid, flagged, grouped into phrases and sections, passed to the chart
 * generator and written as notes.mid. SplitFile then writes the lead and everything else as two
 * temporary MIDI files, and Render runs each through FluidSynth. The two renders are padded,
 * trimmed, faded, levelled and encoded as guitar.ogg and song.ogg.
 */
#include "import/midiimport.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include <unistd.h>

#include "audio.h"
#include "chart.h"
#include "game/midi.h"
#include "game/midiwrite.h"
#include "import/fivelane.h"

namespace fs = std::filesystem;

namespace songimport {

namespace {

// Lowercases byte by byte through unsigned char, so bytes above 127 never reach tolower as
// negative values; used to compare track names in any case.
std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// An event belongs to the part when it is on the part's track index and its status byte's low
// nibble is the part's channel.
bool IsPart(const MidiPart& p, const MidiEvent& e, int track) {
    return track == p.track && (e.status & 15) == p.channel;
}

// Writes the channel events of one side of the split (the lead part, or
// everything else) as a file for the synthesizer.
std::vector<uint8_t> SplitFile(const MidiSong& song, const MidiPart& lead, bool wantLead) {
    smf::Song out;
    out.ppqn = song.ppqn;
    // The tempo map is copied into both split files, so both renders keep the song's timing.
    for (const TempoPoint& t : song.tempos) out.tempos.push_back(smf::Tempo{t.tick, t.usPerQuarter});
    // Tracks without notes on the lead's channel set it up (its instrument,
    // volume, pan): both sides keep those, so the lead plays on its own sound.
    std::vector<bool> setup(song.tracks.size(), true);
    // A track loses its setup role as soon as it has one Note On (type 9, any velocity) on the
    // lead's channel.
    for (size_t i = 0; i < song.tracks.size(); ++i)
        for (const MidiEvent& e : song.tracks[i].events)
            if ((e.status >> 4) == 9 && (e.status & 15) == lead.channel) setup[i] = false;
    for (size_t i = 0; i < song.tracks.size(); ++i) {
        smf::Track& t = out.AddTrack();
        for (const MidiEvent& e : song.tracks[i].events) {
            const int type = e.status >> 4;
            // Only control changes (B) and program changes (C) count as setup; every other event
            // from a setup track follows the normal split.
            const bool setsUp = setup[i] && (e.status & 15) == lead.channel && (type == 0xB || type == 0xC);
            // Every other event goes to exactly one side: the lead file takes the events of the
            // lead's track and channel, and the backing file takes the rest.
            if (!setsUp && IsPart(lead, e, int(i)) != wantLead) continue;
            smf::Event ev;
            ev.tick = e.tick;
            ev.status = e.status;
            ev.data.push_back(e.a);
            // Program change (C) and channel pressure (D) carry one data byte; the other channel
            // messages carry two.
            if (type != 0xC && type != 0xD) ev.data.push_back(e.b);
            t.events.push_back(ev);
        }
    }
    return smf::Write(out);
}

bool Render(const std::vector<uint8_t>& bytes, const fs::path& dir, const std::string& base, const std::string& font,
            songs::Stereo& out, std::string& why) {
    // Both temporary files sit in the output folder and are named from base, e.g. ".lead.mid" and
    // ".lead.wav".
    fs::path mid = dir / (base + ".mid"), wav = dir / (base + ".wav");
    {
        FILE* f = std::fopen(mid.c_str(), "wb");
        // A short write counts as a failure, and the file is closed before returning.
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
            if (f) std::fclose(f);
            why = "cannot write " + mid.string();
            return false;
        }
        std::fclose(f);
    }
    std::string err;
    // The WAV is read only if rendering succeeded; err holds the message of whichever step failed.
    bool ok = songs::RenderMidi(mid.string(), wav.string(), font, 0.4, err) && songs::ReadWav(wav.string(), out, err);
    std::error_code ec;
    // Both temporary files are removed whether or not rendering worked; removal errors are dropped
    // into ec.
    fs::remove(mid, ec);
    fs::remove(wav, ec);
    if (!ok) why = "the synthesizer failed: " + err;
    return ok;
}

}  // namespace

std::string DefaultSoundFont() {
    const char* env = std::getenv("RI_SOUNDFONT");
    // An empty RI_SOUNDFONT counts as unset.
    return env && *env ? env : "/usr/share/sounds/sf2/FluidR3_GM.sf2";
}

bool SynthesizerReady(const std::string& font, std::string& why) {
    bool program = false;
    const char* path = std::getenv("PATH");
    // Without PATH, the search falls back to /usr/bin and /bin.
    std::string dirs = path ? path : "/usr/bin:/bin";
    // Walks the colon-separated list. a <= size lets a trailing empty entry be visited, and empty
    // entries are skipped; e.g. "/a::/b" checks /a, skips the empty entry, then checks /b.
    for (size_t a = 0; !program && a <= dirs.size();) {
        size_t b = dirs.find(':', a);
        if (b == std::string::npos) b = dirs.size();
        std::string dir = dirs.substr(a, b - a);
        if (!dir.empty() && ::access((dir + "/fluidsynth").c_str(), X_OK) == 0) program = true;
        a = b + 1;
    }
    // The sound font only has to be readable.
    const bool sounds = ::access(font.c_str(), R_OK) == 0;
    if (program && sounds) return true;
    // The message names only what is missing: both packages, the synthesizer alone, or the font
    // alone with its path.
    why = std::string("MIDI files are played by ") +
          (!program && !sounds ? "the FluidSynth synthesizer and a General MIDI sound font: install the packages "
                                 "fluidsynth and fluid-soundfont-gm"
           : !program          ? "the FluidSynth synthesizer: install the package fluidsynth"
                               : "a General MIDI sound font (" + font + "): install the package fluid-soundfont-gm");
    return false;
}

std::vector<MidiPart> RankParts(const MidiSong& song) {
    std::vector<MidiPart> parts;
    for (size_t t = 0; t < song.tracks.size(); ++t) {
        // Notes are grouped per channel because one track can carry several instruments; channel 9
        // (MIDI channel 10, the drums) is left out.
        std::vector<MidiNote> all = TrackNotes(song.tracks[t]);
        std::map<int, std::vector<MidiNote>> byChannel;
        for (const MidiNote& n : all)
            if (n.channel != 9) byChannel[n.channel].push_back(n);
        for (auto& [ch, notes] : byChannel) {
            MidiPart p;
            p.track = int(t);
            p.channel = ch;
            p.name = song.tracks[t].name;
            p.notes = int(notes.size());
            std::set<int> pitches;
            std::vector<int> sorted;
            // alone counts the notes that start after every earlier note has ended and are not
            // overlapped by the next note.
            int alone = 0;
            int64_t lastEnd = -1;
            for (size_t i = 0; i < notes.size(); ++i) {
                pitches.insert(notes[i].pitch);
                sorted.push_back(notes[i].pitch);
                // A zero-length note counts as one tick long, and a next note that starts exactly
                // at this note's end is not an overlap.
                bool overlapsNext = i + 1 < notes.size() &&
                                    notes[i + 1].tick < notes[i].tick + std::max<int64_t>(notes[i].length, 1) &&
                                    notes[i + 1].tick != notes[i].tick + notes[i].length;
                if (notes[i].tick >= lastEnd && !overlapsNext) ++alone;
                lastEnd = std::max(lastEnd, notes[i].tick + notes[i].length);
            }
            // A partial sort places the middle element; for an even count this takes the upper
            // middle pitch, e.g. pitches 60, 62, 64, 67 give 64.
            std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
            p.medianPitch = sorted[sorted.size() / 2];
            p.distinctPitches = int(pitches.size());
            p.monophonic = double(alone) / double(notes.size());
            // A melody: many notes, mostly one at a time, moving over many
            // pitches in the middle of the keyboard (basses and pads score low).
            double range = p.medianPitch >= 55 && p.medianPitch <= 84 ? 1.0 : 0.4;
            // Distinct pitches count up to 24. Example: 100 notes, 90 percent alone, 12 pitches
            // and median 67 give ln(101)·1.1·12·1.0 ≈ 60.9; the same part with median 40 is
            // multiplied by 0.4, about 24.4.
            p.score = std::log(1.0 + p.notes) * (0.2 + p.monophonic) * std::min(p.distinctPitches, 24) * range;
            parts.push_back(p);
        }
    }
    // A stable sort keeps file order (track, then channel) among equal scores.
    std::stable_sort(parts.begin(), parts.end(),
                     [](const MidiPart& a, const MidiPart& b) { return a.score > b.score; });
    return parts;
}

bool ChooseLead(const MidiSong& song, const std::string& lead, MidiPart& out, std::string& why) {
    std::vector<MidiPart> parts = RankParts(song);
    // RankParts returns nothing when the file has no notes, or all its notes are on channel 9.
    if (parts.empty()) {
        why = "the MIDI file has no notes outside the drums";
        return false;
    }
    if (lead.empty()) {
        out = parts.front();
        return true;
    }
    char* end = nullptr;
    // A lead of "2" is read as track number 2 (index 1). "2b" is not a number because end must
    // reach the end of the string, so it can only match by name.
    long number = std::strtol(lead.c_str(), &end, 10);
    for (const MidiPart& p : parts) {
        // Parts are ranked best first, so the first match is the best part for that number or
        // name.
        bool match = (*end == '\0' && number == p.track + 1) || Lower(p.name) == Lower(lead);
        if (match) {
            out = p;  // the best-ranked channel of that track
            return true;
        }
    }
    std::string names;
    std::set<int> seen;
    // seen lists each track once, in rank order, numbered from 1.
    for (const MidiPart& p : parts) {
        if (!seen.insert(p.track).second) continue;
        if (!names.empty()) names += ", ";
        names += std::to_string(p.track + 1) + (p.name.empty() ? "" : " \"" + p.name + "\"");
    }
    why = "no track \"" + lead + "\" with notes (tracks with notes: " + names + ")";
    return false;
}

bool ImportMidiInto(const std::string& midiPath, const std::string& dirPath, const std::string& leadName,
                    const std::string& soundFont, const std::function<void(float, const std::string&)>& progress,
                    double& musicMs, std::string& notesOut, std::string& why) {
    // progress is optional; an empty function is skipped.
    auto report = [&](float f, const char* what) {
        if (progress) progress(f, what);
    };
    fs::path dir(dirPath);
    MidiSong song;
    if (!ReadMidiFile(midiPath, song, why)) return false;
    std::string font = soundFont.empty() ? DefaultSoundFont() : soundFont;
    // Checked before any other work, so a missing synthesizer or font fails at once with the
    // install hint.
    if (!SynthesizerReady(font, why)) return false;
    MidiPart lead;
    if (!ChooseLead(song, leadName, lead, why)) return false;
    TempoMap map(song.ppqn, song.tempos);

    // The lead on the generator's grid: one tempo (the file's first), every
    // note placed by its true time in milliseconds.
    songs::LeadPart part;
    part.title = fs::path(midiPath).stem().string();
    part.style = "imported";
    // The grid uses only the first tempo; e.g. 500000 µs per quarter gives 120 beats per minute.
    // Later tempo changes still take effect because each note is placed by its milliseconds.
    part.tempo = 60000000.0 / double(song.tempos.front().usPerQuarter);
    part.ppq = songs::kPpq;
    // Converts milliseconds to grid ticks: at 120 bpm, 500 ms is one beat, i.e. part.ppq ticks.
    // Negative times clamp to tick 0.
    auto tickOf = [&](double ms) { return uint32_t(std::max(0.0, std::round(ms * part.tempo * part.ppq / 60000.0))); };
    std::vector<MidiNote> notes = TrackNotes(song.tracks[size_t(lead.track)]);
    notes.erase(
        std::remove_if(notes.begin(), notes.end(), [&](const MidiNote& n) { return n.channel != lead.channel; }),
        notes.end());
    // Fewer than eight notes on the lead's channel refuse the import.
    if (notes.size() < 8) {
        why = "the lead part has too few notes for a chart (" + std::to_string(notes.size()) + ")";
        return false;
    }
    std::vector<int> vels;
    for (const MidiNote& n : notes) vels.push_back(n.velocity);
    std::sort(vels.begin(), vels.end());
    // The accent threshold is the 90th-percentile velocity, but at least one above the softest.
    // When all velocities are equal it is 128, which no velocity reaches. E.g. with 20 notes it
    // starts from vels[18].
    const int accent = std::max(vels[vels.size() * 9 / 10], vels.back() > vels.front() ? vels.front() + 1 : 128);
    const uint32_t beat = uint32_t(part.ppq);
    int phrase = 0;
    double lastMs = 0;
    for (size_t i = 0; i < notes.size(); ++i) {
        const MidiNote& n = notes[i];
        songs::LeadNote ln;
        // Start and end go through the full tempo map, so tempo changes in the file still land
        // correctly on the fixed grid.
        double startMs = map.Ms(n.tick), endMs = map.Ms(n.tick + n.length);
        lastMs = std::max(lastMs, endMs);
        ln.tick = tickOf(startMs);
        // The min keeps the unsigned subtraction from wrapping. A note that never ended (length
        // 0), or one that rounds to zero, gets length 1.
        ln.len = std::max<uint32_t>(1, tickOf(endMs) - std::min(ln.tick, tickOf(endMs)));
        ln.pitch = n.pitch;
        ln.vel = n.velocity;
        // Notes are in start order, so only the neighbours need checking; starts within 30 ms of
        // each other count as one chord.
        auto near = [&](size_t j) { return j < notes.size() && std::fabs(map.Ms(notes[j].tick) - startMs) < 30; };
        if ((i > 0 && near(i - 1)) || near(i + 1)) ln.flags |= songs::kChord;
        if (n.velocity >= accent) ln.flags |= songs::kAccent;
        if (ln.len >= beat) ln.flags |= songs::kHeld;
        // prevEnd is the end of the last note added, not the latest end seen so far.
        uint32_t prevEnd = part.notes.empty() ? 0 : part.notes.back().tick + part.notes.back().len;
        // A gap of more than one beat after the previous note closes that phrase and opens a new
        // one; the first note always opens phrase 1.
        if (part.notes.empty() || ln.tick > prevEnd + beat) {
            if (!part.notes.empty()) part.notes.back().flags |= songs::kPhraseEnd;
            ln.flags |= songs::kPhraseStart;
            ++phrase;
        }
        ln.phrase = phrase;
        part.notes.push_back(ln);
    }
    // At least eight notes were added, so back() exists and the last phrase is closed here.
    part.notes.back().flags |= songs::kPhraseEnd;
    uint32_t last = 0;
    for (const auto& n : part.notes) last = std::max(last, n.tick + n.len);
    // The part ends four beats after the latest note end.
    part.end = last + beat * 4;
    // Sections of eight bars, verse and chorus in turn, so the chart gets its
    // messages and its shape over the song.
    const uint32_t bars8 = beat * 32;
    // Sections are 32 beats long. If the part ends at 70 beats, section 0 is a verse with index 0,
    // 32 is a chorus with index 0, and 64 is the outro because 64 + 32 ≥ 70.
    for (uint32_t t = 0, k = 0; t < part.end; t += bars8, ++k) {
        songs::Section s;
        s.tick = t;
        s.type = t + bars8 >= part.end ? "outro" : (k % 2 ? "chorus" : "verse");
        s.bars = 8;
        s.index = int(k / 2);
        part.sections.push_back(s);
    }
    // Sections are in ascending tick order, so each note ends up in the last section that starts
    // at or before it.
    for (auto& n : part.notes)
        for (size_t s = 0; s < part.sections.size(); ++s)
            if (part.sections[s].tick <= n.tick) n.section = int(s);

    // The progress fraction climbs from 0.1 to 0.85 through the steps below.
    report(0.1f, "chart");
    songs::Chart chart = songs::MakeChart(part);
    // The eight-bar parts above only shape the chart; the markers practice
    // cuts the song by are the file's own (none: it cuts by bars).
    chart.sections.clear();
    // Text and marker events from every track become chart sections when MidiSectionName
    // recognises them. They are moved onto the grid through the same tick conversion as the notes.
    for (const MidiTrack& t : song.tracks)
        for (const auto& [tick, text] : t.texts)
            if (std::string name = MidiSectionName(ToUtf8(text)); !name.empty())
                chart.sections.push_back(songs::ChartSection{tickOf(map.Ms(tick)), name});
    // A stable sort keeps file order for markers on the same tick.
    std::stable_sort(chart.sections.begin(), chart.sections.end(),
                     [](const songs::ChartSection& a, const songs::ChartSection& b) { return a.tick < b.tick; });
    int total = 0;
    // total counts the notes over all levels; zero means the chart has nothing to play.
    for (const auto& l : chart.levels) total += int(l.size());
    if (total == 0) {
        why = "the lead part gives no playable chart (too short, or all in the first seconds)";
        return false;
    }
    // notes.mid is written before any audio is rendered.
    if (!songs::WriteSmf((dir / "notes.mid").string(), chart.ppq, songs::ChartTracks(chart, part.title))) {
        why = "cannot write notes.mid";
        return false;
    }

    songs::Stereo leadAudio, backAudio;
    report(0.2f, "rendering the lead");
    if (!Render(SplitFile(song, lead, true), dir, ".lead", font, leadAudio, why)) return false;
    report(0.55f, "rendering the backing");
    if (!Render(SplitFile(song, lead, false), dir, ".backing", font, backAudio, why)) return false;
    report(0.85f, "encoding");
    // Both tracks are padded to the longer render and to at least one second past the last note
    // end, so they stay aligned sample for sample.
    size_t frames = std::max(leadAudio.Frames(), backAudio.Frames());
    frames = std::max(frames, size_t((lastMs / 1000.0 + 1.0) * songs::kRate));
    leadAudio.Resize(frames);
    backAudio.Resize(frames);
    // The synthesizer renders its reverb out into silence: cut after the
    // ring-out, fade the last quarter second, keep half a second of quiet.
    songs::Stereo mix;
    mix.Resize(frames);
    // The mix is built only to find where the sound ends; it is never written.
    for (size_t i = 0; i < mix.s.size(); ++i) mix.s[i] = leadAudio.s[i] + backAudio.s[i];
    size_t first = 0, lastFrame = 0;
    // Only lastFrame, the last frame above 0.001, is used below.
    songs::ActiveRange(mix, 0.001f, first, lastFrame);
    size_t notesEnd = size_t(lastMs / 1000.0 * songs::kRate);
    // The cut falls kRate/20 frames (50 ms) past the later of the last audible frame and the last
    // note end, and never beyond frames.
    size_t cut = std::min(frames, std::max(lastFrame, notesEnd) + songs::kRate / 20);
    for (auto* a : {&leadAudio, &backAudio}) {
        songs::FadeOut(*a, cut, songs::kRate / 4);
        // After the fade, each track keeps half a second of silence past the cut; frames is set to
        // match, so musicMs gives the final length.
        a->Resize(cut + songs::kRate / 2);
    }
    frames = cut + songs::kRate / 2;
    songs::GainAndLimit({&leadAudio, &backAudio}, 1.0, 0.84);
    std::string err;
    if (!songs::WriteOggVorbis((dir / "guitar.ogg").string(), leadAudio, 0.4f, err) ||
        !songs::WriteOggVorbis((dir / "song.ogg").string(), backAudio, 0.4f, err)) {
        why = "cannot write the music: " + err;
        return false;
    }
    musicMs = double(frames) * 1000.0 / songs::kRate;
    // Track and channel are reported counting from 1.
    notesOut = "lead: track " + std::to_string(lead.track + 1) + (lead.name.empty() ? "" : " \"" + lead.name + "\"") +
               ", channel " + std::to_string(lead.channel + 1);
    return true;
}

}  // namespace songimport
