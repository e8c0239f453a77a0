// User.dat byte for byte, progress through the level-play hooks, and every way
// a damaged file can look: nothing crashes, what could be read is kept and the
// damaged file is copied aside before anything overwrites it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/hooks.h"
#include "menus/profiles.h"
#include "platform/stream.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

// Little-endian bytes as the file holds them.
struct Bytes {
    // The bytes in the order the file stores them; each helper appends to the end and returns
    // *this so calls can be chained.
    std::vector<uint8_t> b;
    Bytes& Int(int32_t v) {
        // Writes the least significant byte first. Casting to uint32_t keeps the two's complement
        // bits, so Int(1) gives 01 00 00 00 and Int(-1) gives FF FF FF FF.
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
        return *this;
    }
    Bytes& Byte(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    // Writes the length in UTF-16 code units, then every code unit as a full 4-byte int. For
    // example, u"Ann" takes 4 + 3 * 4 = 16 bytes.
    Bytes& Str(const std::u16string& s) {
        Int(int32_t(s.size()));
        for (char16_t c : s) Int(c);
        return *this;
    }
    Bytes& Append(const Bytes& o) {
        b.insert(b.end(), o.b.begin(), o.b.end());
        return *this;
    }
};

// Compares whole files against expected byte vectors; the result of ReadFileBytes is not checked,
// so a comparison failure is what reports a missing file.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::vector<uint8_t> out;
    plat::ReadFileBytes(path, out);
    return out;
}

// ASSERT_* in a void helper only leaves this helper. The failure is still recorded, and the
// calling test carries on.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    plat::StreamRef f = plat::OpenFileWrite(path);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->Write(bytes.data(), bytes.size()), bytes.size());
}

// Loads the list; a damaged file must say so on the console.
TUserListLoadResult Load() {
    // Capturing starts before the load so the damage message is caught. The check below works both
    // ways: a damaged load must print the message, and a clean one must not.
    testing::internal::CaptureStdout();
    const TUserListLoadResult r = TUserOptions::LoadUserList();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("User.dat is damaged") != std::string::npos, r.damaged) << out;
    return r;
}

// Runs each test inside a fresh folder with an empty profile list.
class ProfilesTest : public ::testing::Test {
protected:
    // kUserFile, the bad copies and the temporary file all use relative paths, so they resolve
    // inside this folder.
    testsupport::InTempDir dir;

    // UserList and CurrentUser are globals shared by every test, so each test starts with them
    // empty.
    void SetUp() override {
        UserList.clear();
        CurrentUser = nullptr;
    }
    void TearDown() override {
        UserList.clear();
        CurrentUser = nullptr;
        // Resetting GameHooks keeps hooks installed by InstallProfileHooks from reaching later
        // tests.
        GameHooks = TGameHooks{};
    }

    // What TGame.LevelComplete does with the profile, through the hooks.
    static int Complete(int id, int stars, int points) {
        // Stars first, then CurrentLevel. CurrentLevel only rises when id has reached it, so
        // replaying an earlier level never lowers it.
        hooks::SetLevelStars(id, stars);
        if (id >= hooks::GetCurrentLevel()) hooks::SetCurrentLevel(id + 1);
        // SetHiScore returns 1 for a new best and 0 otherwise; Complete passes that value on.
        const int best = hooks::SetHiScore(id, points);
        hooks::SaveUserList();
        return best;
    }

    static std::vector<std::string> BadCopies() {
        std::vector<std::string> out;
        // rfind with position 0 is a prefix test, so both User.dat.bad and numbered copies such as
        // User.dat.bad.2 are listed.
        for (const auto& e : fs::directory_iterator("."))
            if (e.path().filename().string().rfind("User.dat.bad", 0) == 0) out.push_back(e.path().filename().string());
        return out;
    }
};

