/*
 * Turns a chart's bytes into timed gameplay events. Load and LoadFromStream end in LoadFromBytes,
 * which walks the chunks with a TMidiCursor. The header sets the division, and each track chunk
 * goes to readtrackdata, which stores every Note On in raw_, pairs Note Offs with it through
 * lastOn_, and keeps the tempo, the section markers and the first time signature. Decode then
 * shifts the note numbers by the complexity and keeps only the gameplay code. It converts ticks to
 * milliseconds with the one Tempo left after reading and derives melody chains, long notes and
 * stars from the velocities. Reset runs at the start of every read, because raw_, lastOn_ and
 * track_ would otherwise carry over from the previous file.
 */
#include "game/midi.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <iostream>

#include "platform/stream.h"

// --- TMidiNote ---

TMidiNote::~TMidiNote() {
    // Each link is moved out before the next one is released, so destroying a chain of thousands
    // never recurses. A link that is still owned elsewhere (use_count above 1) ends the loop, and
    // its own destructor continues once its last owner goes.
    TMidiNoteRef n = std::move(next_);
    while (n && n.use_count() == 1) {
        TMidiNoteRef after = std::move(n->next_);
        n = std::move(after);
    }
}

// --- TMidiCursor ---

uint8_t TMidiCursor::Byte() {
    // Past the end this returns 0 instead of reading. Callers read a group of bytes and check
    // overrun once afterwards.
    if (pos >= size) {
        overrun = true;
        return 0;
    }
    return data[pos++];
}

int64_t TMidiCursor::get32() {
    // Big-endian: the bytes 4D 54 68 64 give 0x4D546864. The value is 64-bit, so 0xFFFFFFFF stays
    // positive.
    int64_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
    return v;
}

uint16_t TMidiCursor::get16() {
    // The high byte is read in its own statement because the two operands of | are unsequenced,
    // and a single expression could read them in either order.
    uint16_t hi = Byte();
    return uint16_t((hi << 8) | Byte());
}

// Example: 81 00 gives (1 << 7) | 0 = 128. At most 28 bits are built, so the result is never
// negative. On overrun it returns what was built so far.
int64_t TMidiCursor::ReadVarLen() {
    int64_t v = 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t b = Byte();
        if (overrun) break;
        v = (v << 7) | (b & 0x7F);
        if (!(b & 0x80)) break;
    }
    return v;
}

// Example: a count of 2 followed by 0A FF gives "$0A $FF ". Only bytes actually present are
// written.
std::string TMidiCursor::ReadEventData() {
    int64_t n = ReadVarLen();
    std::string text;
    static const char hex[] = "0123456789ABCDEF";
    for (int64_t i = 0; i < n && !overrun; ++i) {
        uint8_t b = Byte();
        if (overrun) break;
        text += '$';
        text += hex[b >> 4];
        text += hex[b & 15];
        text += ' ';
    }
    return text;
}

void TMidiCursor::SkipEventData() { Skip(uint64_t(ReadVarLen())); }

// The comparison is made in 64 bits, so a count larger than the buffer cannot wrap pos.
void TMidiCursor::Skip(uint64_t n) {
    if (n > Left()) {
        pos = size;
        overrun = true;
        return;
    }
    pos += size_t(n);
}

// --- conversions ---

int64_t MidiTicksToMs(int64_t ticks, double ppqn, double tempo) {
    // This reduces to ticks × tempo / (ppqn × 1000). Example: 480 ticks at ppqn 480 and tempo
    // 500000 give 500 ms.
    if (ppqn <= 0) return 0;
    if (tempo <= 0) tempo = MIDI_DEFAULT_TEMPO;
    double ms = double(ticks) / (ppqn * 2.0) / (1.0 / (tempo / 500.0));
    // The negated comparison also sends NaN and infinity to the top value.
    if (!(ms < 9.0e18)) return INT64_MAX;
    return int64_t(ms);
}

namespace {

// Truncates toward zero into an int; times never go below 0 and saturate at the top.
int ClampToInt(double v) {
    // The negated comparison sends NaN and negatives to 0.
    if (!(v > 0)) return 0;
    if (v >= double(INT_MAX)) return INT_MAX;
    return int(v);
}

bool IsKeptCode(int64_t note) {
    return (note >= MIDI_LINE_FIRST && note <= MIDI_FRET) || note == MIDI_BONUS || note == MIDI_LIGHT;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; }

void AppendInt(std::string& s, int64_t v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    s.append(buf, r.ptr);
}

}  // namespace

