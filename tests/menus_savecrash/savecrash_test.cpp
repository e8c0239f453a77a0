// A save killed at any moment must leave the previous file or the new one,
// never half of one. A child process saves in a loop through the game's own
// save functions, with content (and size) changing at every save; the test
// kills it with SIGKILL at random moments and, after each kill, reads the file
// back: it must parse completely and be byte for byte one of the versions the
// child wrote.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/globals.h"
#include "menus/options.h"
#include "menus/profiles.h"
#include "platform/stream.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Profile list number k: one to five profiles, names of changing lengths
// (some beyond Latin), progress anywhere from level 1 to a finished story,
// prizes. Sizes run from under a hundred bytes to a few kilobytes, so kills
// land inside short and long writes alike.
void MakeProfiles(int k) {
    UserList.clear();
    CurrentUser = nullptr;
    const int count = 1 + k % 5;
    for (int i = 0; i < count; ++i) {
        std::u16string name = u"Player" + std::u16string(1, char16_t(u'A' + i));
        name.append(size_t((k * 7 + i * 13) % 90), char16_t(i % 2 ? u'\u00e9' : u'\u4e2d'));
        auto u = TUserOptions::CreateUser(name);
        auto& g = *u->GameData;
        g.CurrentLevel = 1 + (k + i * 5) % 29;
        for (int l = 0; l < g.CurrentLevel; ++l) {
            g.Scores[size_t(l)] = 1000 * k + 17 * l + i;
            g.Stars[size_t(l)] = (k + l + i) % 4;
        }
        for (int p = 0; p < (k + i) % 19; ++p) g.Prizes.push_back(u"TPRIZE_" + std::u16string(1, char16_t(u'A' + p)));
        if (i == k % count) CurrentUser = u;
    }
}

Bytes ReadAll(const std::string& path) {
    Bytes out;
    plat::ReadFileBytes(path, out);
    return out;
}

// One kind of save under test: how to write version k, how many versions the
// child cycles through, and the check that a file read back is whole.
struct SaveKind {
    const char* file;
    int versions;
    std::function<void(int)> save;                          // in the child: write version k
    std::function<Bytes(int)> bytesOf;                      // in the parent: the bytes of version k
    std::function<bool(const Bytes&, std::string&)> whole;  // parses completely, same bytes back
};

SaveKind UserDatKind() {
    SaveKind kind;
    kind.file = kUserFile;
    kind.versions = 97;
    kind.save = [](int k) {
        MakeProfiles(k);
        TUserOptions::SaveUserList();
    };
    kind.bytesOf = [](int k) {
        MakeProfiles(k);
        return TUserOptions::UserListBytes();
    };
    kind.whole = [](const Bytes& bytes, std::string& why) {
        const TUserListLoadResult r = TUserOptions::ParseUserList(bytes);
        if (r.damaged) {
            why = "does not parse (" + std::to_string(r.profilesRead) + " profiles read)";
            return false;
        }
        if (!CurrentUser) {
            why = "has no current profile";
            return false;
        }
        if (TUserOptions::UserListBytes() != bytes) {
            why = "reads back as different bytes";
            return false;
        }
        return true;
    };
    return kind;
}

SaveKind OptionsDatKind() {
    SaveKind kind;
    kind.file = kOptionsFile;
    kind.versions = 101;
    auto set = [](int k) {
        SoundVolume = float(k) / 100.0f;
        FullScreen = k % 2;
    };
    kind.save = [set](int k) {
        set(k);
        TOptions::SaveOptions();
    };
    kind.bytesOf = [set](int k) {
        set(k);
        plat::MemoryStream out;
        out.WriteFloat(SoundVolume);
        out.WriteByte(uint8_t(FullScreen));
        return out.Data();
    };
    kind.whole = [](const Bytes& bytes, std::string& why) {
        float v = 0;
        int full = 0;
        if (!TOptions::ParseOptions(bytes, v, full)) {
            why = "does not parse";
            return false;
        }
        return true;
    };
    return kind;
}

// Waits up to `ms` for one byte on `fd`; false on time-out or end of file.
bool WaitByte(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms) != 1) return false;
    char c = 0;
    return read(fd, &c, 1) == 1;
}

