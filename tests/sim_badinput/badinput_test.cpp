// Damaged, missing and malformed data files, one at a time, under the whole
// program: each case copies the content pack into a folder of its own (the
// build's pack is never touched), damages one file, then starts the game in a
// child process, lets it run for a while, creates a profile if asked for one,
// goes from the main menu to the map and plays the level "play" starts.
// The child reports what happened; a crash, a hang or a lost profile fails
// the case, and so does any outcome other than the one the table documents.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "base/globals.h"
#include "bot.h"
#include "data/archive.h"
#include "data/xml.h"
#include "game/level.h"
#include "menus/mainmenu.h"
#include "menus/options.h"
#include "menus/profiles.h"
#include "menus/results.h"
#include "menus/storymenu.h"
#include "menus/users.h"
#include "platform/sound.h"
#include "platform/stream.h"
#include "platform/text.h"
#include "program.h"
#include "support.h"

namespace fs = std::filesystem;
using namespace sim;

namespace {

// Multiplier on the per-case time limit: when testsupport::kUnderAsan is set the child gets four
// times as long, so the 120 seconds in the test becomes 480.
constexpr int kSlowdown = testsupport::kUnderAsan ? 4 : 1;

// Exit status of the OnFatal hook; it differs from 0 (a run that reached its end or was
// terminated) and from 90 (stdout could not be redirected), which is how the parent tells a fatal
// message from a normal finish or a broken start.
constexpr int kFatalExit = 3;  // the child stopped where the game would have ended

// ------------------------------------------------------------ the child's run

// What the child saw, as key=value lines in a file of the working folder.
class Report {
public:
    // The file is opened for appending, and the parent parses every line into a multimap, so a key
    // written more than once keeps all its values.
    explicit Report(const std::string& path) : f_(path, std::ios::app) {}
    void Put(const std::string& key, const std::string& value) {
        // Newlines become spaces because the parent splits the file on lines; a message "a\nb"
        // would otherwise leave a line "b" with no '=' that RunChild drops.
        std::string v = value;
        for (char& c : v)
            if (c == '\n') c = ' ';
        f_ << key << '=' << v << '\n';
        // Flushed after every line because the child ends with _exit, which runs no stream
        // destructors; a crash or a kill for a hang then still leaves every line written so far.
        f_.flush();
    }
    void Put(const std::string& key, long long value) { Put(key, std::to_string(value)); }

private:
    std::ofstream f_;
};

// The run of one case, in the child. Never returns.
[[noreturn]] void ChildRun(const std::string& work, uint32_t playMs) {
    // The console of the game goes to a file the parent reads.
    const std::string console = work + "/console.txt";
    // stdout is reopened onto console.txt; if that fails the child exits with 90, which the test
    // does not count as clean.
    if (!std::freopen(console.c_str(), "w", stdout)) _exit(90);
    // stderr is pointed at the same descriptor, so the game's messages from both streams land in
    // console.txt, where the checks search for them.
    dup2(fileno(stdout), fileno(stderr));
    Report r(work + "/report.txt");
    Program p;
    // The hook records the message and ends the child at once, so nothing after the fatal point
    // runs; stdout is flushed by hand first because _exit skips that.
    p.OnFatal = [&r](const std::string& text) {
        // The game shows this message and ends.
        r.Put("fatal", text);
        std::fflush(stdout);
        _exit(kFatalExit);
    };
    try {
        // The result of Boot is only recorded; the run goes on either way and later keys show how
        // far it got.
        const bool booted = p.Boot(work);
        r.Put("boot", booted ? 1 : 0);
        // Volume and profile count are taken before any frame runs, so they show what was read
        // from options.dat and User.dat at boot; DefaultOptions and ProfilesKept compare against
        // them.
        r.Put("volume", std::to_string(SoundVolume));
        r.Put("profiles_loaded", (long long)UserList.size());
        // 300 frames let the game reach its first screen; when no profile was loaded a name box is
        // open, and typing "Tester" with a carriage return answers it, which is the name
        // NoProfileKept expects.
        p.Frames(300);
        if (p.Find<TInputBox>()) {
            r.Put("namebox", 1);
            p.Type(u"Tester\r");
        }
        // "-" stands for no current profile; the level of that profile is reported as 0 in the
        // same case.
        r.Put("current", CurrentUser ? plat::Utf16To8(CurrentUser->name) : std::string("-"));
        r.Put("current_level", CurrentUser ? CurrentUser->GameData->CurrentLevel : 0);
        WaitForMainMenu(p);
        // Recorded after waiting, so 0 means the main menu never showed or does not exist.
        r.Put("menu", MainMenu && MainMenu->Visible ? 1 : 0);
        // The story map is expected after clicking MODE1; Until waits for it with the limit 10000,
        // and if the click fails the wait is skipped and "map" is 0.
        if (MainMenu && p.Click(MainMenu->Button_MODE1.get()))
            p.Until([] { return StoryMenu && StoryMenu->Visible; }, 10000);
        r.Put("map", StoryMenu && StoryMenu->Visible ? 1 : 0);
        // Play is clicked only on a visible map; the level counts as started only when Game is
        // visible and has level info, otherwise "level" is 0, as LevelRefused expects.
        if (StoryMenu && StoryMenu->Visible) p.Click(StoryMenu->BUTTON_PLAY.get());
        const bool started = Game && Game->Visible && Game->LevelInfo;
        r.Put("level", started ? Game->LevelInfo->id : 0);
        // Each refusal message the program logged becomes its own level_failed line.
        for (const auto& t : p.log.levelFailed) r.Put("level_failed", t);
        r.Put("map_after", StoryMenu && StoryMenu->Visible ? 1 : 0);
        if (started) {
            // A Perfect bot plays, so a level that runs should reach its results.
            Bot bot(BotMode::Perfect, 1);
            StoryLevel level;
            // Plays at most playMs of the level, passing 30 through unchanged; only when the
            // results screen comes are stars and the note count reported.
            if (PlayLevelToResults(p, bot, 30, level, playMs)) {
                r.Put("results", 1);
                r.Put("stars", level.stat.StarsForLevel);
                r.Put("notes_all", level.stat.NotesAll);
                // "next" goes on to the following level, or says why it cannot.
                const size_t failed = p.log.levelFailed.size();
                // The NEXT button of the level-complete window is clicked, then 60 frames give the
                // following level time to start or the map time to come back.
                if (auto* w = p.Find<TLevelComplete>()) p.Click(Program::Button(w, TLevelComplete::Button_NEXT_ID));
                p.Frames(60);
                // 0 when no level runs after "next", as in the case of levels.xml without level 2.
                r.Put("next_level", Game && Game->Visible && Game->LevelInfo ? Game->LevelInfo->id : 0);
                for (size_t i = failed; i < p.log.levelFailed.size(); ++i) r.Put("next_failed", p.log.levelFailed[i]);
                r.Put("map_after_next", StoryMenu && StoryMenu->Visible ? 1 : 0);
            } else {
                r.Put("results", 0);
                // Without results the session's note count is still reported, to show how far the
                // chart got.
                r.Put("notes_all", Game ? Game->Session.Stat->NotesAll : 0);
            }
            r.Put("played_frames", level.frames);
        }
        // Compared with current_level by ProfilesKept: a finished level must have advanced the
        // saved level by one.
        r.Put("current_level_end", CurrentUser ? CurrentUser->GameData->CurrentLevel : 0);
        r.Put("profiles_end", (long long)UserList.size());
        r.Put("frames", (long long)p.frames);
        r.Put("done", 1);
    } catch (const Terminated& t) {
        r.Put("terminated", t.code);
    }
    std::fflush(stdout);
    // _exit keeps the forked copy from running the test process's exit handlers and static
    // destructors.
    _exit(0);
}

// ------------------------------------------------------------ the parent's side

struct Outcome {
    // Set only when the deadline passed and the child was killed.
    bool hung = false;
    // Stays -1 whenever the child did not exit normally, since only WIFEXITED fills it.
    int exitCode = -1;  // -1: killed by a signal
    int signal = 0;
    // A multimap, because the child may write a key such as level_failed more than once.
    std::multimap<std::string, std::string> report;
    std::string console;

