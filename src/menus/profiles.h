// Player profiles and their progress, and the profiles file User.dat.
//
// User.dat (little-endian, no header):
//   int32 count, then per profile: name (int32 n + n int32 code units),
//   byte 1 if current else 0, byte 2, then the progress record:
//   int32 CurrentLevel L, int32 prize count P, P names, L scores, L star counts.
// The byte layout is fixed; saves go through a temporary file and a rename so
// a crash never leaves half a file behind.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "gui/controls.h"
#include "gui/dialog.h"
#include "platform/stream.h"

// Base of the saved classes: strings as a count and one int32 per UTF-16 code unit.
class TStdIO {
public:
    virtual ~TStdIO() = default;
    static void WriteString(plat::Stream& stream, const std::u16string& s);
    // Reads a string; empty for a count <= 0. Code units outside 0..65535 are
    // cut to 16 bits and a string running past the end stops there.
    static std::u16string ReadString(plat::Stream& stream);
    // Checked read: false when the stream ends early, the count is negative or
    // larger than what is left, or a code unit is outside 0..65535.
    static bool ReadStringChecked(plat::Stream& stream, std::u16string& out);
};

class TGameData : public TStdIO {
public:
    // LevelsCount + 2 slots: level ids 1..30, so a finished story (29) still fits.
    static constexpr int kSlots = 30;

    std::vector<std::u16string> Prizes;  // prize type names, in the order won
    std::array<int, kSlots> Scores{};    // best score of level id k at k - 1
    std::array<int, kSlots> Stars{};     // most stars (0..3) of level id k at k - 1
    int CurrentLevel = 1;                // highest level id the profile may play

    // Ids outside 1..30 read 0 and change nothing.
    int GetLevelStars(int id) const;
    int SetLevelStars(int id, int stars);  // 1 when stored (equal counts too)
    int GetHiScore(int id) const;
    int SetHiScore(int id, int score);  // 1 for a new best (equal scores too)

    // Prizes are stored as their type names (TPRIZE_X2...).
    bool HasPrize(const std::string& typeName) const;
    void AddPrize(const std::string& typeName);  // appends, even when already there

    void Save(plat::Stream& stream) const;
    // Reads the record into this object field by field: whatever could be read
    // stays. False when the record ends early or holds an impossible value (a
    // level outside 1..30, a negative count); nothing past an array is written.
    bool Load(plat::Stream& stream);
};
using TGameDataRef = std::shared_ptr<TGameData>;

class TUser : public TStdIO, public std::enable_shared_from_this<TUser> {
public:
    static constexpr int CURRENT_USER = 1;
    static constexpr int GAME_DATA_START = 2;

    std::u16string name;
    int id = 0;  // not saved: profiles read from disk are numbered 1, 2, 3...
    TGameDataRef GameData = std::make_shared<TGameData>();

    void Save(plat::Stream& stream) const;
    // The user record. A current marker of 1 makes this profile CurrentUser.
    // False when the record is cut short or malformed; `nameRead` tells
    // whether at least the name and both markers were read.
    bool Load(plat::Stream& stream, bool* nameRead = nullptr);
};
using TUserRef = std::shared_ptr<TUser>;

// Every profile in creation (or file) order, and the one playing now (null
// before any profile exists).
extern std::vector<TUserRef> UserList;
extern TUserRef CurrentUser;

// What the last LoadUserList found.
struct TUserListLoadResult {
    bool fileFound = false;
    bool damaged = false;  // ended early, impossible values or bytes left over
    int profilesRead = 0;  // profiles kept
    std::string keptAs;    // where the damaged file was copied ("" when not)
};

// The player list window ("window_users") and, as class functions, the
// profile list itself. The window's parts live in menus/users.cpp.
class TUserOptions : public TDialog {
public:
    static constexpr int Button_OK_ID = 1;
    static constexpr int Button_CANCEL_ID = 2;
    static constexpr int Button_NEW_ID = 3;
    static constexpr int Button_DELETE_ID = 4;
    static constexpr int kMaxUsers = 5;

    TButtonWidgetRef BUTTON_OK, BUTTON_CANCEL, Button_NEW, Button_DELETE;
    TListboxRef User_ListBox;

    TUserOptions();

    int AddedToManager() override;
    int RemovedFromManager() override;
    int Resize(int x, int y, int width, int height) override;
    int OnShow() override;
    int Update(float f) override;
    int Draw() override;
    int DePress(int id) override;
    int InputFinished(int id, const std::u16string& text) override;
    int OK();
    int CANCEL();
    int DeleteUser();
    int RefreshList();

    // --- the profile list ---
    // A new profile with that name and the next id, appended; neither made
    // current nor saved.
    static TUserRef CreateUser(const std::u16string& name);
    // Writes UserList to "User.dat" (atomically). 1 on success, 0 when the
    // file could not be written (the old file stays as it was).
    static int SaveUserList();
    // The same without waiting for the disk (a prize won in the middle of a
    // level): written in the background, in order.
    static void SaveUserListSoon();
    // Waits for the saves in the background; one that failed is tried again
    // now (with the message if it fails again). False when progress is not kept.
    static bool FinishSaves();
    // Reads "User.dat" into UserList. A missing file gives no profiles. A
    // damaged file keeps every profile that could be read and is first copied
    // to "User.dat.bad" (or "User.dat.bad.2"...), so that no progress is lost
    // when the list is next saved.
    static TUserListLoadResult LoadUserList();
    // The same two without the file: the bytes of User.dat for UserList, and
    // UserList (and CurrentUser) from such bytes. The parse keeps no copy of a
    // damaged file; keptAs stays empty.
    static std::vector<uint8_t> UserListBytes();
    static TUserListLoadResult ParseUserList(const std::vector<uint8_t>& bytes);
};
using TUserOptionsRef = std::shared_ptr<TUserOptions>;

// The file names, relative to the working directory.
inline constexpr const char* kUserFile = "User.dat";

// Copies `bytes` aside as `<path>.bad` (or `<path>.bad.2`, ... when an older,
// different copy is already there). Returns the name written, "" on failure.
std::string KeepBadFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Fills the profile entries of GameHooks (stars, best score, current level,
// saving the list), so level play reaches CurrentUser.
void InstallProfileHooks();
