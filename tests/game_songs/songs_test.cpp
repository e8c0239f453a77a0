#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "chart.h"
#include "compose.h"
#include "game/midi.h"
#include "sim.h"
#include "styles.h"

namespace songs {
namespace {

SongDesc Tiny(const std::string& style, uint64_t seed = 7) {
  SongDesc d;
  std::string err;
  std::string text = "style = " + style +
                     "\ntempo = 120\nkey = A minor\nform = intro:2 verse:4 chorus:4 solo:2 outro:2\nseed = " +
                     std::to_string(seed) + "\n";
  EXPECT_TRUE(ParseSongDesc(text, d, err)) << err;
  d.name = "tiny";
  return d;
}

Song ComposeOk(const SongDesc& d) {
  Song s;
  std::string err;
  EXPECT_TRUE(Compose(d, s, err)) << err;
  return s;
}

LeadPart LeadOf(const Song& s) {
  LeadPart lp;
  std::string err;
  EXPECT_TRUE(ParseLeadText(LeadText(s), lp, err)) << err;
  return lp;
}

TEST(SongDesc, RejectsBadDescriptions) {
  struct Case {
    const char* text;
    const char* why;
  } cases[] = {
      {"tempo = 120\nform = verse\n", "style, tempo and form are required"},
      {"style = rock\ntempo = 12\nform = verse\n", "tempo must be 40 to 240"},
      {"style = rock\ntempo = 120\nkey = H major\nform = verse\n", "bad key"},
      {"style = rock\ntempo = 120\nkey = C lydian\nform = verse\n", "bad key"},
      {"style = rock\ntempo = 120\nform = verse:0\n", "bad section"},
      {"style = rock\ntempo = 120\nform = chorus kazoo\n", "bad section"},
      {"style = rock\ntempo = 120\nform = verse\ncolour = red\n", "unknown key"},
      {"style = rock\ntempo = fast\nform = verse\n", "tempo must be"},
  };
  for (const auto& c : cases) {
    SongDesc d;
    std::string err;
    EXPECT_FALSE(ParseSongDesc(c.text, d, err)) << c.text;
    EXPECT_NE(err.find(c.why), std::string::npos) << c.text << " -> " << err;
  }
  SongDesc d;
  std::string err;
  ASSERT_TRUE(ParseSongDesc("# comment\nstyle = Funk\ntempo = 98.5\nkey = Bb dorian\nform = intro verse:6\nseed = 9\n", d, err));
  EXPECT_EQ(d.style, "funk");
  EXPECT_EQ(d.keyRoot, 10);
  EXPECT_EQ(d.mode, "dorian");
  ASSERT_EQ(d.form.size(), 2u);
  EXPECT_EQ(d.form[0].bars, 4);  // default length of an intro
  EXPECT_EQ(d.form[1].bars, 6);
}

TEST(Composer, UnknownStyleIsAnError) {
  SongDesc d = Tiny("rock");
  d.style = "polka";
  Song s;
  std::string err;
  EXPECT_FALSE(Compose(d, s, err));
  EXPECT_NE(err.find("polka"), std::string::npos);
}

TEST(Composer, SameDescriptionSameSongAndSeedsDiffer) {
  for (const auto& style : StyleNames()) {
    if (style == "menu") continue;
    Song a = ComposeOk(Tiny(style, 5)), b = ComposeOk(Tiny(style, 5)), c = ComposeOk(Tiny(style, 6));
    EXPECT_EQ(LeadText(a), LeadText(b)) << style;
    EXPECT_EQ(SmfBytes(kPpq, SongTracks(a, 0)), SmfBytes(kPpq, SongTracks(b, 0))) << style;
    EXPECT_NE(LeadText(a), LeadText(c)) << style;
  }
}

TEST(Composer, EveryStyleMakesAPlayableArrangement) {
  std::set<std::string> leadPrograms;
  for (const auto& style : StyleNames()) {
    if (style == "menu") continue;
    Song s = ComposeOk(Tiny(style));
    ASSERT_FALSE(s.parts.empty());
    EXPECT_TRUE(s.parts[0].lead);
    EXPECT_GE(s.parts.size(), 3u) << style;  // lead, bass, drums at least
    EXPECT_GT(s.lead.size(), 10u) << style;
    leadPrograms.insert(std::to_string(s.parts[0].program));
    for (const Part& p : s.parts) {
      std::map<int, uint32_t> busyUntil;
      for (const Note& n : p.notes) {
        EXPECT_GE(n.pitch, 0);
        EXPECT_LE(n.pitch, 127);
        EXPECT_GE(n.vel, 1);
        EXPECT_LE(n.vel, 127);
        EXPECT_GT(n.len, 0u);
        // A pitch never sounds twice at once on one channel.
        EXPECT_LE(busyUntil[n.pitch], n.tick) << style << " " << p.name << " pitch " << n.pitch;
        busyUntil[n.pitch] = n.tick + n.len;
      }
    }
    // The song ends with one chord after the form, and the music starts after a silent beat.
    EXPECT_GE(s.endTick, uint32_t(kPpq + 14 * kBar)) << style;
    for (const Part& p : s.parts)
      for (const Note& n : p.notes) EXPECT_GE(n.tick, uint32_t(kPpq));
  }
  EXPECT_GE(leadPrograms.size(), 3u);  // the lead's tone follows the style
}

TEST(Composer, ChorusesRepeatTheirMotif) {
  SongDesc d;
  std::string err;
  ASSERT_TRUE(ParseSongDesc("style = rock\ntempo = 120\nkey = E minor\nform = chorus:4 verse:4 chorus:4\nseed = 3\n", d, err));
  Song s = ComposeOk(d);
  // The first two bars of both choruses carry the same rhythm.
  auto rhythm = [&](uint32_t from) {
    std::vector<uint32_t> r;
    for (const auto& n : s.lead)
      if (n.tick >= from && n.tick < from + 2 * kBar) r.push_back(n.tick - from);
    return r;
  };
  ASSERT_EQ(s.sections.size(), 3u);
  EXPECT_EQ(rhythm(s.sections[0].tick), rhythm(s.sections[2].tick));
  EXPECT_FALSE(rhythm(s.sections[0].tick).empty());
}

// A hand-made lead part: 120 bpm, so 480 ticks are 500 ms.
LeadPart HandLead() {
  LeadPart lp;
  lp.tempo = 120;
  lp.end = 480 * 40;
  lp.sections = {{"verse", 0, 4, 0, true}, {"chorus", 480 * 16, 4, 0, true}, {"outro", 480 * 32, 2, 0, true}};
  auto add = [&](uint32_t beat, uint32_t lenBeats, int pitch, uint32_t flags, int phrase) {
    LeadNote n;
    n.tick = beat * 480;
    n.len = lenBeats * 480;
    n.pitch = pitch;
    n.flags = flags;
    n.phrase = phrase;
    lp.notes.push_back(n);
  };
  add(2, 1, 60, 0, 0);                          // 1000 ms: before 3 s, dropped
  add(8, 1, 60, kPhraseStart, 1);               // 4000 ms
  for (int k = 0; k < 4; ++k) add(9 + uint32_t(k), 1, 62 + 2 * k, 0, 1);  // a run: melody material
  add(16, 4, 67, kHeld | kPhraseEnd, 1);        // 8000 ms, two seconds held: a long note
  for (int p : {55, 62, 67}) add(24, 1, p, kChord | kAccent, 2);  // a strum
  add(26, 1, 64, kAccent, 2);
  lp.crashes = {480 * 16};
  return lp;
}

TEST(Chart, EncodesTheGameCode) {
  Chart ch = MakeChart(HandLead());
  for (int level = 0; level < kComplexities; ++level) {
    const auto& ev = ch.levels[size_t(level)];
    std::map<int, int> count;
    bool sawLong = false, sawFret = false, sawReady = false, sawLight = false;
    for (const auto& e : ev) {
      int ms = ch.Ms(e.tick);
      if (e.note <= kFret || e.note == kBonus) {
        EXPECT_GE(ms, 3000) << "level " << level;
      }
      if (e.note <= 88 && e.vel >= 90 && e.vel <= 120) {
        sawLong = true;
        EXPECT_EQ(ms, 8000);
        EXPECT_GE(ch.Ms(e.len), 1000);
      }
      if (e.note == kFret) {
        // The strum's three strings make one fret; strong downbeats may be
        // promoted to frets too.
        sawFret = sawFret || ms == 12000;
        EXPECT_TRUE(ms == 12000 || ms % 2000 == 0) << ms;
      }
      if (e.note <= kFret) ++count[ms];
      if (e.note == kMessage) {
        EXPECT_GE(e.vel, 1);
        EXPECT_LE(e.vel, 6);
        EXPECT_EQ(ch.Ms(e.len), kMessageMs);
        sawReady = sawReady || e.vel == kMsgReady;
      }
      if (e.note == kLight) sawLight = true;
      EXPECT_NE(e.vel, 0);
    }
    EXPECT_TRUE(sawLong && sawFret && sawReady && sawLight) << "level " << level;
    for (const auto& [ms, n] : count) EXPECT_EQ(n, 1) << ms;
    EXPECT_TRUE(CheckChart(ch).empty());
  }
}

TEST(Chart, DifficultiesLieAnOctaveApartAndReadBackThroughTheGame) {
  Song s = ComposeOk(Tiny("funk"));
  LeadPart lp = LeadOf(s);
  Chart ch = MakeChart(lp);
  ASSERT_TRUE(CheckChart(ch).empty());
  std::vector<uint8_t> bytes = SmfBytes(ch.ppq, ChartTracks(ch, "t"));
  std::string text = ChartText(ch);
  for (int c = 1; c <= 3; ++c) {
    TMidiFile m;
    m.LoadFromBytes(bytes.data(), bytes.size(), c);
    std::vector<GameEvent> mine = EventsOf(text, c);
    std::vector<GameEvent> playable, messages;
    for (const auto& e : mine) (e.note == kMessage ? messages : playable).push_back(e);
    ASSERT_EQ(m.notes.size(), playable.size()) << "complexity " << c;
    ASSERT_EQ(m.Messages.size(), messages.size());
    for (size_t i = 0; i < playable.size(); ++i) {
      EXPECT_EQ(m.notes[i]->note, playable[i].note);
      EXPECT_EQ(m.notes[i]->StartTime, playable[i].ms);
      EXPECT_EQ(m.notes[i]->velocity, playable[i].vel);
      if (playable[i].note <= 88) {
        EXPECT_EQ(m.notes[i]->Length, playable[i].length);
      }
    }
    for (size_t i = 0; i < messages.size(); ++i) {
      EXPECT_EQ(m.Messages[i]->Length, messages[i].length);
      EXPECT_EQ(m.Messages[i]->Length % 30, 0);
    }
  }
}

TEST(Chart, EasierChartsHaveFewerNotesSmallerJumpsAndOneEventPerInstant) {
  for (const auto& style : StyleNames()) {
    if (style == "menu") continue;
    Chart ch = MakeChart(LeadOf(ComposeOk(Tiny(style, 11))));
    EXPECT_TRUE(CheckChart(ch).empty()) << style;
    std::string text = ChartText(ch);
    int prevNotes = 0;
    for (int c = 1; c <= 3; ++c) {
      auto ev = EventsOf(text, c);
      std::set<int> instants;
      for (const auto& e : ev) EXPECT_TRUE(instants.insert(e.ms).second) << style << " c" << c << " at " << e.ms;
      auto st = StatsOf(ev);
      EXPECT_GE(st.notes, prevNotes) << style << " c" << c;
      prevNotes = st.notes;
      EXPECT_LE(st.longestJump, c + 1) << style << " c" << c;
      EXPECT_GE(st.firstNoteMs, 3000);
      EXPECT_GT(st.frets, 0) << style << " c" << c;
    }
  }
}

TEST(Sim, PointsFollowTheCatchRules) {
  // Twelve frets a second apart, then ten plain notes: the frets' warm-up
  // (12 x 4 = 48) reaches x4 after the tenth fret or so.
  std::vector<GameEvent> ev;
  for (int k = 0; k < 12; ++k) ev.push_back({4000 + 1000 * k, 89, 80, 0});
  for (int k = 0; k < 10; ++k) ev.push_back({17000 + 500 * k, 85, 70, 0});
  SimResult r = Simulate(ev, 1, 1.0, PlayerModel::Perfect(), 1);
  EXPECT_EQ(r.notesAll, 22);
  EXPECT_EQ(r.notesCount, 22);
  EXPECT_EQ(r.accuracy, 100);
  EXPECT_EQ(r.notes, 10 * 100 * 4);      // all plain notes at x4
  EXPECT_GE(r.frets, 12 * 600);          // at least x1 each
  EXPECT_EQ(r.frets % 600, 0);
  EXPECT_EQ(r.starsForLevel, 3);
  EXPECT_EQ(r.threeStarAt, 22 * 200);

  // A melody of four circles pays 600 on top; a long note of 20 units at
  // speed 1 has five tail stars.
  std::vector<GameEvent> mel = {{4000, 84, 45, 0}, {4400, 85, 15, 0}, {4800, 86, 15, 0}, {5200, 87, 15, 0},
                                {7000, 86, 100, 20}};
  SimResult m = Simulate(mel, 1, 1.0, PlayerModel::Perfect(), 1);
  EXPECT_EQ(m.melodies, 600);
  EXPECT_EQ(m.notes, 4 * 100 + 100 + 5 * 20);
  // The fair player still passes accuracy 50 %.
  SimResult f = Simulate(ev, 1, 1.0, PlayerModel::Fair(), 3);
  EXPECT_GT(f.accuracy, 50);
  EXPECT_LT(f.points, r.points);
}

}  // namespace
}  // namespace songs