    // Returns one of the values of a repeated key, or def when the key is absent.
    std::string Get(const std::string& key, const std::string& def = "") const {
        auto it = report.find(key);
        return it == report.end() ? def : it->second;
    }
    // A missing key gives def, -1 by default, so EXPECT_EQ(o.Int("done"), 1) fails when the child
    // never got that far; text that is not a number reads as 0.
    int Int(const std::string& key, int def = -1) const {
        auto it = report.find(key);
        return it == report.end() ? def : std::atoi(it->second.c_str());
    }
    std::vector<std::string> All(const std::string& key) const {
        std::vector<std::string> v;
        // equal_range keeps the order in which equal keys were inserted, so values come back in
        // the child's writing order.
        for (auto [a, b] = report.equal_range(key); a != b; ++a) v.push_back(a->second);
        return v;
    }
    bool Has(const std::string& key) const { return report.count(key) > 0; }
    std::string Describe() const {
        std::ostringstream s;
        s << (hung ? "hung; " : "") << "exit " << exitCode << " signal " << signal << "\nreport:\n";
        for (const auto& [k, v] : report) s << "  " << k << "=" << v << "\n";
        // Only the console's tail is shown: a 5000-byte console is printed from offset 2000.
        s << "console (last 3000 bytes):\n" << console.substr(console.size() > 3000 ? console.size() - 3000 : 0);
        return s.str();
    }
};

std::string ReadAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    // A file that cannot be opened yields an empty string, so a child that never wrote its report
    // leaves an empty report.
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

Outcome RunChild(const std::string& work, uint32_t playMs, int timeoutSeconds) {
    // Flushed before fork so buffered output is not duplicated in the child.
    std::fflush(stdout);
    std::fflush(stderr);
    Outcome o;
    const pid_t pid = fork();
    // ChildRun never returns, so the child never reaches the waiting code below.
    if (pid == 0) ChildRun(work, playMs);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int status = 0;
    // Polls every 20 ms without blocking; past the deadline the child is killed with SIGKILL and
    // reaped, so it never outlives its case.
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            o.hung = true;
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A killed child leaves exitCode at -1 and sets signal, 9 after a hang.
    if (WIFEXITED(status)) o.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
    // The key is the text before the first '=', so a value may itself contain '='; lines with no
    // '=' are skipped.
    std::istringstream rep(ReadAll(fs::path(work) / "report.txt"));
    for (std::string line; std::getline(rep, line);) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) o.report.emplace(line.substr(0, eq), line.substr(eq + 1));
    }
    o.console = ReadAll(fs::path(work) / "console.txt");
    return o;
}