// Example: " [section verse_1] " becomes "verse 1". "section_x" is accepted without brackets, but
// "prc_" is accepted only when bracketed. Any other text gives an empty name.
std::string MidiSectionName(const std::string& text) {
    size_t a = 0, b = text.size();
    while (a < b && IsBlank(text[a])) ++a;
    while (b > a && IsBlank(text[b - 1])) --b;
    std::string t = text.substr(a, b - a);
    const bool bracketed = t.size() >= 2 && t.front() == '[' && t.back() == ']';
    if (bracketed) t = t.substr(1, t.size() - 2);
    std::string name;
    if (t.compare(0, 8, "section ") == 0)
        name = t.substr(8);
    else if (t.compare(0, 8, "section_") == 0)
        name = t.substr(8);
    else if (bracketed && t.compare(0, 4, "prc_") == 0)
        name = t.substr(4);
    else
        return {};
    // Control characters also become spaces, so the label stays on one line.
    for (char& c : name)
        if (c == '_' || static_cast<unsigned char>(c) < 32) c = ' ';
    a = 0;
    b = name.size();
    while (a < b && name[a] == ' ') ++a;
    while (b > a && name[b - 1] == ' ') --b;
    // A name is a label on a strip, not a text to keep whole.
    return name.substr(a, std::min<size_t>(b - a, 64));
}

// --- TMidiFile ---

TMidiFile::TMidiFile() : Diagnostics(&std::cout), Errors(&std::cerr) { std::memset(lastOn_, 0xFF, sizeof lastOn_); }

// The memset fills every int32 of lastOn_ with -1, meaning no open Note On.
void TMidiFile::Reset() {
    RunningStatusCommand = 0;
    PPQN = 0;
    Tempo = 0;
    StarredCount = 0;
    FretsCount = 0;
    notes.clear();
    Messages.clear();
    Sections.clear();
    BeatsPerBar = 4;
    timeSignatureSeen_ = false;
    Error.clear();
    Info = TMidiReadInfo{};
    raw_.clear();
    std::memset(lastOn_, 0xFF, sizeof lastOn_);
    track_ = 0;
}

// Only the note lists and their counts are emptied. Info keeps the failure kind, and one line goes
// to Errors when it is set.
void TMidiFile::Fail(TMidiFailure kind, const std::string& name, const std::string& why) {
    Info.failure = kind;
    notes.clear();
    Messages.clear();
    StarredCount = 0;
    FretsCount = 0;
    Error = why;
    if (Errors) *Errors << "Chart " << name << ": " << why << "; the level will have no notes" << std::endl;
}

// SMPTE example: division 0xE728 has high byte 231, so 256 − 231 = 25 fps, and 40 ticks per frame
// make one tick 1 ms. 29 fps is read as 29.97. Otherwise this is MidiTicksToMs's formula with the
// file's PPQN and Tempo, without saturation.
double TMidiFile::TicksToMsExact(int64_t ticks) const {
    if (Info.smpte) {
        // Negative frames per second in the high byte, ticks per frame in the low one.
        int fps = 256 - (Info.division >> 8);
        int perFrame = Info.division & 0xFF;
        double rate = fps == 29 ? 29.97 : double(fps);
        return double(ticks) * 1000.0 / (rate * perFrame);
    }
    return double(ticks) / (double(PPQN) * 2.0) / (1.0 / (double(Tempo) / 500.0));
}

int TMidiFile::Load(const std::string& path, int complexity) {
    Reset();
    plat::StreamRef s = plat::OpenFileRead(path);
    if (!s) {
        Fail(TMidiFailure::Unreadable, path, "file not found or unreadable");
        return 0;
    }
    return LoadFromStream(*s, complexity, path);
}

// The remaining size is checked before ReadAll, so an oversized stream is never read into memory.
int TMidiFile::LoadFromStream(plat::Stream& stream, int complexity, const std::string& name) {
    Reset();
    int64_t left = stream.Size() - stream.Pos();
    if (left > int64_t(MAX_FILE_SIZE)) {
        Fail(TMidiFailure::TooLarge, name, "file is too large for a chart (" + std::to_string(left) + " bytes)");
        return 0;
    }
    std::vector<uint8_t> bytes = stream.ReadAll();
    return LoadFromBytes(bytes.data(), bytes.size(), complexity, name);
}

