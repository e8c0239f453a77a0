// The free-play song list window, on the menu fixture.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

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
    const Step steps[] = {{-2, 6}, {0, 6}, {-10, 20 - TSongListMenu::kRows}, {1, 20 - TSongListMenu::kRows - 3}, {5, 0}};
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

// A five-lane folder in the library (the songs folder, by default) is found
// by the scan the window starts, and shown when it is done; typed words
// narrow the list to the songs that hold them, Backspace and Escape undo.
TEST_F(SongListTest, TheLibraryIsScannedAndTypingNarrowsTheList) {
    for (const char* name : {"Night Drive", "Ocean Road", "Day Drive"}) {
        const std::string d = std::string("songs/library/") + name;
        std::filesystem::create_directories(d);
        std::ofstream(d + "/notes.chart") << "[Song]\n{\n  Name = \"" << name
                                          << "\"\n  Resolution = 192\n}\n[ExpertSingle]\n{\n  768 = N 0 0\n}\n";
        std::ofstream(d + "/song.ogg") << "x";
    }
    TSongListMenuRef list = ShowSongList();
    ASSERT_TRUE(list);
    auto libraryShown = [&] {
        size_t n = 0;
        for (size_t i = 0; i < list->List.Size(); ++i) n += list->List.At(i).library;
        return n;
    };
    for (int i = 0; i < 500 && libraryShown() < 3; ++i) {
        Frame(5, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(libraryShown(), 3u);
    const size_t all = list->List.Size();  // with the story's songs
    for (char16_t c : std::u16string(u"drive")) plat::GetInput().FeedChar(c);
    Frame(5, 5);
    EXPECT_EQ(list->List.Size(), 2u);
    for (char16_t c : std::u16string(u" day")) plat::GetInput().FeedChar(c);
    Frame(5, 5);
    ASSERT_EQ(list->List.Size(), 1u);
    EXPECT_EQ(list->List.At(0).title, "Day Drive");
    input.KeyDown(plat::KEY_ESCAPE);
    Frame(5, 5);
    input.KeyUp(plat::KEY_ESCAPE);
    EXPECT_EQ(list->List.Size(), all);
    list->SetHided(1);
    std::filesystem::remove_all("songs/library");
    std::filesystem::remove("library.cache");
}

}  // namespace
}  // namespace menutest