// ------------------------------------------------------------ damage

std::vector<uint8_t> Bytes(const fs::path& p) {
    std::vector<uint8_t> b;
    plat::ReadFileBytes(p.string(), b);
    return b;
}
// Creates missing parent folders and overwrites any existing file.
void Put(const fs::path& p, const std::vector<uint8_t>& b) {
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}
void PutText(const fs::path& p, const std::string& s) { Put(p, std::vector<uint8_t>(s.begin(), s.end())); }

// The same seed always gives the same bytes, so a failing case reproduces; each byte is the low 8
// bits of one mt19937 output.
std::vector<uint8_t> Garbage(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> b(n);
    for (auto& c : b) c = uint8_t(rng());
    return b;
}

// Keeps `keep` bytes (a negative count keeps all but that many).
std::function<void(const fs::path&)> Truncate(long keep) {
    return [keep](const fs::path& f) {
        auto b = Bytes(f);
        // A negative keep counts from the end and the result is clamped: on a 100-byte file
        // Truncate(-3) keeps 97, Truncate(200) keeps 100 and Truncate(-200) keeps 0.
        const long n = keep < 0 ? long(b.size()) + keep : keep;
        b.resize(size_t(std::clamp(n, 0L, long(b.size()))));
        Put(f, b);
    };
}
std::function<void(const fs::path&)> TruncateHalf() {
    return [](const fs::path& f) {
        auto b = Bytes(f);
        // Rounds down: a 101-byte file keeps 50 bytes.
        b.resize(b.size() / 2);
        Put(f, b);
    };
}
// Random bytes of the same length (or n when given).
std::function<void(const fs::path&)> Scramble(uint32_t seed, size_t n = 0) {
    return [seed, n](const fs::path& f) {
        // The length is n when given, else the file's size but never below 16, so an empty or
        // missing file becomes 16 random bytes.
        const size_t len = n ? n : std::max<size_t>(Bytes(f).size(), 16);
        Put(f, Garbage(len, seed));
    };
}
std::function<void(const fs::path&)> Delete() {
    // Removing a file that does not exist returns false rather than throwing.
    return [](const fs::path& f) { fs::remove(f); };
}
std::function<void(const fs::path&)> Text(std::string s) {
    return [s](const fs::path& f) { PutText(f, s); };
}
// Replaces every occurrence of `from` in a text file.
std::function<void(const fs::path&)> Edit(std::string from, std::string to) {
    return [from, to](const fs::path& f) {
        std::string s = ReadAll(f);
        // Each search starts after the text just inserted, so the replacement is never searched
        // again; "<level id=\"2\"" becomes "<notalevel id=\"2\"" once per occurrence.
        for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
            s.replace(at, from.size(), to);
        PutText(f, s);
    };
}

// The archive without one entry, or with one entry's bytes replaced.
std::function<void(const fs::path&)> PakEdit(std::string entry, bool drop, uint32_t seed = 0) {
    // Reads the archive's directory, rebuilds every entry from its offset and size, and writes the
    // archive back in place; a failing ASSERT_TRUE here returns from this lambda only, and the
    // test carries on with the case.
    return [entry, drop, seed](const fs::path& f) {
        auto stream = plat::MemoryStream(Bytes(f));
        std::vector<PakSource> sources;
        const auto bytes = Bytes(f);
        auto archive = std::make_shared<plat::MemoryStream>(bytes);
        for (const TPakFile& e : ReadPakDirectoryFrom(*archive)) {
            std::string name = e.FileName;
            while (!name.empty() && name.back() == ' ') name.pop_back();
            PakSource s;
            s.name = name;
            if (name == entry) {
                if (drop) continue;
                // The replaced entry gets garbage of its own size but at least 16 bytes: a 5-byte
                // entry gets 16.
                s.data = Garbage(std::max<int32_t>(e.Size, 16), seed);
            } else {
                s.data.assign(bytes.begin() + e.Offset, bytes.begin() + e.Offset + e.Size);
            }
            sources.push_back(std::move(s));
        }
        std::string error;
        ASSERT_TRUE(WritePakFile(f.string(), sources, &error)) << error;
    };
}