int TMidiFile::LoadFromBytes(const uint8_t* data, size_t size, int complexity, const std::string& name) {
    Reset();
    if (size > MAX_FILE_SIZE) {
        Fail(TMidiFailure::TooLarge, name, "file is too large for a chart (" + std::to_string(size) + " bytes)");
        return 0;
    }
    TMidiCursor in(data, size);
    // A truncation found in any chunk stops the walk. Nothing after the cut is read.
    while (!in.AtEnd() && !Info.truncated) {
        // Eight bytes are the least a chunk needs: a four-byte identifier and a four-byte length.
        if (in.Left() < 8) {
            // Too short to be a chunk: padding some writers leave behind.
            Info.trailingBytes = int(in.Left());
            break;
        }
        int64_t id = in.get32();
        // A later MThd overwrites an earlier one. A header shorter than six bytes leaves the
        // fields unset. Moving pos to end skips any extra header bytes.
        if (id == 0x4D546864) {  // "MThd"
            int64_t length = in.get32();
            size_t start = in.pos;
            size_t end = start + size_t(length);
            if (length > int64_t(in.Left())) {
                end = in.size;
                Info.chunkClamped = true;
            }
            if (length >= 6) {
                int format = in.get16();
                int tracks = in.get16();
                int division = in.get16();
                if (in.overrun) {
                    Info.truncated = true;
                    Info.truncatedAt = int64_t(in.size);
                    break;
                }
                Info.format = format;
                Info.trackCount = tracks;
                Info.division = division;
                Info.smpte = (division & 0x8000) != 0;
                // In SMPTE mode PPQN holds the raw division word. It only has to be non-zero here,
                // because TicksToMsExact reads Info.division for SMPTE timing.
                bool usable = Info.smpte ? ((256 - (division >> 8)) > 0 && (division & 0xFF) > 0) : division > 0;
                Info.headerFound = usable;
                PPQN = usable ? float(division) : 0.0f;
            }
            in.pos = end;
        } else if (id == 0x4D54726B) {  // "MTrk"
            int64_t length = 0;
            // The chunk length that readtrackdata reports is not needed here.
            readtrackdata(in, length);
        } else {
            // An unknown chunk is skipped by its declared length. A length past the file's end
            // jumps to the end.
            int64_t length = in.get32();
            if (length > int64_t(in.Left())) {
                Info.chunkClamped = true;
                in.pos = in.size;
            } else {
                in.pos += size_t(length);
            }
            ++Info.unknownChunks;
        }
    }

    if (!Info.headerFound || PPQN <= 0) {
        Fail(TMidiFailure::NoHeader, name, "no usable header chunk (MThd with a non-zero division)");
        return 0;
    }
    const std::string cut = "file is cut short at byte " + std::to_string(Info.truncatedAt);
    // A cut file is still played if what was read before the cut holds a line note or a fret at
    // this complexity.
    if (Info.truncated && !RawHasPlayable(complexity)) {
        Fail(TMidiFailure::Truncated, name, cut);
        return 0;
    }
    // Without a Set Tempo event the song plays at 120 bpm.
    if (Tempo <= 0) Tempo = float(MIDI_DEFAULT_TEMPO);
    Decode(complexity);
    if (Info.truncated && Errors) {
        // A copy that stopped early, or a writer that never closed its last
        // track: what came before the cut is still a song to play.
        *Errors << "Chart " << name << ": " << cut << "; playing the " << notes.size() << " events read before the cut"
                << std::endl;
    }
    return 0;
}

// This uses the same shift as Decode. Messages, bonuses and lights alone do not make a cut file
// playable.
bool TMidiFile::RawHasPlayable(int complexity) const {
    const int64_t shift = int64_t(complexity) * 12;
    for (const RawNote& r : raw_) {
        const int64_t note = int64_t(r.note) + shift;
        if (note >= MIDI_LINE_FIRST && note <= MIDI_FRET) return true;
    }
    return false;
}

