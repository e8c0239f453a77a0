/*
 * Holds the composer's styles as data. MakeStyles fills one StyleDef per style with chord
 * progressions for each section type, drum, bass and accompaniment patterns on a step grid, lead
 * rhythm cells and a list of variant functions. Styles keeps the result in one static vector for
 * the program's lifetime. FindStyle and StyleNames only read that vector, and StyleFor applies at
 * most one variant to a copy, so the table itself never changes. AttackPeakMs and LeadAdvanceMs
 * give per-program timings for the lead.
 */
#include "styles.h"

#include <algorithm>

namespace songs {

namespace {

// Each style is built in its own block from a default StyleDef and pushed as a copy. Fields a
// style does not set keep StyleDef's defaults, and the push order is the order StyleNames lists
// and FindStyle searches.
std::vector<StyleDef> MakeStyles() {
    std::vector<StyleDef> all;

    {  // Rock: straight eighths, power chords, an overdriven lead.
        StyleDef s;
        s.name = "rock";
        // progressions maps a section type to candidate chord strings, keyed by the section types
        // ParseSongDesc accepts. Chords are Roman numerals counted from the key: upper case major,
        // lower case minor, a leading b lowers the degree, and suffixes such as 7 or maj7 add a
        // seventh.
        s.progressions["verse"] = {"I bVII IV I", "vi IV I V", "I V vi IV"};
        s.progressions["chorus"] = {"IV I V vi", "I V IV IV", "IV V I I"};
        // Rock is the only style here with a pre entry and with -minor entries; every other style
        // lists one set of progressions.
        s.progressions["pre"] = {"ii IV V V"};
        s.progressions["solo"] = {"vi IV I V", "I bVII IV IV"};
        s.progressions["bridge"] = {"IV V vi V"};
        s.progressions["verse-minor"] = {"i bVI bIII bVII", "i bVII bVI bVII"};
        s.progressions["chorus-minor"] = {"bVI bVII i i", "bIII bVII iv i"};
        s.progressions["solo-minor"] = {"i bVII bVI bVII"};
        s.progressions["bridge-minor"] = {"iv iv bVI V"};
        // A section pattern is four strings and up to three numbers. Intro and verse list no
        // numbers, so those members keep their defaults. The strings of this straight style are 16
        // characters long, like its bass and comp patterns, while blues, with grid 12, uses 12.
        s.verse = {"x.......x.x.....", "....x.......x...", "x.x.x.x.x.x.x.x.", ""};
        s.chorus = {"x.....x.x.x.....", "....X.......X...", "x.x.x.x.x.x.x.x.", "", 38, 51};
        s.intro = {"x.......x.......", "....x.......x...", "x.x.x.x.x.x.x.x.", ""};
        s.bridge = {"x...............", "........x.......", "x...x...x...x...", "", 38, 51};
        s.fillSmall = "............SSSS";
        s.fillBig = "........SShhmmff";
        // Every bass pattern in this file starts with R on its first step. The rest uses digits,
        // '-' and '.', and some patterns also use letters such as d, w and b.
        s.bassVerse = "R.R.R.R.R.R.R.R.";
        s.bassChorus = "R.R.R.R.R.R.8.5.";
        s.bassBridge = "R-------5-------";
        s.bassLegato = 0.8;
        // comp, keys and pad share one aggregate shape: a number, two pattern strings, one of
        // kPower, kTriad, kSeventh, kHigh or kArp, a fractional value, three more numbers and an
        // optional trailing bool. Surf shows that one of these members is named center.
        s.comp = {30, "x.x.x.x.x.x.x.x.", "X-------x---x---", kPower, 0.55, 58, 30, 50};
        // The trailing true appears in only some keys and pad entries; where it is left out, that
        // member keeps its default.
        s.keys = {18, "", "x---------------", kTriad, 1.0, 42, 96, 60, true};
        // 29 is the program AttackPeakMs lists as overdriven: 35 ms to its peak, so LeadAdvanceMs
        // gives it 30 ms, the largest of the listed programs.
        s.leadProgram = 29;
        s.leadAnchor = 64;
        s.leadVolume = 96;
        // Lead cells follow the same step grid as the patterns. Each style gives separate verse,
        // chorus, solo, riff and bridge lists of two to four cells, using x, '.', '-', '!', C and
        // c. Menu gives only verse and chorus cells.
        s.verseCells = {"x.x.x---x.x.!---", "!---x.x.x---x...", "x.x.!.x.x-------", "x..x..x.!---x.x."};
        s.chorusCells = {"C-------x.x.!---", "!-------x.x.x.x.", "!---x---x---!---", "C---x.x.!-------"};
        s.soloCells = {"x.xxx.xxx.x.!---", "xxxxx.x.!---x.x.", "!.x.xxxx!-------", "x.x.x.x.xxxx!---"};
        s.riffCells = {"c.c.x.x.c.c.x.x.", "C---x.x.c.x.!---", "c..c..c.x.x.!---"};
        s.bridgeCells = {"!-------x---x---", "x---x---!-------"};
        s.soloScale = "pentaminor";
        // The variant lambdas capture nothing, so the s inside each is its own parameter, the copy
        // StyleFor hands over, and never the style being built here. The first lambda serves
        // variant 1 and the second variant 2.
        s.variants = {[](StyleDef& s) {  // heavier: distortion, a pushing kick, eighth-note bass with octaves
                          // Assigning a braced list rebuilds the whole member, so any number left
                          // out of the list returns to its default instead of keeping the base
                          // style's value.
                          s.verse = {"x..x..x.x.......", "....x.......x...", "x.x.x.x.x.x.x.x.", "", 38, 46};
                          s.chorus = {"x..x..x.x..x....", "....X.......X...", "x.x.x.x.x.x.x.x.", "", 38, 51};
                          s.bassVerse = "R..R..R.R..R..R.";
                          s.bassChorus = "R.8.R.8.R.8.5.8.";
                          s.comp = {30, "X--x--x-X--x--x-", "X---X---X---x-x-", kPower, 0.7, 56, 36, 46};
                          // This keys list has no trailing bool, so in this variant that member
                          // returns to its default although the base keys set it to true.
                          s.keys = {-1, "", "", kTriad, 1.0, 0, 64, 60};
                          s.pad = {48, "", "x---------------", kTriad, 1.0, 44, 90, 62, true};
                          s.leadProgram = 30;
                          // progressionShift is set only by variants, to 1 or 2; every base style
                          // keeps the default.
                          s.progressionShift = 1;
                      },
                      [](StyleDef& s) {  // bright: a driving eighth groove on the ride, piano and a clean lead
                          s.verse = {"x.x.....x.x.....", "....x.......x...", "x.x.x.x.x.x.x.x.", "", 38, 51};
                          s.chorus = {"x.x...x.x.x...x.", "....X.......X...", "x.x.x.x.x.x.x.x.", "", 38, 51};
                          s.bassVerse = "R-R-5-R-R-R-5-6-";
                          s.bassChorus = "R.R.R.5.R.R.8.b.";
                          s.comp = {29, "x.x.x.x.x.x.x.x.", "X---x.x.X---x.x.", kPower, 0.5, 54, 30, 50};
                          s.keys = {1, "x---x---x---x---", "x-x-x-x-x-x-x-x-", kTriad, 0.8, 48, 96, 62};
                          s.leadProgram = 27;
                          s.progressionShift = 2;
                      }};
        all.push_back(s);
    }
    {  // Funk: sixteenth grooves with ghost notes, slap bass, clean chops.
        StyleDef s;
        s.name = "funk";
        // Funk swings by 0.14 with swingEvery 1, bossa by 0.08 with 1, and reggae and calypso with
        // swingEvery 2; the other styles leave both at their defaults.
        s.swing = 0.14;
        s.swingEvery = 1;
        // Every funk chord carries a 7, and the solo list below holds a single two-chord line,
        // where the other entries have four chords.
        s.progressions["verse"] = {"i7 IV7 i7 IV7", "i7 i7 IV7 bVII7"};
        s.progressions["chorus"] = {"bVI7 bVII7 i7 i7", "IV7 IV7 i7 bVII7"};
        s.progressions["solo"] = {"i7 IV7"};
        s.progressions["bridge"] = {"bIII7 IV7 bVI7 bVII7"};
        s.verse = {"x.....x...x..x..", "....X..o.o..X..o", "xoxoxoxoxoxoxoxo", ""};
        s.chorus = {"x..x..x...x..x..", "....X..o.o..X.oo", "xoxoxoxoXoxoxoxo", "..............x.", 38, 42, 46};
        s.intro = {"x.....x...x.....", "....X.......X...", "xoxoxoxoxoxoxoxo", ""};
        s.bridge = {"x.........x.....", "....X.......X...", "x.x.x.x.x.x.x.x.", ""};
        s.fillSmall = "............SgSS";
        s.fillBig = "........SSmmSSll";
        // bassProgram is set by funk, metal, ska, disco, bossa, calypso, country and menu; rock,
        // blues, reggae, surf and ballad keep the default.
        s.bassProgram = 36;
        s.bassVerse = "R..8..R.R..5.R8.";
        s.bassChorus = "R.8.R..8.R8.5.b.";
        s.bassBridge = "R...R...R..5.8..";
        s.bassLegato = 0.6;
        // bassVolume is set only here and by menu (80).
        s.bassVolume = 92;
        s.comp = {28, "..x...x...x..x..", "x.x...x.x.x..x.x", kHigh, 0.35, 72, 36, 67};
        s.keys = {4, "x-------..x-----", "x---..x-x---..x-", kSeventh, 0.95, 58, 92, 60};
        s.leadProgram = 27;
        s.leadAnchor = 66;
        s.leadVolume = 100;
        s.leadChorus = 40;
        s.leadLegato = 0.7;
        s.verseCells = {"x.x..x.x!...x.x.", "!..x.x..x.x.x...", "x.x.x..!..x.x...", "..x.x.x.!--.x.x."};
        s.chorusCells = {"C...C...x.x.!---", "!---..x.x.x.!...", "C.x.x.x.!-------", "x.x.!---C...x.x."};
        s.soloCells = {"xxx.x.xxx.x.!...", "x.xxx.x.xxxx!---", "!.x.x.xxx.x.x.x.", "xxxxx.x.!.x.x.x."};
        s.riffCells = {"c..c..c.x.x.c...", "C...x.x.c..c..x."};
        s.bridgeCells = {"!-------..x.x.x.", "x---x.x.!-------"};
        s.soloScale = "pentaminor";
        s.variants = {
            [](StyleDef& s) {  // clavinet and muted chops, a syncopated kick, dead notes in the bass
                s.verse = {"x.x...x..x......", "....X..o....X.o.", "x.x.x.x.x.x.x.x.", "", 38, 42};
                s.chorus = {"x.x...x..x..x...", "....X..o.o..X.oo", "x.x.x.x.X.x.x.x.", "..x.......x.....", 38, 46, 54};
                s.bassVerse = "R.dR.d8.R.d5.R8d";
                s.bassChorus = "R.8R.d8.R.5.b.8.";
                s.comp = {28, "x.xx..x.x.xx..x.", "x.xx.xx.x.xx.xx.", kHigh, 0.25, 70, 36, 60};
                s.keys = {7, "..x..x.x..x..x.x", "..x..x.x..x.xx.x", kTriad, 0.3, 58, 84, 70};
                s.leadProgram = 26;
                s.progressionShift = 1;
            },
            [](StyleDef& s) {  // horns and a straight sixteenth hi-hat, a walking octave bass
                // swing becomes 0, while swingEvery stays at 1 from the base.
                s.swing = 0;
                s.verse = {"x.....x.x.......", "....X.......X..o", "xxxxxxxxxxxxxxxx", "", 38, 42};
                s.chorus = {"x.....x.x..x....", "....X..o....X..o", "xxxxxxxxXxxxxxxx", "", 38, 42};
                s.bassVerse = "R.8.R.8.5.8.R.8.";
                s.bassChorus = "R8.8R8.8578.b.8.";
                s.comp = {27, "x...x...x...x...", "x.x.x.x.x.x.x.x.", kHigh, 0.3, 62, 40, 66};
                s.keys = {61, "", "X---....x-..x...", kTriad, 0.6, 50, 80, 62, true};
                // These assignments replace the base's two verse and two chorus progressions with
                // one each; solo and bridge stay as in the base.
                s.progressions["verse"] = {"i7 bIII7 IV7 i7"};
                s.progressions["chorus"] = {"bVII7 IV7 i7 i7"};
                s.leadProgram = 27;
            }};
        all.push_back(s);
    }
    {  // Blues shuffle: triplet grid, twelve-bar changes, boogie bass.
        StyleDef s;
        s.name = "blues";
        // With a 12-step grid, every blues pattern and cell is 12 characters long, except the bass
        // lines of 24, which span two grids.
        s.grid = 12;
        // Verse, chorus and solo share one line of twelve chords, the twelve-bar changes named
        // above; intro, outro and bridge have four chords each.
        s.progressions["verse"] = {"I7 IV7 I7 I7 IV7 IV7 I7 I7 V7 IV7 I7 V7"};
        s.progressions["chorus"] = {"I7 IV7 I7 I7 IV7 IV7 I7 I7 V7 IV7 I7 V7"};
        s.progressions["solo"] = {"I7 IV7 I7 I7 IV7 IV7 I7 I7 V7 IV7 I7 V7"};
        s.progressions["intro"] = {"V7 IV7 I7 V7"};
        s.progressions["outro"] = {"V7 IV7 I7 I7"};
        s.progressions["bridge"] = {"IV7 IV7 I7 I7"};
        s.verse = {"x.....x.....", "...x.....x..", "x.xx.xx.xx.x", "", 38, 42};
        s.chorus = {"x.....x..x..", "...X.....X..", "x.xx.xx.xx.x", "", 38, 51};
        s.intro = {"x.....x.....", "...x.....x..", "x.xx.xx.xx.x", ""};
        s.bridge = {"x.....x.....", "...x.....x..", "x..x..x..x..", "", 38, 51};
        s.fillSmall = ".........SSS";
        s.fillBig = "......SShhml";
        s.bassVerse = "R..3..5..6.5";
        // The chorus bass line is 24 steps, twice the verse line's 12.
        s.bassChorus = "R..3..5..6.5b..6..5..3.5";
        s.bassBridge = "R.....5.....";
        s.bassLegato = 0.85;
        s.comp = {0, "..x..x..x..x", "..x..x..x..X", kSeventh, 0.5, 70, 44, 62};
        s.keys = {16, "", "x-----------", kSeventh, 1.0, 50, 86, 60, true};
        s.leadProgram = 29;
        s.leadAnchor = 62;
        s.leadVolume = 96;
        s.verseCells = {"x.xx.x!-----", "!--x.xx.x...", "..x!-x..x---", "x.x!-----x.x"};
        s.chorusCells = {"C-----x.x!--", "!-----x.xx.x", "C..x.x!-----", "!--x.x!-----"};
        s.soloCells = {"xxxxxx!--x.x", "x.xx.xxxx!--", "!--xxxx.x!--", "xxx!-xxx!---"};
        s.riffCells = {"c.cc.cx.xx.x", "C-----x.xx.x"};
        s.bridgeCells = {"!-----x--x--", "x--x--!-----"};
        s.soloScale = "blues";
        // callResponse is set only by blues.
        s.callResponse = true;
        s.variants = {
            [](StyleDef& s) {  // a quick change and a walking bass, jazz guitar, brushes on the ride
                // Against the base changes, chords 8 to 10 become VI7 ii7 V7 instead of I7 V7 IV7;
                // the rest stays the same.
                s.progressions["verse"] = {"I7 IV7 I7 I7 IV7 IV7 I7 VI7 ii7 V7 I7 V7"};
                s.progressions["chorus"] = {"I7 IV7 I7 I7 IV7 IV7 I7 VI7 ii7 V7 I7 V7"};
                s.progressions["solo"] = {"I7 IV7 I7 I7 IV7 IV7 I7 VI7 ii7 V7 I7 V7"};
                s.verse = {"x.....x.....", "...o.....o..", "x..x.xx..x.x", "", 37, 51};
                s.chorus = {"x.....x.....", "...X.....X..", "x..x.xx..x.x", "", 38, 51};
                s.bassVerse = "R..w..w..w..";
                s.bassChorus = "R..w..w..w..";
                s.comp = {4, "x.....x..x..", "x..x..x..x..", kSeventh, 0.6, 64, 40, 60};
                s.keys = {-1, "", "", kTriad, 1.0, 0, 64, 60};
                s.pad = {16, "", "x-----------", kSeventh, 1.0, 42, 86, 62, true};
                s.leadProgram = 26;
            },
            [](StyleDef& s) {  // a rocking boogie: slow change, ride shuffle, piano boogie, an up-and-down bass
                // Chord 2 becomes I7 instead of IV7, and the verse ends on I7, while chorus and
                // solo keep V7 in the last bar.
                s.progressions["verse"] = {"I7 I7 I7 I7 IV7 IV7 I7 I7 V7 IV7 I7 I7"};
                s.progressions["chorus"] = {"I7 I7 I7 I7 IV7 IV7 I7 I7 V7 IV7 I7 V7"};
                s.progressions["solo"] = {"I7 I7 I7 I7 IV7 IV7 I7 I7 V7 IV7 I7 V7"};
                s.verse = {"x..x..x..x..", "...x.....x..", "x.xx.xx.xx.x", "", 38, 51};
                s.chorus = {"x..x..x..x..", "...X.....X..", "x.xx.xx.xx.x", "", 38, 42};
                s.bassVerse = "R..3..5..6..8..6..5..3..";
                s.bassChorus = "R..3..5..6..8..6..5..b..";
                s.comp = {0, "x.xx.xx.xx.x", "x.xx.xX.xx.x", kSeventh, 0.4, 62, 44, 60};
                s.keys = {-1, "", "", kTriad, 1.0, 0, 64, 60};
                s.pad = {61, "", "X-----x-----", kSeventh, 0.8, 44, 86, 62, true};
                s.leadProgram = 29;
            }};
        all.push_back(s);
    }
    {  // Reggae: one-drop drums, skank on the backbeat, organ bubble.
        StyleDef s;
        s.name = "reggae";
        s.swing = 0.1;
        s.swingEvery = 2;
        s.progressions["verse"] = {"I IV I V", "I vi IV V"};
        s.progressions["chorus"] = {"IV V I vi", "IV I V I"};
        s.progressions["solo"] = {"I IV I V"};
        s.progressions["bridge"] = {"ii V ii V"};
        s.verse = {"........x.......", "........x.......", "x.o.x.o.x.o.x.o.", "", 37, 42};
        s.chorus = {"........x.......", "........X.......", "x.x.x.x.x.x.x.x.", "......x.......x.", 38, 42, 46};
        s.intro = {"........x.......", "........x.......", "x...x...x...x...", "", 37, 42};
        s.bridge = {"x.......x.......", "........x.......", "x.o.x.o.x.o.x.o.", "", 37, 42};
        s.fillSmall = "............SSSS";
        s.fillBig = "........hhmmllff";
        s.bassVerse = "R--.R.5-..8-5.R.";
        s.bassChorus = "R--.R.5-..3-5.b.";
        s.bassBridge = "R-------5-------";
        s.bassLegato = 0.95;
        // bassCenter is set only by reggae.
        s.bassCenter = 38;
        s.comp = {27, "....x.......x...", "....x.......x...", kHigh, 0.3, 76, 40, 67};
        s.keys = {16, "..x...x...x...x.", "..x.x.x...x.x.x.", kTriad, 0.4, 56, 88, 58};
        s.leadProgram = 27;
        s.leadAnchor = 66;
        s.leadVolume = 100;
        // leadReverb is set by reggae (60), surf (100), ballad (70), bossa (55), calypso (45) and
        // country (40); every other style keeps the default.
        s.leadReverb = 60;
        s.verseCells = {"x---..x.x---....", "!---x.x.x-------", "..x.x.!-----x...", "x-------..x.!---"};
        s.chorusCells = {"!-------x.x.x---", "C---..x.x.!-----", "!---x---x-------", "x.x.!-------x.x."};
        s.soloCells = {"x.x.x.x.!---x.x.", "!-x.x.x.x.x.!---", "x.xxx.x.!-------"};
        s.riffCells = {"x.x.C---x.x.!---", "!---x.x.c...x.x."};
        s.bridgeCells = {"!---------------", "x---x---!-------"};
        s.soloScale = "pentamajor";
        s.variants = {
            [](StyleDef& s) {  // steppers: a kick on every beat, a double skank on muted guitar, a rolling bass
                s.verse = {"x...x...x...x...", "........x.......", "x.x.x.x.x.x.x.x.", "", 37, 42};
                s.chorus = {"x...x...x...x...", "....x.......x...", "x.x.x.x.x.x.x.x.", "......x.......x.", 38, 42, 46};
                s.bassVerse = "R.R.5.R.8.R.5.R.";
                s.bassChorus = "R.R.5.R.3.5.b.R.";
                s.comp = {28, "....x.x.....x.x.", "....x.x.....x.x.", kHigh, 0.25, 72, 44, 64};
                s.keys = {17, "x.......x.......", "x...x...x...x...", kTriad, 0.5, 50, 82, 58};
                s.leadProgram = 25;
                s.progressionShift = 1;
            }};
        all.push_back(s);
    }
    {  // Surf: fast straight eighths, floor toms, a wet clean lead.
        StyleDef s;
        s.name = "surf";
        s.progressions["verse"] = {"i bVI bVII i", "i iv bVII bIII"};
        s.progressions["chorus"] = {"bVI bVII i i", "iv V i i"};
        s.progressions["solo"] = {"i iv V i"};
        s.progressions["bridge"] = {"bVI bVI bVII bVII"};
        s.verse = {"x.......x.......", "....x.......x...", "x.x.x.x.x.x.x.x.", "..x...x...x...x.", 38, 42, 41};
        s.chorus = {"x.....x.x.......", "....X.......X...", "x.x.x.x.x.x.x.x.", "..x...x...x.x.x.", 38, 51, 41};
        // The intro leaves its third pattern empty and puts a mark on every other step of the
        // fourth.
        s.intro = {"x...x...x...x...", "....x.......x...", "", "x.x.x.x.x.x.x.x.", 38, 42, 41};
        s.bridge = {"x.......x.......", "....x.......x...", "x...x...x...x...", "", 38, 51};
        s.fillSmall = "............hhmm";
        s.fillBig = "........hhmmllff";
        s.bassVerse = "R.R.5.R.R.R.5.8.";
        s.bassChorus = "R.R.R.R.5.5.8.5.";
        s.bassBridge = "R...R...5...5...";
        s.bassLegato = 0.7;
        s.comp = {27, "x.x.x.x.x.x.x.x.", "x.x.x.x.X.x.x.x.", kTriad, 0.45, 62, 36, 60};
        // Assigning one member after the braced list changes only center and keeps the comp values
        // just given.
        s.comp.center = 58;
        s.keys = {17, "", "x-------x-------", kTriad, 1.0, 46, 92, 64, true};
        s.leadProgram = 27;
        s.leadAnchor = 64;
        s.leadVolume = 104;
        s.leadReverb = 100;
        s.leadLegato = 0.85;
        s.verseCells = {"x.x.x.x.!-------", "!---x.x.x.x.x---", "x.xxx.x.!---x.x.", "xxxxxxxx!-------"};
        s.chorusCells = {"C-------x.x.x.x.", "!---x.x.!---x.x.", "C-------!-------", "x.x.x.x.C-------"};
        s.soloCells = {"xxxxxxxx!---xxxx", "x.xxx.xxx.x.!---", "xxxxxxxxxxxx!---"};
        s.riffCells = {"x.x.x.x.x.x.x.x.", "!.x.x.x.x.x.c---"};
        s.bridgeCells = {"!-------x.x.x.x.", "!-------!-------"};
        // soloScale is pentaminor, pentamajor, blues, harmonic or "mode" in this file; menu sets
        // none.
        s.soloScale = "mode";
        s.variants = {
            [](StyleDef& s) {  // a tom beat under a galloping muted guitar, a brass section in the choruses
                s.verse = {"x..x..x.x..x..x.", "....x.......x...", "", "x...x...x...x...", 38, 42, 43};
                s.chorus = {"x..x..x.x..x..x.", "....X.......X...", "x.x.x.x.x.x.x.x.", "x...x...x...x...", 38, 51, 43};
                s.bassVerse = "R..R..R.R..R..5.";
                s.bassChorus = "R..R..R.5..5..8.";
                s.comp = {28, "x.xxx.xxx.xxx.xx", "x.xxx.xxX.xxx.xx", kPower, 0.4, 60, 36, 50};
                s.keys = {61, "", "X-------x---x---", kTriad, 0.9, 48, 92, 64, true};
                s.leadProgram = 26;
                s.progressionShift = 1;
            },
            [](StyleDef& s) {  // a twangy steel lead over organ, a four-on-the-floor stomp
                s.verse = {"x...x...x...x...", "....x.......x...", "x.x.x.x.x.x.x.x.", "", 38, 42};
                s.chorus = {"x...x...x...x...", "....X.......X.X.", "x.x.x.x.x.x.x.x.", "..x...x...x...x.", 38, 42, 46};
                s.bassVerse = "R.5.R.5.R.5.8.5.";
                s.bassChorus = "R.R.5.5.8.8.5.b.";
                s.comp = {16, "x---x---x---x---", "x-x-x-x-x-x-x-x-", kTriad, 0.8, 50, 64, 60};
                s.keys = {-1, "", "", kTriad, 1.0, 0, 64, 60};
                // Like funk's horn variant, this replaces verse and chorus with a single
                // progression each and leaves solo and bridge from the base.
                s.progressions["verse"] = {"i bVII bVI V"};
                s.progressions["chorus"] = {"bIII bVII i V"};
                s.leadProgram = 25;
            }};
        all.push_back(s);
    }
    {  // Metal: galloping palm mutes, driving kick, minor modes.
        StyleDef s;
        s.name = "metal";
        s.progressions["verse"] = {"i bVI bVII i", "i i bVII bVI"};
        s.progressions["chorus"] = {"bVI bVII i i", "bIII bVII i bVI"};
        s.progressions["solo"] = {"i bVII bVI bVII"};
        s.progressions["bridge"] = {"iv iv V V"};
        s.verse = {"x.x.x.x.x.x.x.x.", "....X.......X...", "x...x...x...x...", "", 38, 42};
        s.chorus = {"xxxxxxxxxxxxxxxx", "....X.......X...", "x.x.x.x.x.x.x.x.", "", 38, 51};
        s.intro = {"x.......x.......", "....X.......X...", "x.x.x.x.x.x.x.x.", ""};
        s.bridge = {"x.......x.x.....", "........X.......", "x...x...x...x...", "", 38, 51};
        s.fillSmall = "............SSSS";
        s.fillBig = "........hhmmllff";
        // drumVolume is set by metal (96), ballad (84), bossa (80), calypso (92), country (88) and
        // menu (60).
        s.drumVolume = 96;
        s.bassProgram = 34;
        s.bassVerse = "R.RRR.RRR.RRR.RR";
        s.bassChorus = "R.R.R.R.R.R.R.R.";
        s.bassBridge = "R-------R---R---";
        s.bassLegato = 0.75;
        s.comp = {30, "x.xxx.xxx.xxx.xx", "X-------X-------", kPower, 0.45, 50, 34, 48};
        // Metal sets pad but not keys in the base, and its variant replaces pad again.
        s.pad = {48, "", "x---------------", kTriad, 1.0, 46, 90, 62, true};
        s.leadProgram = 29;
        s.leadAnchor = 64;
        s.leadVolume = 100;
        s.verseCells = {"x.x.x.x.!---x.x.", "!---x.xxx.x.x---", "c.c.c.x.!-------", "x.xxx.x.x.x.!---"};
        s.chorusCells = {"C-------x.x.x.x.", "!-------C-------", "C---x.x.!---x.x.", "!---x---!-------"};
        s.soloCells = {"xxxxxxxxxxxx!---", "x.xxx.xxxxxx!---", "!.xxxxxx!.xxxxxx", "xxxxx.x.!---xxxx"};
        s.riffCells = {"c.ccc.ccc.ccc.cc", "C---c.c.c.c.!---", "c.c.x.x.c.c.x.x."};
        s.bridgeCells = {"!-------!-------", "x---x---!-------"};
        s.soloScale = "harmonic";
        // Metal, reggae, ballad, ska, disco, bossa, calypso and country have one variant, so any
        // positive variant number selects it; rock, funk, blues and surf have two.
        s.variants = {[](StyleDef& s) {  // double kick under half-time snare, distortion, a choir in the choruses
            s.verse = {"xxxxxxxxxxxxxxxx", "........X.......", "x...x...x...x...", "", 38, 42};
            s.chorus = {"x.xxx.xxx.xxx.xx", "....X.......X...", "x.x.x.x.x.x.x.x.", "", 38, 51};
            s.bassVerse = "R.R.R.R.R.R.R.R.";
            s.bassChorus = "R.RRR.RRR.RRR.RR";
            s.comp = {30, "X-------x.x.x.x.", "x.xxx.xxx.xxx.xx", kPower, 0.5, 52, 30, 46};
            s.pad = {52, "", "x---------------", kTriad, 1.0, 44, 90, 62, true};
            s.leadProgram = 30;
            s.progressionShift = 1;
        }};
        all.push_back(s);
    }
    {  // Ballad: slow, piano arpeggios, strings, long singing lead notes.
        StyleDef s;
        s.name = "ballad";
        s.progressions["verse"] = {"I V vi IV", "I vi IV V"};
        s.progressions["chorus"] = {"IV V iii vi", "IV I V vi", "vi IV I V"};
        s.progressions["solo"] = {"vi IV I V"};
        s.progressions["bridge"] = {"ii V I vi"};
        s.verse = {"x.......x.x.....", "....o.......o...", "o.o.o.o.o.o.o.o.", "", 37, 42};
        s.chorus = {"x.......x.x.....", "....x.......x...", "x.o.x.o.x.o.x.o.", "", 38, 42};
        // Ballad's intro lists four empty strings and no numbers.
        s.intro = {"", "", "", ""};
        s.bridge = {"x.......x.......", "....o.......o...", "o.o.o.o.o.o.o.o.", "", 37, 51};
        s.fillSmall = "..............SS";
        s.fillBig = "............hmlf";
        s.drumVolume = 84;
        s.bassVerse = "R-------R---5---";
        s.bassChorus = "R-------5-------";
        s.bassBridge = "R---------------";
        s.bassLegato = 0.95;
        // comp uses kArp with 'a' steps here. Menu and the country variant do the same, and the
        // ballad variant keeps 'a' steps under kSeventh.
        s.comp = {0, "a.a.a.a.a.a.a.a.", "a.a.a.a.a.a.a.a.", kArp, 1.6, 66, 56, 60};
        s.pad = {49, "x---------------", "x---------------", kTriad, 1.0, 48, 76, 60};
        s.leadProgram = 27;
        s.leadAnchor = 67;
        s.leadVolume = 104;
        s.leadReverb = 70;
        s.leadChorus = 30;
        s.verseCells = {"x---x-x-!-------", "x.x.x---!-------", "..x.x.x-x---x---", "!-------x---x.x."};
        s.chorusCells = {"!-------x---x---", "x---x---!-------", "C-------x.x.x---", "!-----x-x-------"};
        s.soloCells = {"x.x.x.x.!-------", "x.xxx.x.!---x.x.", "!---x.x.x.x.!---"};
        s.riffCells = {"x---x---x---!---", "!-------x.x.x---"};
        s.bridgeCells = {"!---------------", "x---x---!-------"};
        s.soloScale = "pentamajor";
        s.variants = {[](StyleDef& s) {  // electric piano and a warm pad, a brushed backbeat, a steel lead
            s.verse = {"x.......x.......", "....o.......o...", "o.o.o.o.o.o.o.o.", "", 37, 42};
            s.chorus = {"x.....x.x.......", "....x.......x...", "x.x.x.x.x.x.x.x.", "", 38, 51};
            s.bassVerse = "R-------5---R---";
            s.bassChorus = "R-----R-5---3---";
            s.comp = {4, "x---a.a.x---a.a.", "x---x---x---x---", kSeventh, 0.9, 62, 58, 58};
            s.pad = {89, "x---------------", "x---------------", kTriad, 1.0, 44, 70, 60};
            s.leadProgram = 25;
            s.progressionShift = 1;
        }};
        all.push_back(s);
    }
    {  // Ska: fast two-beat, upstrokes on every offbeat, walking bass.
        StyleDef s;
        s.name = "ska";
        s.progressions["verse"] = {"I vi ii V", "I IV V IV"};
        s.progressions["chorus"] = {"IV V I vi", "ii V I I"};
        s.progressions["solo"] = {"I vi ii V"};
        s.progressions["bridge"] = {"IV IV I I"};
        s.verse = {"x.......x.......", "....x.......x...", "..x...x...x...x.", "", 38, 42};
        s.chorus = {"x.......x.......", "....X.......X...", "x.x.x.x.x.x.x.x.", "..x...x...x...x.", 38, 42, 46};
        s.intro = {"x.......x.......", "....x.......x...", "..x...x...x...x.", ""};
        s.bridge = {"x...............", "........x.......", "..x...x...x...x.", ""};
        s.fillSmall = "............SSSS";
        s.fillBig = "........SSSShhmm";
        s.bassProgram = 32;
        s.bassVerse = "R...w...w...w...";
        s.bassChorus = "R...w...w...b...";
        s.bassBridge = "R.......5.......";
        s.bassLegato = 0.8;
        s.comp = {27, "..x...x...x...x.", "..x...x...x...x.", kHigh, 0.3, 70, 36, 66};
        s.keys = {61, "", "X---....x-..x...", kTriad, 0.7, 44, 90, 64, true};
        // Ska sets both keys and pad in the base; its variant replaces pad with an entry whose two
        // pattern strings are empty.
        s.pad = {16, "..x...x...x...x.", "..x...x...x...x.", kTriad, 0.3, 44, 84, 60};
        s.leadProgram = 26;
        s.leadAnchor = 67;
        s.leadVolume = 104;
        s.verseCells = {"x.x.x.x.!---x.x.", "!.x...x.x.x.x---", "x..x..x.!-------", "x.x.!.x.x.x.!---"};
        s.chorusCells = {"C---x.x.!---x.x.", "!-------x.x.x.x.", "C.x.x.x.!-------", "!---x---x---!---"};
        s.soloCells = {"x.xxx.x.!---x.x.", "xxxxx.x.!.x.x.x.", "x.x.xxxx!-------"};
        s.riffCells = {"x.x.x.x.C---C---", "!.x.x.x.x.x.!---"};
        s.bridgeCells = {"!-------x---x---", "!---------------"};
        s.soloScale = "pentamajor";
        s.variants = {[](StyleDef& s) {  // rocksteady-fast: organ on the offbeats, trumpet stabs, a driving kick
            s.verse = {"x...x...x...x...", "....x.......x...", "..x...x...x...x.", "", 38, 46};
            s.chorus = {"x...x...x...x...", "....X.......X...", "x.x.x.x.x.x.x.x.", "..x...x...x...x.", 38, 42, 46};
            s.bassVerse = "R.5.w.5.R.5.w.b.";
            s.bassChorus = "R...5...8...b...";
            s.comp = {16, "..x...x...x...x.", "..x.x.x.x.x.x.x.", kTriad, 0.3, 66, 60, 62};
            s.keys = {56, "", "X---....x-..x...", kTriad, 0.6, 46, 86, 64, true};
            s.pad = {-1, "", "", kTriad, 1.0, 0, 64, 60};
            s.leadProgram = 27;
            s.progressionShift = 1;
        }};
        all.push_back(s);
    }
    {  // Disco: four on the floor, octave bass, string swells.
        StyleDef s;
        s.name = "disco";
        s.progressions["verse"] = {"i7 iv7 bVII bIII", "i7 i7 iv7 bVII"};
        // One disco chorus line mixes 7 and maj7 chords; other lines use plain triads next to 7
        // chords.
        s.progressions["chorus"] = {"bVI bVII i7 i7", "iv7 bVII7 bIIImaj7 bVImaj7"};
        s.progressions["solo"] = {"i7 iv7 bVII bIII"};
        s.progressions["bridge"] = {"bVI bVI bVII bVII"};
        s.verse = {"x...x...x...x...", "....x.......x...", "x.x.x.x.x.x.x.x.", "", 38, 42};
        s.chorus = {"x...x...x...x...", "....X.......X...", "x.x.x.x.x.x.x.x.", "..x...x...x...x.", 38, 42, 46};
        s.intro = {"x...x...x...x...", "", "x.x.x.x.x.x.x.x.", ""};
        s.bridge = {"x...x...x...x...", "....x.......x...", "..x...x...x...x.", "", 38, 46};
        s.fillSmall = "............SSSS";
        s.fillBig = "........SSSShhmm";
        s.bassProgram = 33;
        s.bassVerse = "R.8.R.8.R.8.R.8.";
        s.bassChorus = "R.8.R.8.R.8.5.8.";
        s.bassBridge = "R.8.R.8.R.8.R.8.";
        s.bassLegato = 0.55;
        s.comp = {27, "..x...x...x..xx.", "..x...x.x.x..xx.", kHigh, 0.3, 64, 36, 67};
        s.pad = {48, "", "x---------------", kSeventh, 1.0, 50, 90, 62, true};
        // keys fills only its first pattern string and leaves the second empty, the reverse of the
        // pad above.
        s.keys = {4, "x-------x-------", "", kSeventh, 0.95, 48, 80, 58};
        s.leadProgram = 27;
        s.leadAnchor = 64;
        s.leadVolume = 100;
        s.leadChorus = 30;
        s.verseCells = {"x.x.x.x.!---x.x.", "..x.x.x.x.x.!---", "!---x.x.x...x.x.", "x.x..x.x!-------"};
        s.chorusCells = {"C---x.x.!-------", "!-------x.x.x.x.", "C-------C---x.x.", "!---x.x.!---x.x."};
        s.soloCells = {"xxx.x.x.!---x.x.", "x.xxx.xxx.x.!---", "xxxxx.x.!-------"};
        s.riffCells = {"c.x.c.x.c.x.!---", "C---x.x.x.x.!---"};
        s.bridgeCells = {"!-------x.x.x.x.", "!---------------"};
        s.soloScale = "pentaminor";
        s.variants = {[](StyleDef& s) {  // open hats on the offbeats, a sixteenth bass, clavinet and brass
            s.verse = {"x...x...x...x...", "....x.......x...", "..x...x...x...x.", "", 38, 46};
            s.chorus = {"x...x...x...x...", "....X.......X...", "xxx.xxx.xxx.xxx.", "..x...x...x...x.", 38, 42, 46};
            s.bassVerse = "R.8R.8R.8R.8R858";
            s.bassChorus = "R8R8R8R85858b8R8";
            s.comp = {7, "..x..x.x..x..x.x", "x.x..x.x..x..x.x", kTriad, 0.3, 60, 58, 64};
            s.pad = {61, "", "X-------x---x---", kTriad, 0.8, 46, 88, 62, true};
            s.keys = {-1, "", "", kTriad, 1.0, 0, 64, 60};
            s.leadProgram = 26;
            s.progressionShift = 1;
        }};
        all.push_back(s);
    }
    {  // Bossa: clave rim clicks, nylon comping, a mellow jazz lead.
        StyleDef s;
        s.name = "bossa";
        s.swing = 0.08;
        s.swingEvery = 1;
        s.progressions["verse"] = {"Imaj7 Imaj7 ii7 V7", "Imaj7 vi7 ii7 V7"};
        s.progressions["chorus"] = {"IVmaj7 iii7 ii7 V7", "ii7 V7 Imaj7 vi7"};
        s.progressions["solo"] = {"Imaj7 vi7 ii7 V7"};
        s.progressions["bridge"] = {"IVmaj7 IVmaj7 iii7 vi7"};
        s.verse = {"x..x....x..x....", "x..x..x...x..x..", "o.o.o.o.o.o.o.o.", "xoxoxoxoxoxoxoxo", 37, 42, 70};
        s.chorus = {"x..x....x..x....", "x..x..x...x..x..", "x.o.x.o.x.o.x.o.", "xoxoxoxoxoxoxoxo", 37, 51, 70};
        s.intro = {"x..x....x..x....", "", "", "xoxoxoxoxoxoxoxo", 37, 42, 70};
        s.bridge = {"x.......x.......", "x..x..x...x..x..", "", "xoxoxoxoxoxoxoxo", 37, 42, 70};
        s.fillSmall = "..............ll";
        s.fillBig = "............hmlf";
        s.drumVolume = 80;
        s.bassProgram = 32;
        s.bassVerse = "R--5R--5R--5R--5";
        s.bassChorus = "R--5R--5R--5b--5";
        s.bassBridge = "R-------5-------";
        s.bassLegato = 0.9;
        s.comp = {24, "x..x..x...x..x..", "x..x..x...x..x..", kSeventh, 0.7, 78, 48, 58};
        s.pad = {48, "", "x---------------", kSeventh, 1.0, 40, 84, 64, true};
        s.leadProgram = 26;
        s.leadAnchor = 67;
        s.leadVolume = 108;
        s.leadReverb = 55;
        s.verseCells = {"x.x.x---!-------", "..x.x.x.x---!---", "x---x.x.!---x...", "!-----x.x.x.x---"};
        s.chorusCells = {"!-------x.x.x.x.", "C-------!-------", "x.x.!---x.x.!---", "!---x---x-------"};
        s.soloCells = {"x.x.x.x.!---x.x.", "x.xxx.x.x.x.!---", "!.x.x.x.xxx.!---"};
        s.riffCells = {"x.x.x.x.!-------", "!---x.x.c-------"};
        s.bridgeCells = {"!---------------", "x---x---!-------"};
        s.soloScale = "mode";
        s.variants = {[](StyleDef& s) {  // samba-fast: a surdo kick, shaker, piano comping and a flute-soft pad
            s.verse = {"x...x..xx...x..x", "..x..x....x..x..", "", "xxxxxxxxxxxxxxxx", 37, 42, 70};
            s.chorus = {"x...x..xx...x..x", "..x..x....x..x..", "o.o.o.o.o.o.o.o.", "xxxxxxxxxxxxxxxx", 37, 51, 70};
            s.bassVerse = "R---5-R-R---5-8-";
            s.bassChorus = "R--5R--5b--5R--5";
            s.comp = {0, "x.x..x.x..x..x..", "x.x..x.x..x..x.x", kSeventh, 0.6, 66, 60, 60};
            s.pad = {73, "", "x---------------", kSeventh, 1.0, 36, 86, 70, true};
            s.leadProgram = 24;
            s.progressionShift = 1;
        }};
        all.push_back(s);
    }
    {  // Calypso: a bright two-step with steel drums, a bouncing bass, cowbell and congas.
        StyleDef s;
        s.name = "calypso";
        s.swing = 0.06;
        s.swingEvery = 2;
        s.progressions["verse"] = {"I IV V I", "I I V V"};
        s.progressions["chorus"] = {"IV I V I", "IV V I vi"};
        s.progressions["solo"] = {"I IV V I"};
        s.progressions["bridge"] = {"ii V I I"};
        s.verse = {"x..x....x..x....", "....x.......x...", "x.x.x.x.x.x.x.x.", "..x..x....x..x..", 38, 42, 63};
        s.chorus = {"x..x....x..x....", "....X.......X...", "x.x.x.x.x.x.x.x.", "x.x.x.x.x.x.x.x.", 38, 42, 56};
        s.intro = {"x..x....x..x....", "", "", "..x..x....x..x..", 38, 42, 63};
        s.bridge = {"x.......x.......", "....x.......x...", "x...x...x...x...", "..x..x....x..x..", 38, 51, 62};
        s.fillSmall = "............hhmm";
        s.fillBig = "........SShhmmll";
        s.drumVolume = 92;
        s.bassProgram = 32;
        s.bassVerse = "R..5..R.R..5..8.";
        s.bassChorus = "R..5..R.R..3..b.";
        s.bassBridge = "R.......5.......";
        s.bassLegato = 0.7;
        s.comp = {114, "..x.x..x..x.x..x", "x.x.x..x..x.x..x", kHigh, 0.3, 66, 84, 72};
        s.keys = {0, "x...x...x...x...", "x.x.x.x.x.x.x.x.", kTriad, 0.4, 50, 44, 60};
        // Calypso's base pad has empty pattern strings, as country's does.
        s.pad = {-1, "", "", kTriad, 1.0, 0, 64, 60};
        s.leadProgram = 25;
        s.leadAnchor = 67;
        s.leadVolume = 100;
        s.leadReverb = 45;
        s.verseCells = {"x.x.x.x.!---x.x.", "!..x..x.x---x...", "x.xx.x..!-------", "..x.x.x.!---x.x."};
        s.chorusCells = {"C---x.x.!---x.x.", "!..x..x.!-------", "C.x.x.x.!---x.x.", "!---x.x.C-------"};
        s.soloCells = {"x.xxx.x.!---x.x.", "xxx.x.xx!---x.x.", "!.x.xxx.x.x.!---"};
        s.riffCells = {"x..x..x.x.x.!---", "C..c..c.x.x.!---"};
        s.bridgeCells = {"!-------x.x.x.x.", "x---x---!-------"};
        s.soloScale = "pentamajor";
        s.variants = {[](StyleDef& s) {  // soca-fast: a four-on-the-floor kick, marimba instead of steel, horn stabs
            s.verse = {"x...x...x...x...", "....x.......x...", "..x...x...x...x.", "x.xx..x.x.xx..x.", 38, 46, 62};
            s.chorus = {"x...x...x...x...", "....X.......X...", "x.x.x.x.x.x.x.x.", "x.xx..x.x.xx..x.", 38, 42, 63};
            s.bassVerse = "R.R..5R.R.R..5R.";
            s.bassChorus = "R.R..5R.5.5..8b.";
            s.comp = {12, "x.xx.x.xx.xx.x.x", "x.xx.x.xx.xx.x.x", kHigh, 0.3, 62, 84, 70};
            s.keys = {61, "", "X---..x.x---..x.", kTriad, 0.6, 46, 44, 62, true};
            s.leadProgram = 27;
            s.progressionShift = 1;
        }};
        all.push_back(s);
    }
    {  // Country: a train beat on the snare, boom-chick bass, acoustic strumming and a twangy lead.
        StyleDef s;
        s.name = "country";
        s.progressions["verse"] = {"I IV I V", "I I IV IV"};
        s.progressions["chorus"] = {"IV I V I", "IV V I I"};
        s.progressions["solo"] = {"I IV V I"};
        s.progressions["bridge"] = {"vi IV I V"};
        s.verse = {"x.......x.......", "o.o.X.o.o.o.X.o.", "", "", 38, 42};
        s.chorus = {"x.......x.......", "o.o.X.o.o.o.X.o.", "x.x.x.x.x.x.x.x.", "", 38, 51};
        s.intro = {"x.......x.......", "....x.......x...", "", ""};
        s.bridge = {"x.......x.......", "....x.......x...", "x...x...x...x...", "", 38, 51};
        s.fillSmall = "............SSSS";
        s.fillBig = "........SShhmmff";
        s.drumVolume = 88;
        s.bassProgram = 32;
        s.bassVerse = "R.......5.......";
        s.bassChorus = "R.......5...w...";
        s.bassBridge = "R-------5-------";
        s.bassLegato = 0.6;
        s.comp = {25, "..x-..x-..x-..x-", "x.x-x.x-x.x-x.x-", kTriad, 0.6, 62, 40, 60};
        s.keys = {0, "", "..x...x...x...x.", kTriad, 0.3, 46, 90, 66, true};
        s.pad = {-1, "", "", kTriad, 1.0, 0, 64, 60};
        s.leadProgram = 27;
        s.leadAnchor = 64;
        s.leadVolume = 100;
        s.leadReverb = 40;
        s.verseCells = {"x.x.x.x.!---x.x.", "!---x.x.x.x.!---", "x.xxx.x.!-------", "..x.x.x.x---!---"};
        s.chorusCells = {"C-------x.x.!---", "!---x.x.!---x.x.", "C---x.x.x.x.!---", "!-------C-------"};
        s.soloCells = {"xxxxx.x.!---x.x.", "x.xxx.xxx.x.!---", "!.x.xxxx!---x.x."};
        s.riffCells = {"x.x.x.x.!---x.x.", "C---x.x.c---x.x."};
        s.bridgeCells = {"!-------x.x.x.x.", "x---x---!-------"};
        s.soloScale = "pentamajor";
        s.variants = {[](StyleDef& s) {  // a fast two-step: kick and snare trade every beat, banjo rolls, fiddle pad
            s.verse = {"x.......x.......", "....x.......x...", "x.x.x.x.x.x.x.x.", "", 38, 42};
            s.chorus = {"x...x...x...x...", "..x...x...x...x.", "x.x.x.x.x.x.x.x.", "", 38, 46};
            s.bassVerse = "R...5...R...5...";
            s.bassChorus = "R...5...w...w...";
            // The country variant turns comp into kArp with 'a' steps on every other step.
            s.comp = {105, "a.a.a.a.a.a.a.a.", "a.a.a.a.a.a.a.a.", kArp, 0.9, 56, 84, 64};
            s.keys = {-1, "", "", kTriad, 1.0, 0, 64, 60};
            s.pad = {40, "", "x-------x-------", kTriad, 0.9, 40, 44, 66, true};
            s.leadProgram = 25;
            s.progressionShift = 1;
        }};
        all.push_back(s);
    }
    {  // Menu: a calm loop, no drums but a shaker, nylon arpeggios and a warm pad.
        StyleDef s;
        s.name = "menu";
        // Menu's only progression is under "loop", one of the section types ParseSongDesc accepts;
        // no other section type has one here.
        s.progressions["loop"] = {"Imaj7 vi7 IVmaj7 IV"};
        // Only the fourth pattern string is filled. Chorus, intro and bridge copy the verse
        // patterns, just as both bass lines below copy bassVerse.
        s.verse = {"", "", "", "o.g.o.g.o.g.o.g.", 38, 42, 70};
        s.chorus = s.verse;
        s.intro = s.verse;
        s.bridge = s.verse;
        s.drumVolume = 60;
        s.bassProgram = 32;
        s.bassVerse = "R-------5-------";
        s.bassChorus = s.bassVerse;
        s.bassBridge = s.bassVerse;
        s.bassVolume = 80;
        s.comp = {24, "a.a.a.a.a.a.a.a.", "a.a.a.a.a.a.a.a.", kArp, 1.8, 76, 50, 62};
        s.pad = {89, "x---------------", "x---------------", kSeventh, 1.0, 52, 76, 60};
        s.leadProgram = 26;
        s.leadAnchor = 72;
        s.leadVolume = 70;
        // Menu gives the same three cells for verse and chorus and no solo, riff or bridge cells.
        // It sets no soloScale and no variants, so StyleFor returns it unchanged for any variant.
        s.verseCells = {"x-------x---x---", "!---------------", "x---x---x-------"};
        s.chorusCells = s.verseCells;
        all.push_back(s);
    }
    return all;
}

// Built on the first call. A function-local static is initialised once, thread-safely since C++11,
// and lives until exit, so the pointers FindStyle returns stay valid.
const std::vector<StyleDef>& Styles() {
    static const std::vector<StyleDef> styles = MakeStyles();
    return styles;
}

}  // namespace

// Copies base, clears the copy's variants, then applies variant n as base.variants[(n - 1) %
// count]. Rock with variant 3 takes (3 - 1) % 2 = 0, its first arrangement. Variant 0 or below, or
// a style without variants such as menu, returns the plain copy. Because the copy keeps no
// variants, a second StyleFor on it changes nothing.
StyleDef StyleFor(const StyleDef& base, int variant) {
    StyleDef s = base;
    s.variants.clear();
    // variant - 1 is converted to size_t only after variant > 0 has been checked, so it is never
    // negative.
    if (variant > 0 && !base.variants.empty()) base.variants[size_t(variant - 1) % base.variants.size()](s);
    return s;
}

// Any program not listed falls back to 12 ms.
double AttackPeakMs(int program) {
    // Measured with ri-audiocheck on the songs' rendered guitar tracks (the
    // median over their notes): the overdriven guitar swells for a while
    // before it peaks, a plucked string takes a few milliseconds.
    switch (program) {
        case 24: return 12;  // nylon
        case 25: return 16;  // steel
        case 26: return 12;  // jazz
        case 27: return 13;  // clean
        case 28: return 10;  // muted
        case 29: return 35;  // overdriven
        case 30: return 12;  // distortion
        default: return 12;
    }
}

// Five milliseconds less than the attack peak, and never negative: 35 ms for program 29 gives 30,
// and 12 ms gives 7.
double LeadAdvanceMs(int program) { return std::max(0.0, AttackPeakMs(program) - 5); }

// Exact, case-sensitive match. ParseSongDesc lowercases the style, which fits the lowercase names
// here. An unknown name gives nullptr, and any other result points into the static table.
const StyleDef* FindStyle(const std::string& name) {
    for (const auto& s : Styles())
        if (s.name == name) return &s;
    return nullptr;
}

// The names in table order, with menu last.
std::vector<std::string> StyleNames() {
    std::vector<std::string> v;
    for (const auto& s : Styles()) v.push_back(s.name);
    return v;
}

}  // namespace songs