// A profiles file: Alice (current, level 5, two prizes) and Bob (level 2).
std::vector<uint8_t> TwoProfiles() {
    // The global list is emptied so only Alice and Bob are written; it is emptied again and
    // CurrentUser reset afterwards so forked children do not inherit them in memory.
    UserList.clear();
    auto alice = TUserOptions::CreateUser(u"Alice");
    alice->GameData->CurrentLevel = 5;
    for (int id = 1; id <= 4; ++id) {
        // Levels 1 to 4 get 2, 3, 1 and 2 stars and high scores 1000 to 4000.
        alice->GameData->SetLevelStars(id, id % 3 + 1);
        alice->GameData->SetHiScore(id, 1000 * id);
    }
    alice->GameData->AddPrize("TPRIZE_NOTES");
    alice->GameData->AddPrize("TPRIZE_LINES");
    auto bob = TUserOptions::CreateUser(u"Bob");
    bob->GameData->CurrentLevel = 2;
    bob->GameData->SetLevelStars(1, 1);
    // Alice is made current before the bytes are taken, so the file names her as the current
    // profile, which the intact case expects.
    CurrentUser = alice;
    auto bytes = TUserOptions::UserListBytes();
    UserList.clear();
    CurrentUser = nullptr;
    return bytes;
}

// ------------------------------------------------------------ the table

struct Case {
    std::string name;
    // The same relative path is damaged in the work folder.
    std::string file;  // under the data folder
    std::function<void(const fs::path&)> damage;
    std::string expected;  // the documented behaviour
    // Runs only when the child ended cleanly; unclean cases fail before reaching it.
    std::function<void(const Outcome&, const fs::path& work)> check;
    // The default of 1,200,000 ms is long enough that the level's own end comes first.
    uint32_t playMs = 20 * 60 * 1000;  // how much of the level to play (its end comes first)
};

// Common outcomes.
void Plays(const Outcome& o, const fs::path&) {
    // A full play: the run finished, the map opened, a level started without refusal, reached its
    // results, and "next" started the level right after it.
    EXPECT_EQ(o.Int("done"), 1);
    EXPECT_EQ(o.Int("map"), 1);
    EXPECT_GE(o.Int("level"), 1) << "a level starts";
    EXPECT_FALSE(o.Has("level_failed"));
    EXPECT_EQ(o.Int("results"), 1) << "and plays to its results";
    EXPECT_EQ(o.Int("next_level"), o.Int("level") + 1) << "\"next\" starts the following level";
}
void LevelRefused(const Outcome& o, const std::string& text) {
    EXPECT_EQ(o.Int("done"), 1);
    EXPECT_EQ(o.Int("level"), 0) << "the level does not start";
    // Compares the first refusal message the report holds.
    EXPECT_EQ(o.Get("level_failed"), text);
    EXPECT_EQ(o.Int("map_after"), 1) << "the map stays";
}
void Fatal(const Outcome& o, const std::string& text) {
    // Both the exit status and the exact message must match.
    EXPECT_EQ(o.exitCode, kFatalExit) << "the game ends with a message";
    EXPECT_EQ(o.Get("fatal"), text);
}
std::function<void(const Outcome&, const fs::path&)> FatalWith(std::string text) {
    return [text](const Outcome& o, const fs::path&) { Fatal(o, text); };
}
// Some file of the pack is not found (which one depends on where the damage falls).
void FatalNotFound(const Outcome& o, const fs::path&) {
    EXPECT_EQ(o.exitCode, kFatalExit) << "the game ends with a message";
    const std::string text = o.Get("fatal");
    // rfind at position 0 returning 0 means the message starts with "media/"; which file is named
    // depends on where the cut falls.
    EXPECT_EQ(text.rfind("media/", 0), 0u) << text;
    EXPECT_NE(text.find(" not found"), std::string::npos) << text;
}
std::function<void(const Outcome&, const fs::path&)> RefusedWith(std::string text) {
    return [text](const Outcome& o, const fs::path&) { LevelRefused(o, text); };
}

// User.dat damaged: whatever profiles could be read play on, and the damaged
// bytes are kept beside it, untouched by the saves that follow.
std::function<void(const Outcome&, const fs::path&)> ProfilesKept(int readable, std::string current, int level) {
    // Beyond a full play, the profiles read, the current name and its level must match, the
    // console must report the count, the set-aside file must equal the damaged copy, and the saved
    // level must rise by one.
    return [readable, current, level](const Outcome& o, const fs::path& work) {
        Plays(o, work);
        EXPECT_EQ(o.Int("profiles_loaded"), readable);
        EXPECT_EQ(o.Get("current"), current);
        EXPECT_EQ(o.Int("level"), level) << "play starts the profile's current level";
        // The expected line carries the count: with readable 1 it is "User.dat is damaged: 1
        // profile(s) could be read".
        EXPECT_NE(o.console.find("User.dat is damaged: " + std::to_string(readable) + " profile(s) could be read"),
                  std::string::npos);
        EXPECT_EQ(o.Int("results"), 1);
        EXPECT_TRUE(fs::exists(work / "User.dat.bad")) << "the damaged file is kept";
        EXPECT_EQ(Bytes(work / "User.dat.bad"), Bytes(work / "User.dat.damaged")) << "byte for byte";
        EXPECT_EQ(o.Int("current_level_end"), level + 1) << "the finished level is saved";
    };
}