void TMidiFile::readtrackdata(TMidiCursor& in, int64_t& length) {
    length = in.get32();
    if (in.overrun) {
        Info.truncated = true;
        Info.truncatedAt = int64_t(in.size);
        return;
    }
    // Counts every MTrk chunk since Reset; the tempo records are labelled with it.
    const int track = track_++;
    ++Info.tracksRead;
    size_t start = in.pos;
    size_t end = start + size_t(length);
    bool clamped = false;
    if (length > int64_t(in.Left())) {
        end = in.size;
        clamped = true;
        Info.chunkClamped = true;
    }

    // Every track's clock starts at 0. Notes from all tracks are appended to raw_ in file order,
    // not sorted by time.
    int64_t tick = 0;
    bool endOfTrack = false;
    while (in.pos < end && !endOfTrack) {
        tick += in.ReadVarLen();
        uint8_t status = in.Byte();
        int type = status >> 4;
        if (type < 8) {
            // Running status: the byte is the first data byte of a repeat of the last channel event.
            type = RunningStatusCommand;
            // The data byte is pushed back so the case below reads it as the first data byte.
            // After an overrun there is nothing to push back.
            if (!in.overrun) --in.pos;
        }
        switch (type) {
            case 8: {
                int note = in.Byte();
                in.Byte();
                if (in.overrun) break;
                ++Info.noteOffs;
                // A note number is one byte, so the index stays within lastOn_'s 256 entries. The
                // most recent Note On of that number is closed, whatever its channel.
                int32_t idx = lastOn_[note];
                if (idx >= 0) {
                    RawNote& r = raw_[size_t(idx)];
                    r.lengthTicks = tick - r.tick;
                    r.ended = true;
                }
                break;
            }
            case 9: {
                int note = in.Byte();
                int velocity = in.Byte();
                if (in.overrun) break;
                ++Info.noteOns;
                // A velocity-0 Note On is only counted here. It is still recorded as a new note
                // with velocity 0.
                if (velocity == 0) {
                    int32_t idx = lastOn_[note];
                    if (idx >= 0 && !raw_[size_t(idx)].ended) ++Info.zeroVelocityOffLike;
                }
                lastOn_[note] = int32_t(raw_.size());
                raw_.push_back(RawNote{tick, 0, note, velocity, false});
                break;
            }
            case 10:
            case 11:
            // Aftertouch, control change and pitch bend carry two data bytes. Program change and
            // channel pressure carry one.
            case 14: in.Skip(2); break;
            case 12:
            case 13: in.Skip(1); break;
            case 15:
                if (status == 0xFF) {
                    uint8_t meta = in.Byte();
                    if (meta == 0x51) {
                        // Example: 07 A1 20 gives 500000 µs per quarter. Only the last tempo read
                        // is kept in Tempo, and Decode uses it for the whole song.
                        int64_t n = in.ReadVarLen();
                        if (n == 3) {
                            int value = in.Byte() << 16;
                            value |= in.Byte() << 8;
                            value |= in.Byte();
                            if (in.overrun) break;
                            Info.tempos.push_back(TMidiTempoEvent{track, tick, value});
                            // A zero tempo would stop time; read it as the default.
                            Tempo = float(value > 0 ? value : MIDI_DEFAULT_TEMPO);
                        } else {
                            in.Skip(uint64_t(n));  // malformed: not a tempo we can use
                        }
                    } else if (meta == 0x2F) {
                        in.SkipEventData();
                        endOfTrack = true;
                    } else if (meta == 0x01 || meta == 0x06) {
                        // Text and marker events: section markers are kept
                        // for practice, everything else is a comment.
                        const int64_t n = in.ReadVarLen();
                        // The copy is bounded by the bytes left, so the string never reads past
                        // the buffer. Skip then flags an overrun if the count was longer.
                        const size_t take = size_t(std::min<int64_t>(std::max<int64_t>(n, 0), int64_t(in.Left())));
                        std::string text(reinterpret_cast<const char*>(in.data + in.pos), take);
                        in.Skip(uint64_t(n));
                        if (in.overrun) break;
                        if (std::string name = MidiSectionName(text); !name.empty() && Sections.size() < kMaxSections)
                            Sections.push_back(TMidiSection{std::move(name), tick, 0});
                    } else if (meta == 0x58 && !timeSignatureSeen_) {
                        const int64_t n = in.ReadVarLen();
                        // The first data byte is the numerator. Only values 1–16 are taken. Later
                        // time signatures fall to the final branch and are skipped.
                        const int beats = n >= 1 && in.Left() >= 1 ? in.data[in.pos] : 0;
                        in.Skip(uint64_t(n));
                        if (in.overrun) break;
                        timeSignatureSeen_ = true;
                        if (beats >= 1 && beats <= 16) BeatsPerBar = beats;
                    } else {
                        // Time signature, texts and everything else: a counted block of bytes.
                        in.SkipEventData();
                    }
                } else if (status == 0xF0 || status == 0xF7) {
                    in.SkipEventData();
                    ++Info.sysexSkipped;
                }
                // Other system messages carry nothing the chart needs; only their status byte is read.
                break;
            default: break;  // running status before any channel event: nothing to repeat
        }
        // An overrun inside any event ends the track and, through Info.truncated, the whole read.
        if (in.overrun) {
            Info.truncated = true;
            Info.truncatedAt = int64_t(in.size);
            return;
        }
        // Only channel events set the running status. Meta and system events leave it as it was.
        if (type >= 8 && type <= 14) RunningStatusCommand = type;
    }
    if (endOfTrack) {
        // Bytes after End of Track are not events; the next chunk starts at the declared end.
        if (in.pos < end) in.pos = end;
    } else if (clamped) {
        // The track ran to the end of the file without ending: the file was cut short.
        Info.truncated = true;
        Info.truncatedAt = int64_t(in.size);
    }
}