TEST_F(ProfilesTest, NewProfileAnnIs38Bytes) {
    CurrentUser = TUserOptions::CreateUser(u"Ann");
    ASSERT_EQ(TUserOptions::SaveUserList(), 1);
    // The 38 bytes are: a count of 4, the name at 4 + 12, two marker bytes, the level at 4, the
    // prize count at 4, one score at 4 and one star count at 4.
    const auto expected = Bytes()
                              .Int(1)
                              .Str(u"Ann")
                              .Byte(1)
                              .Byte(2)
                              .Int(1)  // CurrentLevel
                              .Int(0)  // prizes
                              .Int(0)  // score of level 1
                              .Int(0)  // stars of level 1
                              .b;
    ASSERT_EQ(expected.size(), 38u);
    EXPECT_EQ(ReadFile(kUserFile), expected);
    // The save goes through User.dat.tmp, and no such file may be left once a save succeeds.
    EXPECT_FALSE(fs::exists("User.dat.tmp"));
}

TEST_F(ProfilesTest, CompletingAndReplayingLevelOne) {
    InstallProfileHooks();
    CurrentUser = TUserOptions::CreateUser(u"Ann");

    EXPECT_EQ(Complete(1, 2, 1200), 1);  // first play is always a best
    EXPECT_EQ(CurrentUser->GameData->CurrentLevel, 2);
    // After level 1, CurrentLevel is 2, so the file holds two score slots (1200, 0) followed by
    // two star slots (2, 0). The arrays are stored with CurrentLevel entries each.
    const auto expected = Bytes().Int(1).Str(u"Ann").Byte(1).Byte(2).Int(2).Int(0).Int(1200).Int(0).Int(2).Int(0).b;
    EXPECT_EQ(ReadFile(kUserFile), expected);

    // Worse: nothing changes, no best.
    EXPECT_EQ(Complete(1, 1, 900), 0);
    EXPECT_EQ(CurrentUser->GameData->GetLevelStars(1), 2);
    EXPECT_EQ(CurrentUser->GameData->GetHiScore(1), 1200);
    EXPECT_EQ(CurrentUser->GameData->CurrentLevel, 2);  // never falls
    EXPECT_EQ(ReadFile(kUserFile), expected);

    // Equal score counts as a new best.
    EXPECT_EQ(Complete(1, 2, 1200), 1);
    // Replaying with an equal score reports a best, but the values written are the same as before,
    // so the bytes do not change.
    EXPECT_EQ(ReadFile(kUserFile), expected);
}

TEST_F(ProfilesTest, HooksWithoutProfileRecordNothing) {
    InstallProfileHooks();
    // With no CurrentUser, the setters return 0 and GetCurrentLevel reports 0.
    EXPECT_EQ(hooks::SetLevelStars(1, 3), 0);
    EXPECT_EQ(hooks::SetHiScore(1, 10), 0);
    EXPECT_EQ(hooks::GetCurrentLevel(), 0);
    hooks::SetCurrentLevel(5);  // no crash
}

TEST_F(ProfilesTest, FinishedStoryStoresTwentyNineLevels) {
    InstallProfileHooks();
    CurrentUser = TUserOptions::CreateUser(u"Bo");
    for (int id = 1; id <= 28; ++id) Complete(id, 3, 1000 + id);
    EXPECT_EQ(CurrentUser->GameData->CurrentLevel, 29);

    const auto bytes = ReadFile(kUserFile);
    // 4 (count) + 12 (name "Bo") + 2 (markers) + 4 (level) + 4 (prize count) + 29 scores and 29
    // star counts of 4 bytes each = 258 bytes.
    EXPECT_EQ(bytes.size(), size_t(4 + (4 + 8) + 2 + 4 + 4 + 29 * 4 * 2));
    plat::MemoryStream in(bytes);
    // Skips the count, the name and the two markers to land on CurrentLevel.
    in.Seek(4 + 12 + 2);
    EXPECT_EQ(in.ReadInt(), 29);
    // A prize count of 0 is followed by all the scores, then all the stars.
    EXPECT_EQ(in.ReadInt(), 0);
    for (int i = 0; i < 28; ++i) EXPECT_EQ(in.ReadInt(), 1001 + i);
    EXPECT_EQ(in.ReadInt(), 0);  // level 29 does not exist: never played
    for (int i = 0; i < 28; ++i) EXPECT_EQ(in.ReadInt(), 3);
    EXPECT_EQ(in.ReadInt(), 0);

    // Clearing and reloading checks that the same progress reads back from the file.
    UserList.clear();
    CurrentUser = nullptr;
    const auto r = Load();
    EXPECT_FALSE(r.damaged);
    ASSERT_NE(CurrentUser, nullptr);
    EXPECT_EQ(CurrentUser->GameData->CurrentLevel, 29);
    EXPECT_EQ(CurrentUser->GameData->GetHiScore(28), 1028);
    EXPECT_EQ(CurrentUser->GameData->GetLevelStars(28), 3);
}