// User.dat damaged beyond its first name: kept aside, the name box asks for a
// new profile, which plays and is saved.
void NoProfileKept(const Outcome& o, const fs::path& work) {
    Plays(o, work);
    EXPECT_EQ(o.Int("profiles_loaded"), 0);
    EXPECT_EQ(o.Int("namebox"), 1);
    EXPECT_EQ(o.Get("current"), "Tester");
    EXPECT_NE(o.console.find("User.dat is damaged: 0 profile(s) could be read"), std::string::npos);
    EXPECT_EQ(Bytes(work / "User.dat.bad"), Bytes(work / "User.dat.damaged")) << "kept byte for byte";
    // The new profile's saved level is 2 after finishing the level it played.
    EXPECT_EQ(o.Int("current_level_end"), 2);
    // User.dat differing from the damaged copy shows the new profile was written over it.
    EXPECT_NE(Bytes(work / "User.dat"), Bytes(work / "User.dat.damaged")) << "the new profile is saved";
}

std::function<void(const Outcome&, const fs::path&)> DefaultOptions() {
    return [](const Outcome& o, const fs::path& work) {
        Plays(o, work);
        // Volume is compared as text against the default turned into a string.
        EXPECT_EQ(o.Get("volume"), std::to_string(TOptions::DefSoundVol));
        EXPECT_NE(o.console.find("options.dat is damaged; using the default options"), std::string::npos);
        EXPECT_EQ(Bytes(work / "options.dat.bad"), Bytes(work / "options.dat.damaged"));
        // Exactly 5 bytes after the run, different from the damaged sizes the cases produce.
        EXPECT_EQ(Bytes(work / "options.dat").size(), 5u) << "a fresh default file";
    };
}

// Reads the pack's levels.xml and returns the song of the top-level level whose id is 1, or ""
// when the file is unreadable or has no such level.
std::string Level1Song(const std::string& data) {
    sdXMLnodeRef doc = XmlOpen(data + "/media/levels.xml");
    for (const sdXMLnode* n = doc ? doc->firstchild : nullptr; n; n = n->NextNode)
        if (n->Tag == "level" && XmlGetAttributeInt(n, "id", 0) == 1) return XmlGetAttribute(n, "song", "");
    return "";
}

