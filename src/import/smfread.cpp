/*
 * Parses Standard MIDI File bytes into a MidiSong. A bounded cursor (Cur) reads the header, and
 * then each MTrk chunk through its own cursor, which ends at that chunk. From each chunk it
 * collects channel events at absolute ticks, the track name, texts, short sysex messages, and
 * tempo changes pooled from all tracks. TrackNotes pairs the note starts and ends of one track
 * into notes. TempoMap turns ticks into milliseconds from the sorted tempo list that ReadMidi
 * leaves in the song.
 */
#include "import/smfread.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace songimport {

namespace {

// Cursor over the first n bytes at d. A read past the end returns 0 and sets over instead of
// failing, so callers check over once after a run of reads.
struct Cur {
    const uint8_t* d;
    size_t n, pos = 0;
    bool over = false;
    uint8_t Byte() {
        if (pos >= n) {
            over = true;
            return 0;
        }
        return d[pos++];
    }
    // Reads a big-endian unsigned value of 1 to 4 bytes.
    uint32_t BE(int bytes) {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) v = (v << 8) | Byte();
        return v;
    }
    // Reads a MIDI variable-length quantity: 7 bits per byte, with the high bit set on all but the
    // last byte, at most four bytes. E.g. 0x81 0x00 gives 128.
    uint32_t VarLen() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t b = Byte();
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80)) break;
        }
        return v;
    }
    bool Skip(uint64_t k) {
        // n - min(n, pos) is the number of bytes left, without underflow when pos has already
        // passed n. A skip beyond them moves to the end and sets over.
        if (k > n - std::min(n, pos)) {
            pos = n;
            over = true;
            return false;
        }
        pos += size_t(k);
        return true;
    }
};

// Input larger than 64 MiB is refused.
constexpr size_t kMaxFile = 64u << 20;

}  // namespace

bool ReadMidi(const uint8_t* data, size_t size, MidiSong& out, std::string& why) {
    out = MidiSong{};
    if (size > kMaxFile) {
        why = "the MIDI file is too large (" + std::to_string(size) + " bytes)";
        return false;
    }
    Cur c{data, size};
    // 14 bytes is the smallest header chunk: a 4-byte id, a 4-byte length and 6 bytes of data.
    if (size < 14 || c.BE(4) != 0x4D546864) {
        why = "not a MIDI file (no MThd header)";
        return false;
    }
    uint32_t hlen = c.BE(4);
    out.format = int(c.BE(2));
    int ntracks = int(c.BE(2));
    int division = int(c.BE(2));
    // Headers longer than six data bytes are accepted, and their extra bytes are skipped.
    if (hlen < 6 || !c.Skip(hlen - 6)) {
        why = "the MIDI header is cut short";
        return false;
    }
    // Bit 15 of the division selects SMPTE timing; otherwise the division is ticks per quarter
    // note.
    if (division & 0x8000) {
        why = "MIDI files timed in SMPTE frames are not supported";
        return false;
    }
    if (division == 0) {
        why = "the MIDI header has a zero division";
        return false;
    }
    out.ppqn = division;
    std::vector<TempoPoint> tempos;
    int64_t order = 0;
    while (c.pos < c.n) {
        // Every chunk needs its 8-byte id and length, so a shorter tail is rejected.
        if (c.n - c.pos < 8) {
            why = "the MIDI file is truncated at byte " + std::to_string(c.n);
            return false;
        }
        uint32_t id = c.BE(4);
        uint32_t len = c.BE(4);
        if (len > c.n - c.pos) {
            why = "the MIDI file is truncated: a chunk at byte " + std::to_string(c.pos - 8) + " needs " +
                  std::to_string(len) + " bytes, " + std::to_string(c.n - c.pos) + " are left";
            return false;
        }
        if (id != 0x4D54726B) {  // not MTrk: skip
            c.pos += len;
            continue;
        }
        // The track cursor starts at the chunk's data and stops at the chunk's end, so a damaged
        // event cannot read into the next chunk; its over flag reports the damage.
        Cur t{data, c.pos + len, c.pos};
        c.pos += len;
        MidiTrack track;
        int64_t tick = 0;
        uint8_t running = 0;
        bool ended = false;
        while (t.pos < t.n && !ended) {
            tick += t.VarLen();
            uint8_t st = t.Byte();
            // A data byte where a status byte is expected means running status: the last channel
            // status is reused, and the byte is read again as data.
            if (st < 0x80) {
                if (!running) {
                    why = "a MIDI track has data without a status byte at byte " + std::to_string(t.pos - 1);
                    return false;
                }
                --t.pos;
                st = running;
            }
            // Only channel messages set running status; meta and sysex events leave it unchanged.
            if (st >= 0x80 && st < 0xF0) {
                running = st;
                MidiEvent e;
                e.tick = tick;
                e.status = st;
                // Data bytes are masked to 7 bits, which keeps note numbers below 128 for the
                // index in TrackNotes.
                e.a = t.Byte() & 0x7F;
                int type = st >> 4;
                if (type != 0xC && type != 0xD) e.b = t.Byte() & 0x7F;
                track.events.push_back(e);
            } else if (st == 0xFF) {
                uint8_t meta = t.Byte();
                uint32_t ml = t.VarLen();
                size_t at = t.pos;
                // A meta event whose length runs past the track stops the loop, and the over flag
                // then rejects the file.
                if (!t.Skip(ml)) break;
                // Set Tempo holds three big-endian bytes of microseconds per quarter; a zero value
                // is dropped. Tempos from every track go into one list.
                if (meta == 0x51 && ml == 3) {
                    uint32_t us = (uint32_t(data[at]) << 16) | (uint32_t(data[at + 1]) << 8) | data[at + 2];
                    if (us > 0) tempos.push_back({tick, us});
                    (void)order;
                } else if (meta == 0x03 && track.name.empty()) {
                    // Only the first Track Name is kept.
                    track.name.assign(reinterpret_cast<const char*>(data + at), ml);
                } else if ((meta == 0x01 || meta == 0x06) && track.texts.size() < 10000) {
                    // Text (01) and Marker (06) events are kept, at most 10000 per track and 256
                    // bytes each.
                    track.texts.emplace_back(tick, std::string(reinterpret_cast<const char*>(data + at),
                                                               std::min<size_t>(ml, 256)));
                } else if (meta == 0x2F) {
                    // End of Track stops reading; any bytes after it in the chunk are ignored.
                    ended = true;
                }
            } else if (st == 0xF0 || st == 0xF7) {
                uint32_t len = t.VarLen();
                size_t at = t.pos;
                if (!t.Skip(len)) break;
                // Only F0 messages of at most 16 bytes are kept; F7 messages and longer ones are
                // skipped after their length is consumed.
                if (st == 0xF0 && len <= 16) {
                    MidiSysex x;
                    x.tick = tick;
                    x.bytes.assign(reinterpret_cast<const char*>(data + at), len);
                    if (!x.bytes.empty() && x.bytes.back() == '\xF7') x.bytes.pop_back();
                    track.sysex.push_back(std::move(x));
                }
            } else {
                // Any other status from F1 to FE fails the whole read.
                why = "a MIDI track has an unknown status byte at byte " + std::to_string(t.pos - 1);
                return false;
            }
        }
        if (t.over) {
            why = "the MIDI file is truncated: an event runs past the end of its track";
            return false;
        }
        out.tracks.push_back(std::move(track));
    }
    if (out.tracks.empty()) {
        why = "the MIDI file has no tracks";
        return false;
    }
    (void)ntracks;
    // A stable sort keeps file order among tempos on one tick, and TempoMap::Ms then uses the last
    // of them.
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const TempoPoint& a, const TempoPoint& b) { return a.tick < b.tick; });
    // A default of 500000 µs per quarter (120 bpm) covers the time before the first tempo event.
    if (tempos.empty() || tempos.front().tick > 0) tempos.insert(tempos.begin(), TempoPoint{0, 500000});
    out.tempos = std::move(tempos);
    return true;
}