TEST_F(ProfilesTest, LevelLookupsOutsideTheArraysAreHarmless) {
    TGameData d;
    d.CurrentLevel = 30;
    // Valid ids run from 1 to 30 here. Zero, negatives and anything above must neither write nor
    // read.
    for (int id : {0, -1, 31, 1000, -2147483647}) {
        EXPECT_EQ(d.SetLevelStars(id, 3), 0) << id;
        EXPECT_EQ(d.SetHiScore(id, 5), 0) << id;
        EXPECT_EQ(d.GetLevelStars(id), 0) << id;
        EXPECT_EQ(d.GetHiScore(id), 0) << id;
    }
    EXPECT_EQ(d.SetLevelStars(30, 2), 1);
    EXPECT_EQ(d.GetLevelStars(30), 2);
    // Above CurrentLevel nothing shows even when stored.
    d.CurrentLevel = 3;
    d.SetHiScore(4, 77);
    EXPECT_EQ(d.GetHiScore(4), 0);
    EXPECT_EQ(d.GetLevelStars(4), 0);

    // The hook keeps CurrentLevel inside the arrays.
    InstallProfileHooks();
    CurrentUser = TUserOptions::CreateUser(u"X");
    hooks::SetCurrentLevel(500);
    // A level far past the arrays is clamped to kSlots.
    EXPECT_EQ(CurrentUser->GameData->CurrentLevel, TGameData::kSlots);
}

TEST_F(ProfilesTest, PrizesAreStoredAsTypeNamesInOrder) {
    CurrentUser = TUserOptions::CreateUser(u"P");
    CurrentUser->GameData->AddPrize("TPRIZE_X2");
    CurrentUser->GameData->AddPrize("TPRIZE_10STARS");
    EXPECT_TRUE(CurrentUser->GameData->HasPrize("TPRIZE_X2"));
    EXPECT_FALSE(CurrentUser->GameData->HasPrize("TPRIZE_X4"));
    TUserOptions::SaveUserList();
    const auto expected =
        Bytes().Int(1).Str(u"P").Byte(1).Byte(2).Int(1).Int(2).Str(u"TPRIZE_X2").Str(u"TPRIZE_10STARS").Int(0).Int(0).b;
    EXPECT_EQ(ReadFile(kUserFile), expected);
    Load();
    ASSERT_EQ(UserList.size(), 1u);
    EXPECT_EQ(UserList[0]->GameData->Prizes, (std::vector<std::u16string>{u"TPRIZE_X2", u"TPRIZE_10STARS"}));
}

TEST_F(ProfilesTest, NamesRoundTripCodeUnitByCodeUnit) {
    // The names cover an empty name, a tab and a character outside the basic plane. UserList[2] is
    // made current so the reload must restore the marker on a record that is not the first.
    const std::vector<std::u16string> names = {u"Zoë", u"Мария", u"李小龍", u"\U0001F3B8 riff", u"", u"a b\tc"};
    for (const auto& n : names) TUserOptions::CreateUser(n);
    CurrentUser = UserList[2];
    TUserOptions::SaveUserList();

    // A character outside the basic plane is two code units, two int32s.
    const auto bytes = ReadFile(kUserFile);
    // The guitar is a surrogate pair, so the Str length is 7: 2 code units plus 5 for " riff".
    const auto guitar = Bytes().Str(u"\U0001F3B8 riff").b;
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), guitar.begin(), guitar.end()), bytes.end());

    const auto r = Load();
    EXPECT_FALSE(r.damaged);
    ASSERT_EQ(UserList.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(UserList[i]->name, names[i]) << i;
        // Ids are handed out from 1 in the order the records are read.
        EXPECT_EQ(UserList[i]->id, int(i) + 1);
    }
    EXPECT_EQ(CurrentUser, UserList[2]);
    // Saving again gives the same bytes.
    TUserOptions::SaveUserList();
    EXPECT_EQ(ReadFile(kUserFile), bytes);
}