std::vector<Case> Cases(const std::string& data) {
    // Taken from the pack before the cases are built, so song paths and refusal messages follow
    // whatever level 1 uses.
    const std::string song = Level1Song(data);
    const std::string songDir = "media/songs/" + song + "/";
    const std::vector<uint8_t> profiles = TwoProfiles();
    // Writes the two-profile file, applies the damage, then keeps the result as User.dat.damaged
    // beside it, the reference for the byte-for-byte checks.
    auto user = [profiles](std::function<void(const fs::path&)> damage) {
        return [profiles, damage](const fs::path& f) {
            Put(f, profiles);
            damage(f);
            Put(f.parent_path() / "User.dat.damaged", Bytes(f));  // for the comparison
        };
    };
    // Builds options.dat from the float 0.8 and a zero byte, damages it and keeps the damaged
    // bytes as options.dat.damaged.
    auto options = [](std::function<void(const fs::path&)> damage) {
        return [damage](const fs::path& f) {
            plat::MemoryStream m;
            m.WriteFloat(0.8f);
            m.WriteByte(0);
            Put(f, m.Data());
            damage(f);
            Put(f.parent_path() / "options.dat.damaged", Bytes(f));
        };
    };
    // Used to cut halfway: a file of 80 bytes would keep 40.
    const int32_t profilesSize = int32_t(profiles.size());
    std::vector<Case> c = {
        // ---- profiles
        {"User.dat intact", "User.dat", user([](const fs::path&) {}), "both profiles load, Alice plays her level 5",
         [](const Outcome& o, const fs::path& w) {
             Plays(o, w);
             EXPECT_EQ(o.Int("profiles_loaded"), 2);
             EXPECT_EQ(o.Get("current"), "Alice");
             EXPECT_EQ(o.Int("level"), 5);
             // An intact file must not be set aside.
             EXPECT_FALSE(fs::exists(w / "User.dat.bad"));
         }},
        {"User.dat cut in the count", "User.dat", user(Truncate(2)),
         "no profile readable: kept as User.dat.bad, the name box asks for a new one", NoProfileKept},
        {"User.dat cut in Alice's name", "User.dat", user(Truncate(14)),
         "no profile readable: kept as User.dat.bad, the name box asks for a new one", NoProfileKept},
        {"User.dat cut in Bob's stars", "User.dat", user(Truncate(-3)),
         "Alice and Bob (named) are kept, Alice plays on; the file is kept as User.dat.bad",
         ProfilesKept(2, "Alice", 5)},
        {"User.dat cut halfway", "User.dat", user(Truncate(profilesSize / 2)),
         "Alice, read whole, plays on; the file is kept as User.dat.bad", ProfilesKept(1, "Alice", 5)},
        {"User.dat with bytes after the end", "User.dat", user([](const fs::path& f) {
             auto b = Bytes(f);
             // Three bytes after a complete file.
             b.insert(b.end(), {1, 2, 3});
             Put(f, b);
         }),
         "both profiles kept, the file kept as User.dat.bad", ProfilesKept(2, "Alice", 5)},
        {"User.dat of garbage", "User.dat", user(Scramble(7)),
         "nothing readable: kept as User.dat.bad, the name box asks", NoProfileKept},
        {"User.dat claims 2^31-1 profiles", "User.dat", user(Text(std::string("\xff\xff\xff\x7f", 4))),
         "no profile: kept as User.dat.bad, the name box asks", NoProfileKept},
        {"User.dat empty", "User.dat", user(Truncate(0)), "no profile: kept as User.dat.bad, the name box asks",
         NoProfileKept},
        {"User.dat is a folder", "User.dat",
         [](const fs::path& f) {
             // User.dat becomes a folder holding one file, which the check then finds unchanged.
             fs::create_directories(f);
             Put(f / "inside", {1, 2, 3});
         },
         "read as no profiles and left alone; each save fails with a message that progress will not be kept",
         [](const Outcome& o, const fs::path& w) {
             Plays(o, w);
             EXPECT_EQ(o.Get("current"), "Tester");
             EXPECT_EQ(Bytes(w / "User.dat" / "inside"), std::vector<uint8_t>({1, 2, 3}));
             // Saving into a folder must fail with this message instead of ending the game.
             EXPECT_NE(o.console.find("The player profiles could not be saved to User.dat"), std::string::npos);
         }},
        // ---- options
        {"options.dat cut", "options.dat", options(Truncate(3)), "defaults, kept as options.dat.bad", DefaultOptions()},
        {"options.dat empty", "options.dat", options(Truncate(0)), "defaults, kept as options.dat.bad",
         DefaultOptions()},
        {"options.dat of garbage", "options.dat", options(Scramble(3, 5)),
         "defaults (volume out of range or not a number)", DefaultOptions()},
        {"options.dat too long", "options.dat", options(Scramble(4, 400)), "defaults, kept as options.dat.bad",
         DefaultOptions()},
        // ---- the chart and the tracks of level 1
        {"notes.mid missing", songDir + "notes.mid", Delete(), "the level is refused with a message, the map stays",
         RefusedWith("The song \"" + song + "\" cannot be played: notes.mid is missing.")},
        {"notes.mid cut to its header", songDir + "notes.mid", Truncate(10),
         "the level is refused with a message, the map stays",
         RefusedWith("The song \"" + song + "\" cannot be played: its chart (notes.mid) is missing or unreadable.")},
        {"notes.mid cut halfway", songDir + "notes.mid", TruncateHalf(), "the notes before the cut play", Plays},
        {"notes.mid of garbage", songDir + "notes.mid", Scramble(11),
         "the level is refused with a message, the map stays",
         RefusedWith("The song \"" + song + "\" cannot be played: its chart (notes.mid) is missing or unreadable.")},
        {"guitar.ogg missing", songDir + "guitar.ogg", Delete(), "the level is refused with a message",
         RefusedWith("The song \"" + song + "\" cannot be played: guitar.ogg is missing.")},
        {"song.ogg missing", songDir + "song.ogg", Delete(), "the level is refused with a message",
         RefusedWith("The song \"" + song + "\" cannot be played: song.ogg is missing.")},
        {"guitar.ogg of garbage", songDir + "guitar.ogg", Scramble(12, 50000),
         "the level is refused with a message, the map stays",
         RefusedWith("The song \"" + song + "\" cannot be played: its music (guitar.ogg) is missing or unreadable.")},
        {"song.ogg cut halfway", songDir + "song.ogg", TruncateHalf(), "plays; the level ends with the longer track",
         Plays},
        // ---- levels and skins
        {"levels.xml missing", "media/levels.xml", Delete(), "no levels: play tells the player, the map stays",
         RefusedWith("Level 1 is not in media/levels.xml.")},
        {"levels.xml of garbage", "media/levels.xml", Scramble(13, 3000), "no levels: play tells the player",
         RefusedWith("Level 1 is not in media/levels.xml.")},
        {"levels.xml cut halfway", "media/levels.xml", TruncateHalf(), "the levels before the cut play", Plays},
        {"levels.xml without level 2", "media/levels.xml", Edit("<level id=\"2\"", "<notalevel id=\"2\""),
         "level 1 plays; its \"next\" tells the player and the map comes back",
         [](const Outcome& o, const fs::path&) {
             EXPECT_EQ(o.Int("level"), 1);
             EXPECT_EQ(o.Int("results"), 1);
             // 0 because "next" starts no level; its message is expected as next_failed.
             EXPECT_EQ(o.Int("next_level"), 0);
             EXPECT_EQ(o.Get("next_failed"), "This level is not in the level list.");
             EXPECT_EQ(o.Int("map_after_next"), 1);
         }},
        {"level 1 without a skin", "media/levels.xml",
         Edit("id=\"1\" song=\"" + song + "\" complexity=\"1\" skin=\"dusk\"",
              "id=\"1\" song=\"" + song + "\" complexity=\"1\" skin=\"\""),
         "fatal by design: the message names the level", FatalWith("Skin is not set for the this level: 1")},
        {"level 1 with an unknown skin", "media/levels.xml", Edit("skin=\"dusk\"", "skin=\"nowhere\""),
         "fatal by design: no eye positions for the skin", FatalWith("Not found glaz position for skin: nowhere")},
        {"skins.xml missing", "media/skins.xml", Delete(), "fatal by design: no eye positions",
         FatalWith("Not found glaz position for skin: dusk")},
        {"skins.xml of garbage", "media/skins.xml", Scramble(14, 2000), "fatal by design: no eye positions",
         FatalWith("Not found glaz position for skin: dusk")},
        // ---- texts and layout
        {"StringE.dat missing", "media/StringE.dat", Delete(), "every text shows its placeholder; the game plays",
         Plays},
        {"StringE.dat cut", "media/StringE.dat", Truncate(101), "the texts after the cut show placeholders", Plays},
        {"StringE.dat of garbage", "media/StringE.dat", Scramble(15), "odd texts; the game plays", Plays},
        {"gui.xml missing", "gui.xml", Delete(), "fatal: the game cannot be used without its layout",
         FatalWith("gui.xml not found")},
        {"gui.xml of garbage", "gui.xml", Scramble(16, 5000), "fatal: the game cannot be used without its layout",
         FatalWith("gui.xml not found")},
        {"gui.xml cut halfway", "gui.xml", TruncateHalf(),
         "plays; the windows placed after the cut lack their controls", Plays},
        {"res.xml missing", "res.xml", Delete(), "fatal: nothing can be loaded", FatalWith("res.xml not found")},
        {"res.xml of garbage", "res.xml", Scramble(17, 5000), "fatal: nothing can be loaded",
         FatalWith("res.xml not found")},
        {"res.xml cut halfway", "res.xml", TruncateHalf(),
         "plays; the resources listed after the cut stay empty, each look-up says \"Not found <id>\"",
         [](const Outcome& o, const fs::path& w) {
             Plays(o, w);
             // At least one look-up of a resource past the cut must be reported on the console.
             EXPECT_NE(o.console.find("Not found "), std::string::npos);
         }},
        // ---- the archive, effects and fonts
        {"data.pak missing", "media/data.pak", Delete(), "fatal: the first picture is not found",
         FatalWith("media/gfx/orv/splash_game.png not found")},
        {"data.pak cut in its directory", "media/data.pak", Truncate(1000), "fatal: the first picture is not found",
         FatalWith("media/gfx/orv/splash_game.png not found")},
        {"data.pak cut halfway", "media/data.pak", TruncateHalf(), "fatal: a picture past the cut is not found",
         FatalNotFound},
        {"data.pak of garbage", "media/data.pak", Scramble(18, 100000), "fatal: the first picture is not found",
         FatalWith("media/gfx/orv/splash_game.png not found")},
        {"an effect file of garbage (loose file over the archive)", "media/gfx/fx/bonus50.xml", Scramble(19, 3000),
         "the effect is empty; the game plays", Plays},
        {"an effect missing from the archive", "media/data.pak", PakEdit("media/gfx/fx/bonus50.xml", true),
         "the effect is left unloaded; the game plays", Plays},
        {"a picture of garbage in the archive", "media/data.pak", PakEdit("media/gfx/init/loading_back.png", false, 20),
         "fatal: the picture cannot be decoded", FatalWith("media/gfx/init/loading_back.png not found")},
        {"a bitmap font's glyph table missing", "media/fonts/menu.fnt", Delete(), "fatal: the font cannot be loaded",
         FatalWith("media/fonts/menu not found")},
        {"a bitmap font's glyph table of garbage", "media/fonts/menu.fnt", Scramble(21, 4000),
         "fatal: a table that places no character is no font", FatalWith("media/fonts/menu not found")},
        {"a bitmap font's glyph table with no glyphs", "media/fonts/menu.fnt", Text(std::string(16, '\0')),
         "fatal: a table that places no character is no font", FatalWith("media/fonts/menu not found")},
        {"a bitmap font's glyph table cut after a few glyphs", "media/fonts/menu.fnt", Truncate(16 + 20 * 5 + 7),
         "plays; the characters after the cut are not drawn in that font", Plays},
        {"a bitmap font's picture missing", "media/fonts/menu.png", Delete(), "fatal: the font cannot be loaded",
         FatalWith("media/fonts/menu not found")},
        {"a TrueType font missing", "media/fonts/ui_bold.ttf", Delete(), "fatal: the font cannot be loaded",
         FatalWith("media/fonts/ui_bold.ttf not found")},
        {"a TrueType font of garbage", "media/fonts/ui_bold.ttf", Scramble(22, 20000),
         "fatal: the font cannot be loaded", FatalWith("media/fonts/ui_bold.ttf not found")},
        {"a TrueType font cut", "media/fonts/ui_bold.ttf", Truncate(3000), "fatal: the font cannot be loaded",
         FatalWith("media/fonts/ui_bold.ttf not found")},
        // ---- sounds
        {"the menu music missing", "media/music/menu.ogg", Delete(), "fatal: the sound is not found",
         FatalWith("media/music/menu.ogg not found")},
        {"the menu music of garbage", "media/music/menu.ogg", Scramble(23, 20000), "fatal: the sound cannot be loaded",
         FatalWith("media/music/menu.ogg not found")},
        {"a menu sound of garbage", "media/sounds/menu_dialog_open.wav", Scramble(24, 2000),
         "fatal: the sound cannot be loaded", FatalWith("media/sounds/menu_dialog_open.wav not found")},
    };
    // The table is built fresh for each run, after the profile globals were cleared.
    return c;
}

