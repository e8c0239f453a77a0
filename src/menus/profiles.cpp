#include "menus/profiles.h"

#include <algorithm>
#include <cstdio>

#include "base/globals.h"
#include "platform/display.h"
#include "platform/text.h"

std::vector<TUserRef> UserList;
TUserRef CurrentUser;

namespace {

void Say(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int64_t Left(const plat::Stream& s) { return s.Size() - s.Pos(); }

// An int32 that must be fully present.
bool ReadInt(plat::Stream& s, int32_t& v) {
    if (Left(s) < 4) return false;
    v = s.ReadInt();
    return true;
}

bool ReadByte(plat::Stream& s, uint8_t& v) {
    if (Left(s) < 1) return false;
    v = s.ReadByte();
    return true;
}

bool InSlots(int id) { return id >= 1 && id <= TGameData::kSlots; }

}  // namespace

// ------------------------------------------------------------------ TStdIO

void TStdIO::WriteString(plat::Stream& stream, const std::u16string& s) {
    stream.WriteInt(int32_t(s.size()));
    for (char16_t c : s) stream.WriteInt(int32_t(uint16_t(c)));
}

std::u16string TStdIO::ReadString(plat::Stream& stream) {
    std::u16string out;
    const int32_t n = stream.ReadInt();
    for (int32_t i = 0; i < n && Left(stream) >= 4; ++i) out.push_back(char16_t(stream.ReadInt()));
    return out;
}

bool TStdIO::ReadStringChecked(plat::Stream& stream, std::u16string& out) {
    out.clear();
    int32_t n = 0;
    if (!ReadInt(stream, n)) return false;
    if (n < 0 || int64_t(n) * 4 > Left(stream)) return false;
    out.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const int32_t c = stream.ReadInt();
        if (c < 0 || c > 0xFFFF) return false;
        out.push_back(char16_t(c));
    }
    return true;
}

// ---------------------------------------------------------------- TGameData

int TGameData::GetLevelStars(int id) const {
    if (id > CurrentLevel || !InSlots(id)) return 0;
    return Stars[size_t(id - 1)];
}

int TGameData::SetLevelStars(int id, int stars) {
    if (!InSlots(id)) return 0;
    int& slot = Stars[size_t(id - 1)];
    if (slot > stars) return 0;
    slot = stars;
    return 1;
}

int TGameData::GetHiScore(int id) const {
    if (id > CurrentLevel || !InSlots(id)) return 0;
    return Scores[size_t(id - 1)];
}

int TGameData::SetHiScore(int id, int score) {
    if (!InSlots(id)) return 0;
    int& slot = Scores[size_t(id - 1)];
    if (slot > score) return 0;
    slot = score;
    return 1;
}

bool TGameData::HasPrize(const std::string& typeName) const {
    const std::u16string name = plat::Utf8To16(typeName);
    return std::find(Prizes.begin(), Prizes.end(), name) != Prizes.end();
}

void TGameData::AddPrize(const std::string& typeName) { Prizes.push_back(plat::Utf8To16(typeName)); }

void TGameData::Save(plat::Stream& stream) const {
    // Only levels 1..CurrentLevel are stored; a level held outside the arrays
    // (never produced by play) is written as the nearest one that fits.
    const int level = std::clamp(CurrentLevel, 1, kSlots);
    stream.WriteInt(level);
    stream.WriteInt(int32_t(Prizes.size()));
    for (const auto& p : Prizes) WriteString(stream, p);
    for (int i = 0; i < level; ++i) stream.WriteInt(Scores[size_t(i)]);
    for (int i = 0; i < level; ++i) stream.WriteInt(Stars[size_t(i)]);
}

bool TGameData::Load(plat::Stream& stream) {
    Prizes.clear();
    int32_t level = 0;
    if (!ReadInt(stream, level)) return false;
    // The game writes 1..29; anything beyond the arrays (or below 1) cannot be
    // trusted, and neither can the rest of the record after it.
    if (level < 1 || level > kSlots) return false;
    CurrentLevel = level;
    int32_t prizes = 0;
    if (!ReadInt(stream, prizes) || prizes < 0) return false;
    for (int32_t i = 0; i < prizes; ++i) {
        std::u16string p;
        if (!ReadStringChecked(stream, p)) return false;
        Prizes.push_back(std::move(p));
    }
    for (int i = 0; i < level; ++i) {
        int32_t v = 0;
        if (!ReadInt(stream, v)) return false;
        Scores[size_t(i)] = v;
    }
    for (int i = 0; i < level; ++i) {
        int32_t v = 0;
        if (!ReadInt(stream, v)) return false;
        Stars[size_t(i)] = v;
    }
    return true;
}

// -------------------------------------------------------------------- TUser

void TUser::Save(plat::Stream& stream) const {
    WriteString(stream, name);
    stream.WriteByte(CurrentUser.get() == this ? CURRENT_USER : 0);
    // Every profile has progress.
    stream.WriteByte(GAME_DATA_START);
    GameData->Save(stream);
}