TEST_F(ProfilesTest, CurrentMarkerChoosesTheProfile) {
    // One record with the given current marker: data marker 2, level 1, no prizes, one score and
    // one star count.
    auto rec = [](const char16_t* name, uint8_t current) {
        return Bytes().Str(name).Byte(current).Byte(2).Int(1).Int(0).Int(0).Int(0);
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> markers;
        int current;  // index into the list, -1 none
    };
    const Case cases[] = {
        {"none marked", {0, 0, 0}, -1},
        {"second marked", {0, 1, 0}, 1},
        {"several marked: the last wins", {1, 0, 1}, 2},
    };
    for (const auto& c : cases) {
        Bytes f;
        f.Int(3).Append(rec(u"A", c.markers[0])).Append(rec(u"B", c.markers[1])).Append(rec(u"C", c.markers[2]));
        // The list is not cleared between cases, so checking for three profiles also shows that a
        // load replaces the list instead of adding to it.
        WriteFile(kUserFile, f.b);
        const auto r = Load();
        EXPECT_FALSE(r.damaged) << c.what;
        ASSERT_EQ(UserList.size(), 3u) << c.what;
        EXPECT_EQ(CurrentUser, c.current < 0 ? nullptr : UserList[size_t(c.current)]) << c.what;
    }
}

TEST_F(ProfilesTest, RecordWithoutProgressKeepsAFreshOne) {
    // Data marker 0 ends the record right after the markers. This is read as a profile with fresh
    // progress, not as damage, so no bad copy is made.
    WriteFile(kUserFile, Bytes().Int(1).Str(u"Old").Byte(1).Byte(0).b);
    const auto r = Load();
    EXPECT_FALSE(r.damaged);
    ASSERT_EQ(UserList.size(), 1u);
    EXPECT_EQ(UserList[0]->GameData->CurrentLevel, 1);
    EXPECT_TRUE(BadCopies().empty());
}

TEST_F(ProfilesTest, MissingFileGivesNoProfilesAndWritesNothing) {
    // A missing file is neither damaged nor recreated by loading.
    const auto r = Load();
    EXPECT_FALSE(r.fileFound);
    EXPECT_FALSE(r.damaged);
    EXPECT_TRUE(UserList.empty());
    EXPECT_EQ(CurrentUser, nullptr);
    EXPECT_FALSE(fs::exists(kUserFile));
}

// A valid file of two profiles, and where each profile's name and markers end.
struct TwoProfiles {
    std::vector<uint8_t> bytes;
    // The offset just after a profile's two markers. A cut at or beyond it keeps that profile even
    // though its progress is missing.
    size_t firstKeptAt = 0, secondKeptAt = 0;
    TwoProfiles() {
        Bytes f;
        f.Int(2);
        f.Str(u"Ann").Byte(0).Byte(2);
        firstKeptAt = f.b.size();
        // Ann: level 3, one prize, scores 1500, 900, 0 and stars 3, 2, 0.
        f.Int(3).Int(1).Str(u"TPRIZE_X2").Int(1500).Int(900).Int(0).Int(3).Int(2).Int(0);
        f.Str(u"Бен").Byte(1).Byte(2);
        secondKeptAt = f.b.size();
        // Бен: level 2, scores 700, 0 and stars 1, 0.
        f.Int(2).Int(0).Int(700).Int(0).Int(1).Int(0);
        bytes = f.b;
    }
};