bool ReadMidiFile(const std::string& path, MidiSong& out, std::string& why) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        why = "cannot read " + path;
        return false;
    }
    // The whole file is read into memory; ReadMidi enforces the size cap afterwards.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return ReadMidi(bytes.data(), bytes.size(), out, why);
}

std::vector<MidiNote> TrackNotes(const MidiTrack& track) {
    std::vector<MidiNote> notes;
    // Open notes per channel and pitch: a stack, so overlapping repeats pair first-in first-out.
    std::vector<std::vector<size_t>> open(16 * 128);
    for (const MidiEvent& e : track.events) {
        int type = e.status >> 4, ch = e.status & 15;
        if (type == 9 && e.b > 0) {
            // The slot is ch*128+pitch, and it stores the position of the new note in notes.
            open[size_t(ch * 128 + e.a)].push_back(notes.size());
            notes.push_back(MidiNote{e.tick, 0, ch, e.a, e.b});
        } else if (type == 8 || (type == 9 && e.b == 0)) {
            auto& o = open[size_t(ch * 128 + e.a)];
            if (!o.empty()) {
                MidiNote& n = notes[o.front()];
                n.length = e.tick - n.tick;
                o.erase(o.begin());
            }
        }
    }
    // Notes that are never closed keep length 0. A stable sort by start tick keeps notes on the
    // same tick in event order.
    std::stable_sort(notes.begin(), notes.end(), [](const MidiNote& a, const MidiNote& b) { return a.tick < b.tick; });
    return notes;
}

TempoMap::TempoMap(int ppqn, std::vector<TempoPoint> tempos) {
    // A non-positive ppqn falls back to 480.
    if (ppqn <= 0) ppqn = 480;
    if (tempos.empty() || tempos.front().tick > 0) tempos.insert(tempos.begin(), TempoPoint{0, 500000});
    double ms = 0;
    for (size_t i = 0; i < tempos.size(); ++i) {
        // Each segment's start time adds the previous segment's length in ticks times that
        // segment's rate.
        if (i > 0) ms += double(tempos[i].tick - tempos[i - 1].tick) * segs_.back().msPerTick;
        // msPerTick = µs per quarter / 1000 / ppqn; e.g. 500000 at 480 gives about 1.0417 ms, so
        // tick 960 falls at 1000 ms.
        segs_.push_back(Seg{tempos[i].tick, ms, double(tempos[i].usPerQuarter) / 1000.0 / ppqn});
    }
}

double TempoMap::Ms(int64_t tick) const {
    // upper_bound finds the first segment starting after tick, so the segment before it is the one
    // in force. A tick before the first segment is computed from that first segment.
    auto it = std::upper_bound(segs_.begin(), segs_.end(), tick, [](int64_t t, const Seg& s) { return t < s.tick; });
    const Seg& s = it == segs_.begin() ? segs_.front() : *(it - 1);
    return s.ms + double(tick - s.tick) * s.msPerTick;
}

}  // namespace songimport
