// The free-play song list window, on the menu fixture.
#include <filesystem>
#include <fstream>

#include "menus/songlistmenu.h"
#include "menus_fixture.h"
#include "platform/input.h"

namespace menutest {
namespace {

class SongListTest : public MenuTest {};

// Twenty imported songs with nothing to play (no chart, no music): such a
// song, once selected, is chosen again every frame, as no preview plays.
// The wheel moves the view three rows a notch, never past either end, and
// the view stays where the wheel left it until the choice moves.
TEST_F(SongListTest, TheWheelScrollsTheSongListAndLeavesTheChoice) {
    for (int i = 0; i < 20; ++i) {
        const std::string d = "songs/s" + std::to_string(10 + i);
        std::filesystem::create_directories(d);
        std::ofstream(d + "/song.ini") << "[song]\nname = Song " << 10 + i << "\n";
    }
    TSongListMenuRef list = ShowSongList();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->List.Size(), 20u);
    Frame(5, 5);

    struct Step {
        int wheel;  // notches, up positive
        size_t first;
    };
    const Step steps[] = {{-2, 6}, {0, 6}, {-10, 20 - TSongListMenu::kRows}, {1, 5}, {5, 0}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.wheel);
        plat::GetInput().FeedWheel(s.wheel);
        Frame(5, 5);
        Frame(5, 5);
        EXPECT_EQ(list->First, s.first);
        EXPECT_EQ(list->Selected, 0u);
    }
    // Moving the choice brings it back into view.
    plat::GetInput().FeedWheel(-4);
    Frame(5, 5);
    input.KeyDown(plat::KEY_DOWN);
    Frame(5, 5);
    input.KeyUp(plat::KEY_DOWN);
    EXPECT_EQ(list->Selected, 1u);
    EXPECT_EQ(list->First, 1u);
    list->SetHided(1);
}

}  // namespace
}  // namespace menutest
