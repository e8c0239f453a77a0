// The User.dat reader on arbitrary bytes: no profile ever holds a level
// outside its arrays, the current profile is one of the list, and whatever was
// read saves as a file that reads back clean with the same profiles.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "menus/profiles.h"

namespace {

struct Snapshot {
    std::vector<std::u16string> names;
    std::vector<TGameData> data;
    int current = -1;
    bool operator==(const Snapshot& o) const {
        if (names != o.names || current != o.current || data.size() != o.data.size()) return false;
        for (size_t i = 0; i < data.size(); ++i) {
            const TGameData &a = data[i], &b = o.data[i];
            if (a.CurrentLevel != b.CurrentLevel || a.Prizes != b.Prizes || a.Scores != b.Scores || a.Stars != b.Stars)
                return false;
        }
        return true;
    }
};

Snapshot Take() {
    Snapshot s;
    for (size_t i = 0; i < UserList.size(); ++i) {
        s.names.push_back(UserList[i]->name);
        s.data.push_back(*UserList[i]->GameData);
        if (UserList[i] == CurrentUser) s.current = int(i);
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TUserListLoadResult r = TUserOptions::ParseUserList(std::vector<uint8_t>(data, data + size));
    if (r.profilesRead != int(UserList.size())) std::abort();
    bool currentFound = CurrentUser == nullptr;
    for (const auto& u : UserList) {
        const TGameData& d = *u->GameData;
        if (d.CurrentLevel < 1 || d.CurrentLevel > TGameData::kSlots) std::abort();
        for (int id = -1; id <= TGameData::kSlots + 1; ++id) {
            // Any stored value is allowed (a file may hold huge scores): look, don't add.
            (void)d.GetHiScore(id);
            (void)d.GetLevelStars(id);
        }
        if (u == CurrentUser) currentFound = true;
    }
    if (!currentFound) std::abort();

    const Snapshot before = Take();
    const std::vector<uint8_t> saved = TUserOptions::UserListBytes();
    const TUserListLoadResult again = TUserOptions::ParseUserList(saved);
    if (again.damaged) std::abort();
    if (!(Take() == before)) std::abort();
    if (TUserOptions::UserListBytes() != saved) std::abort();
    return 0;
}
