#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "audio.h"
#include "chart.h"
#include "compose.h"
#include "game/midi.h"
#include "measure.h"
#include "sim.h"
#include "styles.h"

namespace songs {
namespace {

SongDesc Tiny(const std::string& style, uint64_t seed = 7) {
    SongDesc d;
    std::string err;
    std::string text =
        "style = " + style +
        "\ntempo = 120\nkey = A minor\nform = intro:2 verse:4 chorus:4 solo:2 outro:2\nseed = " + std::to_string(seed) +
        "\n";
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

// A song of real length: the form most of the game's songs use.
SongDesc Full(const std::string& style, double tempo, uint64_t seed = 21) {
    SongDesc d;
    std::string err;
    char text[256];
    std::snprintf(text, sizeof text,
                  "style = %s\ntempo = %g\nkey = E minor\n"
                  "form = intro:4 verse:8 chorus:8 verse:8 chorus:8 solo:8 chorus:8 outro:4\nseed = %llu\n",
                  style.c_str(), tempo, static_cast<unsigned long long>(seed));
    EXPECT_TRUE(ParseSongDesc(text, d, err)) << err;
    d.name = "full";
    return d;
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
        {"style = rock\ntempo = 120\nform = verse\nvariant = 12\n", "variant must be 0 to 9"},
        {"style = rock\ntempo = 120\nform = verse\nvariant = two\n", "variant must be 0 to 9"},
    };
    for (const auto& c : cases) {
        SongDesc d;
        std::string err;
        EXPECT_FALSE(ParseSongDesc(c.text, d, err)) << c.text;
        EXPECT_NE(err.find(c.why), std::string::npos) << c.text << " -> " << err;
    }
    SongDesc d;
    std::string err;
    ASSERT_TRUE(ParseSongDesc(
        "# comment\nstyle = Funk\ntempo = 98.5\nkey = Bb dorian\nform = intro verse:6\nseed = 9\n", d, err));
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
    ASSERT_TRUE(ParseSongDesc("style = rock\ntempo = 120\nkey = E minor\nform = chorus:4 verse:4 chorus:4\nseed = 3\n",
                              d, err));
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

TEST(Composer, TheLeadBreathesAtTheEndsOfLinesWhileTheBandPlaysOn) {
    // The breath is whole beats, so its length in time depends on the tempo.
    for (double tempo : {72.0, 126.0, 172.0}) {
        SongDesc d;
        std::string err;
        ASSERT_TRUE(ParseSongDesc("style = rock\ntempo = " + std::to_string(tempo) +
                                      "\nkey = A minor\nform = intro:4 verse:8 chorus:8 outro:4\nseed = 4\n",
                                  d, err));
        Song s = ComposeOk(d);
        ASSERT_EQ(s.sections.size(), 4u);
        uint32_t msTicks = uint32_t(1000 / s.MsPerTick());  // ticks in a second
        // Silences of the lead longer than 1.35 s, by where they end.
        std::vector<std::pair<uint32_t, uint32_t>> rests;
        uint32_t busy = 0;
        for (const auto& n : s.lead) {
            if (busy > 0 && n.tick > busy && n.tick - busy >= msTicks * 135 / 100) rests.push_back({busy, n.tick});
            busy = std::max(busy, n.tick + n.len);
        }
        // The verse's two four-bar lines and the chorus end in a breath: the
        // lead comes back at the start of the next line (or a beat into it).
        std::vector<uint32_t> lineStarts = {s.sections[1].tick + 4 * kBar, s.sections[2].tick, s.sections[3].tick};
        for (uint32_t line : lineStarts) {
            bool found = false;
            for (const auto& [from, to] : rests) found = found || (to >= line && to <= line + kPpq && from < line);
            EXPECT_TRUE(found) << "tempo " << tempo << ": no breath before tick " << line;
        }
        // Intro and outro play through: every long silence ends at a line start.
        for (const auto& [from, to] : rests) {
            bool atLine = false;
            for (uint32_t line : lineStarts) atLine = atLine || (to >= line && to <= line + kPpq);
            EXPECT_TRUE(atLine) << "tempo " << tempo << ": a silence from " << from << " to " << to;
            // The bass and the drums go on through the breath.
            for (const char* part : {"bass", "drums"}) {
                int inside = 0;
                for (const Part& p : s.parts)
                    if (p.name == part)
                        for (const Note& n : p.notes) inside += n.tick >= from && n.tick < to;
                EXPECT_GT(inside, 1) << part << " rests with the lead at tempo " << tempo;
            }
        }
    }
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
    add(2, 1, 60, 0, 0);                                                    // 1000 ms: before 3 s, dropped
    add(8, 1, 60, kPhraseStart, 1);                                         // 4000 ms
    for (int k = 0; k < 4; ++k) add(9 + uint32_t(k), 1, 62 + 2 * k, 0, 1);  // a run: melody material
    add(16, 4, 67, kHeld | kPhraseEnd, 1);                                  // 8000 ms, two seconds held: a long note
    for (int p : {55, 62, 67}) add(24, 1, p, kChord | kAccent, 2);          // a strum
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

TEST(Chart, EveryDifficultyHasBonusesWithRoomAroundThem) {
    // Each style at a slow, a middling and a fast tempo of the game's songs.
    struct Case {
        const char* style;
        double tempo;
    } cases[] = {{"ballad", 72}, {"reggae", 82}, {"blues", 92}, {"funk", 102}, {"disco", 118},
                 {"rock", 126},  {"bossa", 132}, {"surf", 158}, {"ska", 164},  {"metal", 172}};
    for (const auto& c : cases) {
        Chart ch = MakeChart(LeadOf(ComposeOk(Full(c.style, c.tempo))));
        EXPECT_TRUE(CheckChart(ch).empty()) << c.style;
        std::string text = ChartText(ch);
        int prevBonuses = 0;
        for (int cx = 1; cx <= 3; ++cx) {
            std::string tag = std::string(c.style) + " complexity " + std::to_string(cx);
            auto ev = EventsOf(text, cx);
            auto st = StatsOf(ev);
            EXPECT_GE(st.bonuses, 3) << tag;
            EXPECT_LE(st.bonuses, kBonusMax) << tag;
            EXPECT_GE(st.bonuses, prevBonuses) << tag;  // harder charts get at least as many
            prevBonuses = st.bonuses;
            EXPECT_GE(st.bonusRoomMs, kBonusRoomMs[cx - 1]) << tag;
            std::map<int, int> at;
            for (const auto& e : ev) {
                ++at[e.ms];
                if (e.note == kBonus) {
                    EXPECT_GE(e.ms, 3000) << tag;
                }
            }
            for (const auto& e : ev) {
                if (e.note == kBonus) {
                    EXPECT_EQ(at[e.ms], 1) << tag << ": another event with the bonus at " << e.ms;
                }
            }
            // No bonus cuts a melody, from the slowest speed the difficulty is
            // played at to the fastest of the game.
            for (double speed : {kSlowestSpeed[cx - 1], 1.3, 1.6})
                EXPECT_TRUE(BrokenMelodyLinks(ev, speed).empty()) << tag << " at speed " << speed;
        }
    }
}

TEST(Chart, CheckFindsBonusesWithoutRoom) {
    // HandLead at complexity 3: notes at 4000, 4500 ... 6000 ms, a long note
    // from 8000 to 10000 ms, a fret at 12000 and a note at 13000 ms.
    Chart base = MakeChart(HandLead());
    ASSERT_TRUE(CheckChart(base).empty());
    struct Case {
        int ms;
        const char* why;
    } cases[] = {
        {6200, "has no room"},   // just after a note
        {7800, "has no room"},   // just before the long note
        {9800, "has no room"},   // under the long note's tail
        {11800, "has no room"},  // just before the fret
    };
    for (const auto& c : cases) {
        Chart ch = base;
        auto& ev = ch.levels[2];
        std::erase_if(ev, [](const ChartEvent& e) { return e.note == kBonus; });
        ChartEvent b;
        b.tick = uint32_t(c.ms * 480 / 500);
        b.note = kBonus;
        b.vel = 64;
        ev.insert(std::upper_bound(ev.begin(), ev.end(), b,
                                   [](const ChartEvent& x, const ChartEvent& y) { return x.tick < y.tick; }),
                  b);
        auto problems = CheckChart(ch);
        bool found = false;
        for (const auto& p : problems) found = found || p.find(c.why) != std::string::npos;
        EXPECT_TRUE(found) << "bonus at " << c.ms << " ms";
    }
    // A melody opening after a bonus at complexity 1, whose slowest speed (1.0)
    // releases notes 2445 - 1630 = 815 ms earlier than a bonus due at the same
    // time: 700 ms after the bonus is too close, 900 ms is not.
    for (auto [gap, tooClose] : {std::pair{700, true}, std::pair{900, false}}) {
        Chart ch;
        ch.tempo = 120;
        auto tick = [](int ms) { return uint32_t(ms * 480 / 500); };
        ch.levels[0] = {{tick(4000), 85, 70, 30},
                        {tick(6000 - gap), kBonus, 64, 30},
                        {tick(6000), 85, 45, 30},
                        {tick(6400), 86, 15, 30},
                        {tick(6800), 87, 15, 30}};
        ch.levels[1] = ch.levels[2] = {{tick(4000), 85, 70, 30}};
        bool found = false;
        for (const auto& p : CheckChart(ch)) found = found || p.find("before a melody") != std::string::npos;
        EXPECT_EQ(found, tooClose) << gap;
    }
}

TEST(Sim, ABonusReleasedInsideAMelodyCutsIt) {
    // A melody at 5000, 5400, 5800 ms and a bonus due at 4700 ms. The bonus is
    // released at 3070 ms; at speed 1 the melody's notes at 2555, 2955 and
    // 3355 ms, so the bonus comes between the second and the third; at 1.2
    // between the first and the second; from 1.4 on before them all.
    std::vector<GameEvent> ev = {{4700, 91, 64, 0}, {5000, 85, 45, 0}, {5400, 86, 15, 0}, {5800, 87, 15, 0}};
    struct Case {
        double speed;
        std::vector<int> broken;
    } cases[] = {{1.0, {5800}}, {1.2, {5400}}, {1.4, {}}, {1.6, {}}};
    for (const auto& c : cases) EXPECT_EQ(BrokenMelodyLinks(ev, c.speed), c.broken) << c.speed;
    // Without the bonus nothing is cut, and a plain note is never "cut".
    ev.erase(ev.begin());
    EXPECT_TRUE(BrokenMelodyLinks(ev, 1.0).empty());
    EXPECT_TRUE(BrokenMelodyLinks({{4700, 91, 64, 0}, {5800, 87, 70, 0}}, 1.0).empty());
}

TEST(Audio, LeadBalanceCountsOnlyTheMomentsTheLeadPlays) {
    // A lead that plays every other second at twice the backing's amplitude:
    // 6 dB above it while it plays, although over the whole song it carries
    // only half the energy.
    Stereo lead, back;
    size_t frames = size_t(kRate) * 10;
    lead.Resize(frames);
    back.Resize(frames);
    for (size_t f = 0; f < frames; ++f) {
        bool plays = (f / size_t(kRate)) % 2 == 0;
        float l = plays ? 0.2f * float(std::sin(2 * M_PI * 440.0 * double(f) / kRate)) : 0.0f;
        float b = 0.1f * float(std::sin(2 * M_PI * 110.0 * double(f) / kRate));
        lead.s[2 * f] = lead.s[2 * f + 1] = l;
        back.s[2 * f] = back.s[2 * f + 1] = b;
    }
    Balance bal = LeadBalance(lead, back);
    EXPECT_NEAR(bal.Diff(), 6.02, 0.1);
    EXPECT_NEAR(bal.share, 0.5, 0.02);
    // A silent lead has no balance to speak of.
    Stereo silent;
    silent.Resize(frames);
    EXPECT_LE(LeadBalance(silent, back).leadDb, -200);
}

TEST(Audio, LoudnessWeighsWhatAListenerHears) {
    // Tones of 10 s; `onEvery` > 1 leaves silent seconds between sounding
    // ones, which the gate must not count.
    auto tone = [](double hz, double amp, bool right, int onEvery) {
        Stereo a;
        a.Resize(size_t(kRate) * 10);
        for (size_t f = 0; f < a.Frames(); ++f) {
            if ((f / size_t(kRate)) % size_t(onEvery) != 0) continue;
            float v = float(amp * std::sin(2 * M_PI * hz * double(f) / kRate));
            a.s[2 * f] = v;
            if (right) a.s[2 * f + 1] = v;
        }
        return a;
    };
    struct Case {
        const char* what;
        double hz, amp;
        bool right;
        int onEvery;
        double lufs, tolerance;
    };
    const Case cases[] = {
        {"full-scale 1 kHz on both channels", 1000, 1.0, true, 1, 0.0, 0.1},
        {"20 dB lower", 1000, 0.1, true, 1, -20.0, 0.1},
        {"on one channel only", 1000, 1.0, false, 1, -3.01, 0.1},
        {"sounding one second in two", 1000, 0.1, true, 2, -20.0, 1.2},
        {"the presence range lifted", 4000, 0.1, true, 1, -16.7, 0.3},
        {"rumble under the bass cut", 20, 1.0, true, 1, -14.0, 0.5},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(LoudnessLufs(tone(c.hz, c.amp, c.right, c.onEvery)), c.lufs, c.tolerance) << c.what;
    Stereo silence;
    silence.Resize(size_t(kRate) * 10);
    EXPECT_LE(LoudnessLufs(silence), -200);
}

// A guitar-like pluck: silence, then a tone that swells to its peak in
// `riseMs` and decays; several of them at the given times.
Stereo Plucks(const std::vector<double>& atMs, double riseMs, double seconds) {
    Stereo a;
    a.Resize(size_t(seconds * kRate));
    for (double t0 : atMs) {
        size_t from = size_t(t0 * kRate / 1000);
        for (size_t f = from; f < a.Frames(); ++f) {
            double ms = double(f - from) * 1000.0 / kRate;
            double env = ms < riseMs ? ms / riseMs : std::exp(-(ms - riseMs) / 150.0);
            float v = float(0.3 * env * std::sin(2 * M_PI * 330.0 * double(f) / kRate));
            a.s[2 * f] += v;
            a.s[2 * f + 1] += v;
        }
    }
    return a;
}

TEST(Measure, AttackOffsetsFindThePeakOfEachAttack) {
    // Notes 250 ms apart, each still ringing when the next is plucked: the
    // offset is the time the sound takes to come within 2 dB of its peak
    // (0.79 of the rise), whether it peaks at once or swells.
    std::vector<double> notes = {500, 750, 1000, 1250, 1500, 1750};
    struct Case {
        double riseMs, chartShiftMs, want;
    } cases[] = {{3, 0, 2.4}, {8, 0, 6.4}, {33, 0, 26.2}, {33, 22, 4.2}, {3, -40, 42.4}};
    for (const auto& c : cases) {
        std::vector<double> chart;
        for (double t : notes) chart.push_back(t + c.chartShiftMs);
        auto off = AttackOffsets(Plucks(notes, c.riseMs, 2.5), chart);
        ASSERT_EQ(off.size(), notes.size());
        for (double o : off) EXPECT_NEAR(o, c.want, 3.5) << "rise " << c.riseMs << " shift " << c.chartShiftMs;
    }
    // A chart note where the guitar is silent has no attack.
    auto off = AttackOffsets(Plucks({500}, 5, 2.5), {500, 2200});
    EXPECT_NEAR(off[0], 4, 3.5);
    EXPECT_TRUE(std::isnan(off[1]));
    OnsetSummary sum = SummarizeOffsets({5, 7, 40, std::nan(""), -36});
    EXPECT_EQ(sum.notes, 5);
    EXPECT_EQ(sum.within35, 2);
    EXPECT_DOUBLE_EQ(sum.medianMs, 6);
}

TEST(Measure, EndingFallTellsACutFromARingOut) {
    // Two seconds of tone, then: a cut to silence, a steady fade in decibels,
    // or a fade that ends in a cut while still loud.
    auto ending = [](double fadeMs, double fadeDb) {
        Stereo a;
        size_t tone = size_t(2 * kRate), fade = size_t(fadeMs * kRate / 1000);
        a.Resize(tone + fade + kRate);
        for (size_t f = 0; f < tone + fade; ++f) {
            double db = f < tone ? 0 : fadeDb * double(f - tone) / double(std::max<size_t>(1, fade));
            float v = float(0.3 * std::pow(10.0, db / 20) * std::sin(2 * M_PI * 220.0 * double(f) / kRate));
            a.s[2 * f] = a.s[2 * f + 1] = v;
        }
        return EndingFallDb(a);
    };
    EXPECT_GT(ending(0, 0), 30);       // stops dead
    EXPECT_LT(ending(2500, -60), 4);   // rings out over 2.5 s
    EXPECT_GT(ending(1000, -20), 12);  // fades a little, then stops
}

// A song whose backing plays the given bar patterns (one letter a bar: the
// same letter, the same notes; '.' a silent bar) under a lead that changes
// every bar.
Song BarsSong(const std::string& bars) {
    Song s;
    Part lead, drums;
    lead.lead = true;
    drums.channel = 9;
    for (size_t b = 0; b < bars.size(); ++b) {
        uint32_t t = kPpq + uint32_t(b) * kBar;
        lead.notes.push_back({t, 100, 60 + int(b % 12), 90});
        if (bars[b] == '.') continue;
        drums.notes.push_back({t, 60, 36, 90 + int(b % 7)});  // loudness does not count
        drums.notes.push_back({t + uint32_t(bars[b] - 'a') * 120, 60, 38, 90});
    }
    s.parts = {lead, drums};
    return s;
}

TEST(Measure, CopiedBarsAreThoseRepeatingOneOfTheFourBefore) {
    struct Case {
        const char* bars;
        double share;
    } cases[] = {
        {"abcdefgh", 0},        // every bar new
        {"aaaaaaaa", 7.0 / 8},  // one bar looped
        {"abcdabcd", 4.0 / 8},  // a four-bar loop: each bar as four before
        {"abcdeabcde", 0},      // a five-bar loop is out of reach
        {"abab..ab", 4.0 / 6},  // silent bars count neither way
    };
    for (const auto& c : cases) EXPECT_NEAR(CopiedBarShare(BarsSong(c.bars)), c.share, 1e-9) << c.bars;
}

TEST(Composer, BackingsVaryTheirBarsAndSongsOfAStyleDiffer) {
    for (const auto& style : StyleNames()) {
        if (style == "menu") continue;
        const StyleDef* st = FindStyle(style);
        ASSERT_NE(st, nullptr);
        std::vector<Fingerprint> prints;
        for (int v = 0; v <= int(st->variants.size()); ++v) {
            SongDesc d = Full(style, 120);
            d.variant = v;
            Song s = ComposeOk(d);
            EXPECT_LE(CopiedBarShare(s), 0.35) << style << " variant " << v;
            prints.push_back(FingerprintOf(s));
        }
        // Every style has a second arrangement, and it is no copy of the first.
        ASSERT_GE(prints.size(), 2u) << style;
        for (size_t i = 0; i < prints.size(); ++i)
            for (size_t j = i + 1; j < prints.size(); ++j)
                EXPECT_LT(Likeness(prints[i], prints[j]), 0.7) << style << " " << i << " " << j;
        EXPECT_NEAR(Likeness(prints[0], prints[0]), 1.0, 1e-9);
    }
}

TEST(Composer, TheLastChordRingsOutAndTheLeadIsPlayedAheadOfItsAttack) {
    for (int program : {27, 29}) {
        Song s = ComposeOk(Tiny("rock"));
        s.parts[0].program = program;
        ASSERT_GT(s.fadeTo, s.fadeFrom);
        EXPECT_GT(s.fadeFrom, s.endTick - kBar * 2);
        EXPECT_GE((s.fadeTo - s.fadeFrom) * s.MsPerTick(), 2000);
        auto tracks = SongTracks(s, 1);
        ASSERT_EQ(tracks.size(), 2u);
        // The first Note On of the lead comes early by the program's advance;
        // expression falls to a whisper by the end of the fade.
        uint32_t firstOn = UINT32_MAX;
        int lastExpression = 127;
        uint32_t lastOff = 0;
        for (const auto& e : tracks[1].Events()) {
            if ((e.bytes[0] & 0xF0) == 0x90 && e.bytes[2] > 0) firstOn = std::min(firstOn, e.tick);
            if ((e.bytes[0] & 0xF0) == 0x80) lastOff = std::max(lastOff, e.tick);
            if ((e.bytes[0] & 0xF0) == 0xB0 && e.bytes[1] == 11 && e.tick <= s.fadeTo) lastExpression = e.bytes[2];
        }
        double earlyMs = (s.lead.front().tick - firstOn) * s.MsPerTick();
        EXPECT_NEAR(earlyMs, LeadAdvanceMs(program), s.MsPerTick()) << program;
        EXPECT_LE(lastExpression, 5);
        EXPECT_GE(lastOff + uint32_t(LeadAdvanceMs(program) / s.MsPerTick()) + 1, s.fadeTo);
    }
    EXPECT_GT(LeadAdvanceMs(29), 20);  // the overdriven guitar swells
    EXPECT_LT(LeadAdvanceMs(27), 12);  // a clean pick is heard almost at once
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
    EXPECT_EQ(r.notes, 10 * 100 * 4);  // all plain notes at x4
    EXPECT_GE(r.frets, 12 * 600);      // at least x1 each
    EXPECT_EQ(r.frets % 600, 0);
    EXPECT_EQ(r.starsForLevel, 3);
    EXPECT_EQ(r.threeStarAt, 22 * 200);

    // A melody of four circles pays 600 on top; a long note of 20 units at
    // speed 1 has five tail stars.
    std::vector<GameEvent> mel = {
        {4000, 84, 45, 0}, {4400, 85, 15, 0}, {4800, 86, 15, 0}, {5200, 87, 15, 0}, {7000, 86, 100, 20}};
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
