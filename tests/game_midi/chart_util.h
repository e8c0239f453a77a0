// Helpers for the chart reader tests: read bytes quietly while keeping what the
// reader said, and build odd files byte by byte.
#pragma once
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/midi.h"
#include "game/midiwrite.h"

namespace charttest {

// Loads the bytes as soon as it is built. Diagnostics and Errors are pointed at the two string
// streams before LoadFromBytes runs, so the tests can compare the reader's text exactly, and
// nothing the reader writes goes elsewhere.
struct Read {
    std::unique_ptr<TMidiFile> file = std::make_unique<TMidiFile>();
    std::ostringstream diag, err;

    // The fixed name "test.mid" is what the error-line tests look for in err.
    explicit Read(const std::vector<uint8_t>& bytes, int complexity = 0) {
        file->Diagnostics = &diag;
        file->Errors = &err;
        file->LoadFromBytes(bytes.data(), bytes.size(), complexity, "test.mid");
    }
    // Lets a test reach any TMidiFile field directly, as r->Tempo or r->Info.
    TMidiFile* operator->() { return file.get(); }
    const std::vector<TMidiNoteRef>& notes() const { return file->notes; }
    // Start times in milliseconds, in the order of the notes vector, which is file order rather
    // than sorted time.
    std::vector<int> times() const {
        std::vector<int> t;
        for (auto& n : file->notes) t.push_back(n->StartTime);
        return t;
    }
    std::vector<int> numbers() const {
        std::vector<int> t;
        for (auto& n : file->notes) t.push_back(n->note);
        return t;
    }
};

// A track body written by hand: append events as raw bytes.
struct RawTrack {
    std::vector<uint8_t> bytes;
    // Writes the tick count as an SMF variable-length quantity, so deltas over 127 take more than
    // one byte.
    RawTrack& Delta(uint32_t ticks) {
        smf::PutVarLen(bytes, ticks);
        return *this;
    }
    // Each int is cut to its low byte with no check, so any status, data or deliberately broken
    // byte can be written.
    RawTrack& Bytes(std::initializer_list<int> b) {
        for (int x : b) bytes.push_back(uint8_t(x));
        return *this;
    }
    // delta, then the bytes
    RawTrack& Ev(uint32_t delta, std::initializer_list<int> b) { return Delta(delta).Bytes(b); }
    // Closes the track with the standard End of Track meta event.
    RawTrack& End(uint32_t delta = 0) { return Ev(delta, {0xFF, 0x2F, 0x00}); }
};

// Writes the six-byte MThd body as three big-endian words. The division is cast to uint16_t, so a
// value such as 0xE728 keeps its top bit, which marks SMPTE timing.
inline std::vector<uint8_t> Header(int format, int tracks, int division) {
    std::vector<uint8_t> body, out;
    smf::PutBE16(body, uint16_t(format));
    smf::PutBE16(body, uint16_t(tracks));
    smf::PutBE16(body, uint16_t(division));
    smf::PutChunk(out, "MThd", body);
    return out;
}

// The track count in the header always equals the number of tracks given. Each body is wrapped in
// its own MTrk chunk, and format 1 is the default.
inline std::vector<uint8_t> File(int division, std::initializer_list<RawTrack> tracks, int format = 1) {
    std::vector<uint8_t> out = Header(format, int(tracks.size()), division);
    for (const RawTrack& t : tracks) smf::PutChunk(out, "MTrk", t.bytes);
    return out;
}

inline void Append(std::vector<uint8_t>& a, const std::vector<uint8_t>& b) { a.insert(a.end(), b.begin(), b.end()); }

}  // namespace charttest
