#include "smf.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "util.h"

namespace songs {

namespace {
void PutVarLen(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t buf[5];
  int n = 0;
  buf[n++] = uint8_t(v & 0x7F);
  while (v >>= 7) buf[n++] = uint8_t((v & 0x7F) | 0x80);
  while (n > 0) out.push_back(buf[--n]);
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}
uint8_t Clamp7(int v) { return uint8_t(std::clamp(v, 0, 127)); }
}  // namespace

void SmfTrack::Add(uint32_t tick, int order, std::vector<uint8_t> bytes) {
  SmfEvent e;
  e.tick = tick;
  e.order = order;
  e.seq = uint32_t(events_.size());
  e.bytes = std::move(bytes);
  events_.push_back(std::move(e));
}

void SmfTrack::NoteOn(uint32_t tick, int ch, int note, int vel) {
  Add(tick, 2, {uint8_t(0x90 | (ch & 15)), Clamp7(note), Clamp7(vel)});
}
void SmfTrack::NoteOff(uint32_t tick, int ch, int note) {
  Add(tick, 1, {uint8_t(0x80 | (ch & 15)), Clamp7(note), 0});
}
void SmfTrack::Program(uint32_t tick, int ch, int program) {
  Add(tick, 0, {uint8_t(0xC0 | (ch & 15)), Clamp7(program)});
}
void SmfTrack::Control(uint32_t tick, int ch, int cc, int value) {
  Add(tick, 0, {uint8_t(0xB0 | (ch & 15)), Clamp7(cc), Clamp7(value)});
}
void SmfTrack::Tempo(uint32_t tick, double bpm) {
  uint32_t us = uint32_t(std::lround(60000000.0 / bpm));
  Add(tick, 0, {0xFF, 0x51, 0x03, uint8_t(us >> 16), uint8_t(us >> 8), uint8_t(us)});
}
void SmfTrack::TimeSignature(uint32_t tick, int num, int denPow2) {
  Add(tick, 0, {0xFF, 0x58, 0x04, uint8_t(num), uint8_t(denPow2), 24, 8});
}
void SmfTrack::TrackName(uint32_t tick, const std::string& name) {
  std::vector<uint8_t> b{0xFF, 0x03};
  PutVarLen(b, uint32_t(name.size()));
  b.insert(b.end(), name.begin(), name.end());
  Add(tick, 0, std::move(b));
}
void SmfTrack::Text(uint32_t tick, const std::string& text) {
  std::vector<uint8_t> b{0xFF, 0x01};
  PutVarLen(b, uint32_t(text.size()));
  b.insert(b.end(), text.begin(), text.end());
  Add(tick, 0, std::move(b));
}

std::vector<uint8_t> SmfTrack::Serialize() const {
  std::vector<const SmfEvent*> sorted;
  sorted.reserve(events_.size());
  for (const auto& e : events_) sorted.push_back(&e);
  std::sort(sorted.begin(), sorted.end(), [](const SmfEvent* a, const SmfEvent* b) {
    if (a->tick != b->tick) return a->tick < b->tick;
    if (a->order != b->order) return a->order < b->order;
    return a->seq < b->seq;
  });
  std::vector<uint8_t> body;
  uint32_t now = 0;
  for (const SmfEvent* e : sorted) {
    PutVarLen(body, e->tick - now);
    now = e->tick;
    body.insert(body.end(), e->bytes.begin(), e->bytes.end());
  }
  uint32_t end = std::max(now, endTick_);
  PutVarLen(body, end - now);
  body.insert(body.end(), {0xFF, 0x2F, 0x00});
  std::vector<uint8_t> out{'M', 'T', 'r', 'k'};
  Put32(out, uint32_t(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<uint8_t> SmfBytes(int ppq, const std::vector<SmfTrack>& tracks) {
  std::vector<uint8_t> out{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
  out.push_back(uint8_t(tracks.size() >> 8));
  out.push_back(uint8_t(tracks.size()));
  out.push_back(uint8_t(ppq >> 8));
  out.push_back(uint8_t(ppq));
  for (const auto& t : tracks) {
    auto b = t.Serialize();
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

bool WriteSmf(const std::string& path, int ppq, const std::vector<SmfTrack>& tracks) {
  auto bytes = SmfBytes(ppq, tracks);
  return WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

}  // namespace songs