struct KillReport {
    int kills = 0;
    int midSave = 0;  // kills after which a temporary file was left: the save was cut
    int noFile = 0;
};

// Runs `kills` rounds of: start a saving child, let it save at least once,
// kill it after a random delay, check the file.
KillReport KillDuringSaves(const SaveKind& kind, int kills, uint32_t seed) {
    KillReport report;
    std::set<Bytes> written;
    for (int k = 0; k < kind.versions; ++k) written.insert(kind.bytesOf(k));

    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> delayUs(0, 20000);
    const std::string tmp = std::string(kind.file) + ".tmp";
    int next = 0;  // each child starts where the previous one stopped, so the file changes every round

    for (int round = 0; round < kills; ++round) {
        int ready[2];
        if (pipe(ready) != 0) {
            ADD_FAILURE() << "pipe failed";
            return report;
        }
        const int start = next;
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child < 0) {
            ADD_FAILURE() << "fork failed";
            return report;
        }
        if (child == 0) {
            close(ready[0]);
            // Keep the console quiet: a failing save would say so on stdout.
            for (int k = start;; k = (k + 1) % kind.versions) {
                kind.save(k);
                if (k == start) {
                    const char c = 1;
                    if (write(ready[1], &c, 1) != 1) _exit(3);
                }
            }
        }
        close(ready[1]);
        const bool started = WaitByte(ready[0], 10000);
        close(ready[0]);
        if (started) usleep(useconds_t(delayUs(rng)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        if (!started) {
            ADD_FAILURE() << "round " << round << ": the saving child never completed a save";
            return report;
        }
        ++report.kills;
        if (fs::exists(tmp)) ++report.midSave;

        if (!fs::exists(kind.file)) {
            ++report.noFile;
            ADD_FAILURE() << "round " << round << ": " << kind.file << " is gone after a kill";
            continue;
        }
        const Bytes bytes = ReadAll(kind.file);
        std::string why;
        EXPECT_TRUE(kind.whole(bytes, why))
            << "round " << round << ": " << kind.file << " (" << bytes.size() << " bytes) " << why;
        EXPECT_TRUE(written.count(bytes)) << "round " << round << ": " << kind.file << " (" << bytes.size()
                                          << " bytes) is none of the versions written";
        // Go on from the version after the one on disk.
        for (int k = 0; k < kind.versions; ++k)
            if (kind.bytesOf(k) == bytes) next = (k + 1) % kind.versions;
    }
    return report;
}

class SaveCrashTest : public ::testing::Test {
protected:
    testsupport::InTempDir dir;
    float oldVolume = SoundVolume;
    int oldFull = FullScreen;

    void SetUp() override {
        UserList.clear();
        CurrentUser = nullptr;
    }
    void TearDown() override {
        UserList.clear();
        CurrentUser = nullptr;
        SoundVolume = oldVolume;
        FullScreen = oldFull;
    }
};

TEST_F(SaveCrashTest, KilledDuringSavesEveryFileIsWhole) {
    struct Case {
        SaveKind kind;
        int kills;
    };
    const Case cases[] = {{UserDatKind(), 200}, {OptionsDatKind(), 100}};
    const uint32_t seed = std::random_device{}();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind.file) + ", seed " + std::to_string(seed));
        const KillReport r = KillDuringSaves(c.kind, c.kills, seed);
        std::printf("%s: %d kills, %d of them inside a save (temporary file left), file missing %d times\n",
                    c.kind.file, r.kills, r.midSave, r.noFile);
        EXPECT_EQ(r.kills, c.kills);
        // The kills must actually hit saves in progress, or the test proves nothing.
        EXPECT_GT(r.midSave, 0);
        // A damaged file would have been copied aside by a load; none was.
        for (const auto& e : fs::directory_iterator("."))
            EXPECT_EQ(e.path().filename().string().find(".bad"), std::string::npos) << e.path();
        // The game still starts from what is there.
        if (c.kind.file == std::string(kUserFile)) {
            const TUserListLoadResult loaded = TUserOptions::LoadUserList();
            EXPECT_TRUE(loaded.fileFound);
            EXPECT_FALSE(loaded.damaged);
            EXPECT_NE(CurrentUser, nullptr);
        } else {
            EXPECT_EQ(TOptions::LoadOptions(), 1);
        }
    }
}

}  // namespace