TEST_F(ProfilesTest, TruncatedAtEveryOffsetKeepsWhatCouldBeRead) {
    const TwoProfiles valid;
    for (size_t cut = 0; cut < valid.bytes.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        for (const auto& f : BadCopies()) fs::remove(f);
        // Every proper prefix is tried, from the empty file up to one byte short.
        const std::vector<uint8_t> prefix(valid.bytes.begin(), valid.bytes.begin() + long(cut));
        WriteFile(kUserFile, prefix);

        const auto r = Load();
        EXPECT_TRUE(r.fileFound);
        EXPECT_TRUE(r.damaged);
        // A profile is kept once its markers are read. For example, a cut inside Бен's name keeps
        // only Ann.
        const size_t expect = cut >= valid.secondKeptAt ? 2 : cut >= valid.firstKeptAt ? 1 : 0;
        ASSERT_EQ(UserList.size(), expect);
        if (expect >= 1) {
            EXPECT_EQ(UserList[0]->name, u"Ann");
        }
        if (expect >= 2) {
            EXPECT_EQ(UserList[1]->name, u"Бен");
        }
        // A profile is current whenever any is left.
        EXPECT_EQ(CurrentUser != nullptr, expect > 0);
        for (const auto& u : UserList) {
            EXPECT_GE(u->GameData->CurrentLevel, 1);
            EXPECT_LE(u->GameData->CurrentLevel, TGameData::kSlots);
        }

        // The damaged file is kept aside; User.dat itself is untouched until a save.
        EXPECT_EQ(r.keptAs, "User.dat.bad");
        // The copy holds exactly the damaged bytes, and a later save that rewrites User.dat leaves
        // it as it was.
        EXPECT_EQ(ReadFile("User.dat.bad"), prefix);
        EXPECT_EQ(ReadFile(kUserFile), prefix);
        TUserOptions::SaveUserList();
        EXPECT_EQ(ReadFile("User.dat.bad"), prefix);
    }
    // The whole file reads clean and leaves no copy.
    for (const auto& f : BadCopies()) fs::remove(f);
    WriteFile(kUserFile, valid.bytes);
    const auto r = Load();
    EXPECT_FALSE(r.damaged);
    ASSERT_EQ(UserList.size(), 2u);
    // Бен carries marker 1, so he is current.
    EXPECT_EQ(CurrentUser, UserList[1]);
    EXPECT_EQ(UserList[0]->GameData->CurrentLevel, 3);
    EXPECT_EQ(UserList[0]->GameData->GetHiScore(2), 900);
    EXPECT_EQ(UserList[0]->GameData->GetLevelStars(1), 3);
    EXPECT_TRUE(BadCopies().empty());
}

TEST_F(ProfilesTest, TruncatedProgressKeepsTheLevelReached) {
    const TwoProfiles valid;
    // Cut inside Ann's star counts: level, prize and scores were read.
    const size_t cut = valid.firstKeptAt + 4 + 4 + (4 + 4 * 9) + 3 * 4 + 4;
    WriteFile(kUserFile, std::vector<uint8_t>(valid.bytes.begin(), valid.bytes.begin() + long(cut)));
    Load();
    ASSERT_EQ(UserList.size(), 1u);
    const auto& d = *UserList[0]->GameData;
    EXPECT_EQ(d.CurrentLevel, 3);
    EXPECT_EQ(d.Prizes.size(), 1u);
    EXPECT_EQ(d.GetHiScore(1), 1500);
    EXPECT_EQ(d.GetLevelStars(1), 3);
    EXPECT_EQ(d.GetLevelStars(2), 0);
}