void TMidiFile::Decode(int complexity) {
    const int64_t shift = int64_t(complexity) * 12;
    notes.reserve(raw_.size());
    TMidiNote* prevKept = nullptr;
    for (const RawNote& r : raw_) {
        int64_t note = int64_t(r.note) + shift;
        bool message = note == MIDI_MESSAGE;
        if (!message && !IsKeptCode(note)) {
            ++Info.outsideCode;
            continue;
        }
        int start = ClampToInt(TicksToMsExact(r.tick));
        // Example: 480 ticks at ppqn 480 and the default tempo give 500 ms, which is 16 units (500
        // / 30, truncated).
        int units = r.lengthTicks > 0 ? ClampToInt(TicksToMsExact(r.lengthTicks) / 30.0) : 0;
        // Only the previous kept event is compared. Messages never take part, but bonuses and
        // lights do.
        if (!message && prevKept && prevKept->StartTime == start) {
            // One event per instant: the first in file order wins.
            Info.sameInstant.push_back(TMidiDropped{int(note), r.velocity, start, prevKept->note});
            continue;
        }
        auto n = std::make_shared<TMidiNote>();
        n->note = int(note);
        n->StartTime = start;
        n->velocity = r.velocity;
        if (message) {
            int64_t ms = int64_t(units) * MIDI_TIME_UNIT_MS;
            // Saturates at the largest multiple of 30 that fits in an int.
            n->Length = ms > INT_MAX ? INT_MAX - INT_MAX % MIDI_TIME_UNIT_MS : int(ms);
            Messages.push_back(std::move(n));
            continue;
        }
        n->Length = units;
        prevKept = n.get();
        notes.push_back(std::move(n));
    }
    raw_.clear();
    raw_.shrink_to_fit();
    // Sections are converted with the same final tempo as the notes.
    for (TMidiSection& s : Sections) s.StartTime = ClampToInt(TicksToMsExact(s.tick));

    // The velocity code and the melody chains, over notes and frets only.
    std::string listing;
    if (Diagnostics) listing.reserve(notes.size() * 40 + 64);
    int number = 0;
    TMidiNote* prev = nullptr;
    for (const TMidiNoteRef& ref : notes) {
        TMidiNote& n = *ref;
        // Bonuses and lights are left out, so melody chains and StartLine marks link only lines
        // and frets.
        if (n.note == MIDI_BONUS || n.note == MIDI_LIGHT) continue;
        if (Diagnostics) {
            AppendInt(listing, ++number);
            listing += ": ";
            AppendInt(listing, n.StartTime);
            listing += "; note: ";
            AppendInt(listing, n.note);
            listing += "; velocity: ";
            AppendInt(listing, n.velocity);
            listing += '\n';
        }
        const int v = n.velocity;
        // Velocity classes: below 30 continues a melody, and makes a standalone note before it
        // open a chain. 31–59 opens a chain. 30 and 60–89 are plain notes with no length. 90–120
        // keep their length as long notes. Above 120 is starred, with no length.
        n.single = 1;
        if (v < 30) {
            n.single = 0;
            if (prev && prev->single) prev->StartLine = 1;
        }
        if (v > 30 && v < 60) {
            n.single = 0;
            n.StartLine = 1;
        }
        if (v < 90 || v > 120) n.Length = 0;
        if (v > 120) n.Starred = 1;
        StarredCount += n.Starred;
        if (n.note == MIDI_FRET) ++FretsCount;
        // A chain runs from a note that opens it through the continuing notes that follow. The
        // next note that opens a chain or stands alone ends it.
        if (prev && prev->single == 0 && n.single == 0 && n.StartLine == 0) prev->next_ = ref;
        prev = &n;
    }
    if (Diagnostics) {
        listing += "StarredCount = ";
        AppendInt(listing, StarredCount);
        listing += "\nFretsCount = ";
        AppendInt(listing, FretsCount);
        listing += '\n';
        *Diagnostics << listing << std::flush;
    }
}
