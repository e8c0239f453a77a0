// The story map: 28 level points on the islands, totems that appear as the
// player gets further, water splashes, two statues, "play" and "back"; and the
// level list of media/levels.xml, through which level play finds a level's
// song, skin, complexity and speed by its id.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/values.h"
#include "game/level.h"
#include "gui/controls.h"
#include "gui/dialog.h"

class sdXMLnode;
class TEmitter;
class TStoryMenu;

// One level point of the map; registered on its own (not a child of the map),
// which hides and shows the points itself.
class TPoint : public TWidget {
public:
    TVector pos;              // top-left as created
    int num = 0;              // level id
    int Star = 0;             // the current level's marker
    int OverEmitterFlag = 0;  // the hover burst of this hover exists
    std::shared_ptr<TEmitter> Emitter;
    int locked = 0;
    int Stars = 0;  // stars earned on this level, 0..3

    // num = points so far + 1; sized like IMAGE_STORY_POINT; registered.
    static std::shared_ptr<TPoint> Create(int x, int y);
    int Draw() override;
    int MouseUp(int button) override;
    // Open levels take the focus; Return plays them.
    bool Focusable() const override { return !locked; }
    int Activate() override;
};
using TPointRef = std::shared_ptr<TPoint>;

// What the map tells of a level point under the pointer.
struct TPointTipText {
    int level = 0;
    bool locked = false;
    std::u16string head;    // "Level 7"
    std::u16string title;   // "Breakwater Surf" (open levels)
    std::u16string detail;  // "Surf, Easy", or "Locked"
    std::u16string best;    // "Best: 12345" (open levels)
    std::u16string practice;  // how to practise its song (open levels)
    int stars = 0;          // 0..3 (open levels)
};

// The note pinned beside the level point under the pointer, over the map and
// its points: the level's number, its song's title and style, its difficulty
// and the player's best score and stars; a locked level only its number.
// Registered after the points; follows the map when it hides and shows.
class TPointTip : public TWidget {
public:
    TPointTip();
    int Draw() override;
    // The texts for a level, for the current profile. A song without a
    // song.ini is named after its folder; an unknown style is left out.
    static TPointTipText TextFor(int level, bool locked);
    // Where a song's song.ini is looked for: <SongsFolder>/<song>/song.ini.
    static inline std::string SongsFolder = "media/songs";
};

class TStoryMenu : public TDialog {
public:
    static constexpr int Button_PLAY_ID = 1;
    static constexpr int Button_BACK_ID = 2;
    static constexpr int kPoints = 28;

    std::vector<TVector> Totems;
    std::array<plat::ImageRef, 10> TotemsImages{};  // 1..9 used
    TButtonWidgetRef BUTTON_PLAY, BUTTON_BACK;
    std::shared_ptr<TPointTip> Tip;
    // Where "back" leads (the main menu sets it when it registers the map).
    // Unset, "back" only hides the map.
    std::function<void()> OnBack;
    std::vector<TVector> WaterEffectCoords;
    int NextWaterEffectTime = 0;  // GameTime of the next splash
    std::vector<std::shared_ptr<TEmitter>> WaterEmitters;
    // The sea, the islands and the totems as one picture; the splashes are
    // drawn each frame in the rectangles they reach, layered as before.
    plat::LayerCache StillLayers;

    // The level list, in file order, and the points, in level order.
    static inline std::vector<TLevelInfoRef> LevelList;
    static inline std::vector<TPointRef> Points;
    // The map the points report to (the last one made).
    static inline TStoryMenu* Instance = nullptr;

    // Reads media/levels.xml into the level list.
    TStoryMenu();
    ~TStoryMenu() override;

    // Replaces the level list with the "level" children of the file's top
    // element. A missing or unreadable file gives an empty list. Returns the
    // number of levels read.
    static int LoadLevelList(const std::string& path = "media/levels.xml");
    static int LoadLevelListXml(const sdXMLnode* root);
    // The first level of that id, or null.
    static TLevelInfoRef GetLevelById(int id);

    // Hands a level to level play. A level missing from the list is not
    // started (the player is told) and the map stays; so it does when level
    // play cannot start the level. True when the level runs.
    bool StartLevel(int id);

    int AddedToManager() override;
    int RemovedFromManager() override;
    int Update(float f) override;
    int Draw() override;
    int SetHided(int flag) override;
    int DePress(int id) override;
    // The arrows walk the open levels (left and up to the one before, right
    // and down to the next); Esc goes back. The focus starts on the level
    // the player is at.
    int NavCommand(int cmd) override;
    TWidget* DefaultFocus() override;

private:
    void DrawMap(bool water);
    void DrawSplashes(const plat::DrawState& base);
    uint64_t StillKey() const;
    uint64_t lastStillKey_ = 0;
};
using TStoryMenuRef = std::shared_ptr<TStoryMenu>;

extern TStoryMenuRef StoryMenu;

// A style's name in the player's language: the story's styles are
// translated, others shown as written with a capital first letter.
std::u16string StyleName(const std::string& style);

// The profile's highest playable level (1 without a profile).
int StoryCurrentLevel();
// How many totems the map shows for that CurrentLevel (1..9; 8 places exist).
int StoryTotemCount(int currentLevel);