int Failures() {
    // Counts the failed parts recorded so far for the running test, so a case can tell whether its
    // own check added any.
    const testing::TestResult* r = testing::UnitTest::GetInstance()->current_test_info()->result();
    int n = 0;
    for (int i = 0; i < r->total_part_count(); ++i) n += r->GetTestPartResult(i).failed() ? 1 : 0;
    return n;
}

}  // namespace

TEST(BadInput, EveryCaseGivesItsDocumentedOutcome) {
    const std::string data = testsupport::DataDir();
    // Without a content pack the whole test is skipped rather than failed.
    if (data.empty()) GTEST_SKIP() << "no content pack (build the content target)";
    // Runs only cases whose name contains this text: RI_BADINPUT_ONLY=gui runs the three gui.xml
    // cases.
    const char* only = std::getenv("RI_BADINPUT_ONLY");  // a part of a case name, to run by hand
    std::printf("%-55s | %-10s | outcome\n", "case", "result");
    for (const Case& c : Cases(data)) {
        if (only && c.name.find(only) == std::string::npos) continue;
        // Every failure below carries the case's name.
        SCOPED_TRACE(c.name);
        // Each case gets its own temporary work folder, so no damage carries into the next case.
        testsupport::TempDir dir;
        const fs::path work = dir.path;
        // The damaged file is a copy in real folders; the rest are links to the pack.
        ASSERT_TRUE(PrepareWorkDir(data, work.string(), {c.file}));
        // The parent folder is created so canonical can resolve it even when the copy lacks it.
        fs::create_directories((work / c.file).parent_path());
        const fs::path parent = fs::canonical((work / c.file).parent_path());
        // canonical follows links; if the parent resolved into the pack, its path would not start
        // with the work folder's and the test stops before any damage.
        ASSERT_EQ(parent.string().rfind(fs::canonical(work).string(), 0), 0u) << "never damage the pack itself";
        // A link here would send the damage straight into the pack.
        ASSERT_FALSE(fs::is_symlink(work / c.file));
        const int failuresBefore = Failures();
        c.damage(work / c.file);
        // The time limit is 120 seconds times kSlowdown.
        const Outcome o = RunChild(work.string(), c.playMs, 120 * kSlowdown);
        // Clean means the child ended by itself, with 0 or kFatalExit; a hang, a signal or exit 90
        // is not clean.
        const bool clean = !o.hung && o.signal == 0 && (o.exitCode == 0 || o.exitCode == kFatalExit);
        // A hang or crash is summarised first; otherwise a fatal message, then a refusal, then the
        // levels played and the profile.
        std::string summary = o.hung ? "HANG" : o.signal ? "CRASH " + std::to_string(o.signal) : "";
        if (summary.empty()) {
            if (o.exitCode == kFatalExit)
                summary = "fatal: " + o.Get("fatal");
            else if (o.Has("level_failed"))
                summary = "refused: " + o.Get("level_failed");
            else
                summary = "level " + o.Get("level", "?") + ", results " + o.Get("results", "-") + ", next " +
                          o.Get("next_level", "-") + ", profile " + o.Get("current", "?");
        }
        // One row of the printed table per case, flushed so rows show while later cases still run.
        std::printf("%-55s | %-10s | %s\n", c.name.c_str(), clean ? "ok" : "FAILED", summary.c_str());
        std::fflush(stdout);
        EXPECT_TRUE(clean) << o.Describe();
        if (std::getenv("RI_BADINPUT_VERBOSE")) std::printf("%s\n", o.Describe().c_str());
        // An unclean case already failed; its checks would only add noise.
        if (!clean) continue;
        // Whatever else happens, a profile the game had is never lost.
        if (c.file == "User.dat" && o.exitCode == 0) {
            EXPECT_TRUE(fs::exists(work / "User.dat.bad") || o.Int("profiles_loaded") == 2 ||
                        fs::is_directory(work / "User.dat"))
                << o.Describe();
        }
        if (c.check) {
            c.check(o, work);
            // The child's whole report is printed only when this case's check added failures.
            if (Failures() > failuresBefore) std::printf("%s\n", o.Describe().c_str());
        }
    }
}