bool TUser::Load(plat::Stream& stream, bool* nameRead) {
    if (nameRead) *nameRead = false;
    std::u16string n;
    if (!ReadStringChecked(stream, n)) return false;
    uint8_t current = 0, data = 0;
    if (!ReadByte(stream, current) || !ReadByte(stream, data)) return false;
    name = std::move(n);
    if (nameRead) *nameRead = true;
    if (current == CURRENT_USER)
        if (TUserRef self = weak_from_this().lock()) CurrentUser = self;
    bool ok = current == 0 || current == CURRENT_USER;
    if (data == GAME_DATA_START) {
        GameData = std::make_shared<TGameData>();
        if (!GameData->Load(stream)) return false;
    } else if (data != 0) {
        return false;
    }
    return ok;
}

// ------------------------------------------------------- the profile list

std::string KeepBadFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Never overwrite an earlier, different copy: it may hold the only trace of
    // a profile. Identical bytes are already kept.
    for (int n = 1; n <= 99; ++n) {
        std::string name = path + ".bad";
        if (n > 1) name += '.' + std::to_string(n);
        if (plat::FileExists(name)) {
            std::vector<uint8_t> old;
            if (plat::ReadFileBytes(name, old) && old == bytes) return name;
            continue;
        }
        return plat::WriteFileAtomic(name, bytes) ? name : std::string();
    }
    const std::string name = path + ".bad";
    return plat::WriteFileAtomic(name, bytes) ? name : std::string();
}

TUserRef TUserOptions::CreateUser(const std::u16string& name) {
    auto u = std::make_shared<TUser>();
    u->name = name;
    u->id = UserList.empty() ? 1 : UserList.back()->id + 1;
    UserList.push_back(u);
    return u;
}

std::vector<uint8_t> TUserOptions::UserListBytes() {
    plat::MemoryStream out;
    out.WriteInt(int32_t(UserList.size()));
    for (const auto& u : UserList) u->Save(out);
    return out.Data();
}

int TUserOptions::SaveUserList() {
    // A write still waiting in the background must not land over this one.
    plat::FlushBackgroundWrites();
    if (plat::WriteFileAtomic(kUserFile, UserListBytes())) return 1;

    // The old file is untouched; the player must know that progress is not kept.
    static bool told = false;
    const std::string text = std::string("The player profiles could not be saved to ") + kUserFile +
                             " in the game folder. Progress made now will be lost when the game ends.";
    Say(text);
    if (!told) {
        told = true;
        plat::ShowMessageBox("Riff Islands", text);
    }
    return 0;
}

void TUserOptions::SaveUserListSoon() { plat::WriteFileInBackground(kUserFile, UserListBytes()); }

bool TUserOptions::FinishSaves() {
    if (plat::FlushBackgroundWrites()) return true;
    // One failed: try again now, and tell the player if that fails too.
    return SaveUserList() == 1;
}

TUserListLoadResult TUserOptions::ParseUserList(const std::vector<uint8_t>& bytes) {
    TUserListLoadResult result;
    result.fileFound = true;
    UserList.clear();
    CurrentUser = nullptr;

    plat::MemoryStream in(bytes);
    int32_t count = 0;
    bool damaged = !ReadInt(in, count) || count < 0;
    for (int32_t i = 0; !damaged && i < count; ++i) {
        auto u = std::make_shared<TUser>();
        u->id = UserList.empty() ? 1 : UserList.back()->id + 1;
        bool nameRead = false;
        const bool ok = u->Load(in, &nameRead);
        // A profile whose name was read is kept with whatever progress could be read.
        if (nameRead) UserList.push_back(u);
        if (!ok) damaged = true;
    }
    if (!damaged && !in.Eof()) damaged = true;  // bytes nobody accounts for
    result.profilesRead = int(UserList.size());
    result.damaged = damaged;
    // The marked profile may be the one that was lost: play on the first one.
    if (damaged && !CurrentUser && !UserList.empty()) CurrentUser = UserList.front();
    return result;
}

TUserListLoadResult TUserOptions::LoadUserList() {
    std::vector<uint8_t> bytes;
    if (!plat::FileExists(kUserFile)) {
        UserList.clear();
        CurrentUser = nullptr;
        return TUserListLoadResult{};
    }
    if (!plat::ReadFileBytes(kUserFile, bytes)) {
        // There but unreadable: move it out of the way, or the first save would
        // replace it without anyone having seen what it held.
        UserList.clear();
        CurrentUser = nullptr;
        TUserListLoadResult result;
        result.fileFound = result.damaged = true;
        for (int n = 1; n <= 99 && result.keptAs.empty(); ++n) {
            std::string name = std::string(kUserFile) + ".bad";
            if (n > 1) name += '.' + std::to_string(n);
            if (!plat::FileExists(name) && std::rename(kUserFile, name.c_str()) == 0) result.keptAs = name;
        }
        Say(std::string(kUserFile) + " could not be read; " +
            (result.keptAs.empty() ? std::string("it could not be moved aside either.")
                                   : "it was moved aside as " + result.keptAs + "."));
        return result;
    }
    TUserListLoadResult result = ParseUserList(bytes);
    if (result.damaged) {
        // Copied aside before anything can overwrite User.dat.
        result.keptAs = KeepBadFile(kUserFile, bytes);
        Say(std::string(kUserFile) + " is damaged: " + std::to_string(result.profilesRead) +
            " profile(s) could be read; the file was kept as " +
            (result.keptAs.empty() ? std::string("(could not copy it)") : result.keptAs) + ".");
    }
    return result;
}