TEST_F(ProfilesTest, ImpossibleValuesNeverReachPastTheArrays) {
    // A record with level 1, no prizes, score 5 and 1 star.
    auto good = [](const char16_t* n) { return Bytes().Str(n).Byte(0).Byte(2).Int(1).Int(0).Int(5).Int(1); };
    struct Case {
        const char* what;
        Bytes file;
        size_t kept;
    };
    // kept shows how far reading went. A bad list count, name length or code unit keeps nothing
    // from that point. A bad marker drops that record. A bad level or prize count keeps the
    // profile with its level clamped.
    const Case cases[] = {
        {"negative count", Bytes().Int(-1).Append(good(u"A")), 0},
        {"count larger than the records", Bytes().Int(3).Append(good(u"A")).Append(good(u"B")), 2},
        {"huge count", Bytes().Int(0x7fffffff).Append(good(u"A")), 1},
        {"level 31", Bytes().Int(2).Append(good(u"A")).Str(u"B").Byte(0).Byte(2).Int(31).Int(0), 2},
        {"level 0", Bytes().Int(1).Str(u"A").Byte(0).Byte(2).Int(0).Int(0), 1},
        {"negative level", Bytes().Int(1).Str(u"A").Byte(0).Byte(2).Int(-7).Int(0), 1},
        {"huge level", Bytes().Int(1).Str(u"A").Byte(0).Byte(2).Int(0x7fffffff).Int(0), 1},
        {"negative prize count", Bytes().Int(1).Str(u"A").Byte(0).Byte(2).Int(1).Int(-3), 1},
        {"huge prize count", Bytes().Int(1).Str(u"A").Byte(0).Byte(2).Int(1).Int(0x7fffffff).Str(u"TPRIZE_X2"), 1},
        {"huge name length", Bytes().Int(1).Int(0x7fffffff).Int(65), 0},
        {"negative name length", Bytes().Int(1).Int(-4).Byte(0).Byte(2), 0},
        {"code unit above 16 bits", Bytes().Int(1).Int(1).Int(0x10041).Byte(0).Byte(2), 0},
        {"negative code unit", Bytes().Int(1).Int(1).Int(-65).Byte(0).Byte(2), 0},
        {"current marker 7", Bytes().Int(2).Str(u"A").Byte(7).Byte(2).Int(1).Int(0).Int(0).Int(0).Append(good(u"B")),
         1},
        {"data marker 5", Bytes().Int(2).Str(u"A").Byte(0).Byte(5).Append(good(u"B")), 1},
        {"bytes after the last record", Bytes().Int(1).Append(good(u"A")).Byte(9), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& f : BadCopies()) fs::remove(f);
        WriteFile(kUserFile, c.file.b);
        const auto r = Load();
        EXPECT_TRUE(r.damaged);
        EXPECT_EQ(UserList.size(), c.kept);
        // Every case gets a fresh bad copy, because earlier copies are removed at the top of the
        // loop.
        EXPECT_EQ(ReadFile("User.dat.bad"), c.file.b);
        for (const auto& u : UserList) {
            EXPECT_GE(u->GameData->CurrentLevel, 1);
            EXPECT_LE(u->GameData->CurrentLevel, TGameData::kSlots);
        }
        // What was kept saves as a valid file.
        TUserOptions::SaveUserList();
        const auto again = Load();
        EXPECT_FALSE(again.damaged);
        EXPECT_EQ(UserList.size(), c.kept);
    }
}

TEST_F(ProfilesTest, EarlierDamagedCopiesAreNeverOverwritten) {
    const std::vector<uint8_t> first = {1, 2, 3}, second = {4, 5};
    EXPECT_EQ(KeepBadFile(kUserFile, first), "User.dat.bad");
    // The same bytes already kept aside return the existing name and do not make a second copy.
    EXPECT_EQ(KeepBadFile(kUserFile, first), "User.dat.bad");  // same bytes: already kept
    // Different bytes get a numbered name, so the first copy is never overwritten.
    EXPECT_EQ(KeepBadFile(kUserFile, second), "User.dat.bad.2");
    EXPECT_EQ(ReadFile("User.dat.bad"), first);
    EXPECT_EQ(ReadFile("User.dat.bad.2"), second);
}

TEST_F(ProfilesTest, SaveThatCannotWriteKeepsTheOldFile) {
    CurrentUser = TUserOptions::CreateUser(u"Ann");
    ASSERT_EQ(TUserOptions::SaveUserList(), 1);
    const auto before = ReadFile(kUserFile);
    // A folder where the temporary file would go makes the write fail.
    fs::create_directory("User.dat.tmp");
    CurrentUser->GameData->CurrentLevel = 5;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // A failed save returns 0 and prints a message. Stderr is captured only to keep it off the
    // test output.
    EXPECT_EQ(TUserOptions::SaveUserList(), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("could not be saved"), std::string::npos) << out;
    // The earlier User.dat survives byte for byte.
    EXPECT_EQ(ReadFile(kUserFile), before);
}

}  // namespace
