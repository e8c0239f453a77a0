// The fixed geometry of the playfield and the menus, in one place.
//
// The neck is a plane seen in perspective: an item at progress `time` on line
// `line` sits at world (LineX(line), -LineY(time), time + 17) and to2d projects
// that onto the 800 x 600 screen. The game draws its items, pick and lights
// with these functions, and the art generator (tools/artgen) draws the neck,
// its lines, the catch line and the lights with the very same ones, so the
// pictures and the play line up to the pixel. Keep this header free of
// anything but constexpr arithmetic and tables.
#pragma once

namespace geo {

struct Point {
    float x = 0;
    float y = 0;
};

// Perspective projection of a world point onto the screen.
constexpr Point to2d(float x, float y, float z) {
    return {401.0f - 120.0f * x / (z - 120.0f), 220.0f + 120.0f * y / (z - 120.0f)};
}

// Sideways world position of neck line 0..4 (0 is the left one).
constexpr float LineX(int line) {
    switch (line) {
        case 0: return -25.0f;
        case 1: return -12.0f;
        case 2: return 1.0f;
        case 3: return 14.0f;
        case 4: return 26.5f;
        default: return 0.0f;
    }
}

// Height of the neck surface at a progress value (it tilts towards the player).
constexpr float LineY(float progress) { return 15.0f + progress / 100.0f * 43.0f; }

// Progress at which the pick catches.
inline constexpr float CatchTime = 81.5f;
// Progress of a new item; items become visible past 15 and are faded in by 22.
inline constexpr float ItemVisibleTime = 15.0f;
// Travel time from progress 0 to the catch point at speed 1, ms.
inline constexpr int GryphTime = 2445;

// Screen point of world x at a progress value (the way items place themselves).
constexpr Point NeckPoint(float x, float progress) { return to2d(x, -LineY(progress), progress + 17.0f); }
constexpr Point ItemPos(int line, float progress) { return NeckPoint(LineX(line), progress); }
// Drawing scale of an item at a progress value: 0.2 x the screen width of one
// world unit there (24 / (103 - progress)).
constexpr float ItemScale(float progress) { return (NeckPoint(1.0f, progress).x - NeckPoint(0.0f, progress).x) * 0.2f; }
// Where the neck's perspective lines meet.
inline constexpr Point VanishingPoint{401.0f, 220.0f};

// The neck's lane boundaries in world x: the outer edges and the midpoints
// between neighbouring lines. The impulse guide lines run along them.
inline constexpr float LaneEdgeX[6] = {-31.5f, -18.5f, -5.5f, 7.5f, 20.25f, 33.0f};

// Guide lines of the impulse effects, bottom of the neck to its top:
// x0, y0, x1, y1 in screen units.
inline constexpr float ImpulseLineEnds[6][4] = {
    {221, 510, 367, 241}, {295, 500, 381, 241}, {371, 496, 392, 241},
    {442, 497, 409, 241}, {514, 501, 426, 241}, {588, 510, 442, 241},
};

// One colour per neck line, r g b.
inline constexpr int LineColorsRGB[5][3] = {
    {61, 245, 38}, {224, 30, 186}, {37, 101, 246}, {255, 196, 36}, {253, 75, 40},
};

// The pick: wanted x for the five keys (X C V N M), the bounds of the mouse
// range and the x limits between lines.
inline constexpr float PickKeyX[5] = {257.0f, 331.5f, 407.0f, 478.5f, 558.0f};
inline constexpr float PickMinX = 257.0f;
inline constexpr float PickMaxX = 558.0f;
inline constexpr float PickLineLimits[4] = {291.0f, 372.0f, 442.0f, 515.0f};

// Where each line light (normal and miss picture) is drawn.
inline constexpr Point LineLightPos[5] = {{178, 514}, {267, 514}, {363, 514}, {445, 514}, {522, 514}};

// Playfield pictures placed at fixed points.
inline constexpr Point GoldFlarePos{398, 224};
inline constexpr float GoldFlareScale = 2.4f;
inline constexpr Point LightSfxPos{183, 268};
inline constexpr float SkyScale = 2.0f;  // skies and the line-light overlay
inline constexpr float EyeFxScale = 1.7f;
// Screen positions of the on-screen messages 1 to 6.
inline constexpr Point MessagesPos[6] = {{224, 25}, {266, 124}, {358, 142}, {331, 124}, {305, 137}, {237, 80}};

// In-game displays: top-left and size.
inline constexpr int NoteLineRect[4] = {261, 178, 278, 45};
inline constexpr float NoteLineCircleStep = 41.0f;
inline constexpr int PointsWindowRect[4] = {600, 20, 200, 40};
inline constexpr int HintWindowRect[4] = {370, 71, 430, 42};

// Loading screen.
inline constexpr Point LoadingStonePos{360, 225};
inline constexpr int LoadingBarY = 480;

// Main menu: the sun, the three animals' heights, the frame's resting top.
inline constexpr Point MenuSunPos{400, 317};
inline constexpr float MenuSunScale = 2.5f;
inline constexpr float MenuAnimalY[3] = {370, 440, 410};
inline constexpr float MenuFrameY = 165;

// The two statues at the bottom corners (menu and map): where the eye picture
// is drawn and the rest positions of the two pupils.
struct StatueEyes {
    Point eyePos;
    Point pupil1;
    Point pupil2;
};
inline constexpr StatueEyes StatueLeft{{108, 385}, {139, 392}, {118, 392}};
inline constexpr StatueEyes StatueRight{{663, 383}, {674, 390}, {695, 390}};
// Pupils follow the mouse within this distance, by at most this many units.
inline constexpr float PupilTrackDistance = 150;
inline constexpr float PupilMaxShift = 3;

// Story map: top-left of the 28 level points (level 1 first), the water
// splash places and the totem positions.
inline constexpr Point StoryPoints[28] = {
    {274, 364}, {305, 353}, {345, 327}, {388, 282}, {400, 255}, {375, 238}, {340, 224},
    {301, 198}, {277, 185}, {251, 173}, {203, 165}, {156, 152}, {141, 130}, {156, 101},
    {170, 79},  {195, 67},  {231, 57},  {275, 50},  {323, 60},  {328, 89},  {340, 119},
    {378, 134}, {423, 135}, {453, 136}, {487, 137}, {500, 157}, {488, 186}, {469, 215},
};
inline constexpr Point WaterEffectCoords[9] = {{281, 374}, {366, 320}, {357, 211}, {222, 150}, {178, 86},
                                               {238, 80},  {347, 52},  {404, 121}, {531, 149}};
inline constexpr Point Totems[8] = {{240, 342}, {333, 267}, {325, 172}, {176, 115},
                                    {138, 48},  {230, 18},  {353, 82},  {502, 101}};
// Offsets of the three level stars from a point's centre.
inline constexpr Point LevelStarOffsets[3] = {{-12, -7}, {-2, -10}, {8, -7}};

// Results window (window coordinates): the best-score badge and the three stars.
inline constexpr Point ResultHiscorePos{343, 351};
inline constexpr Point ResultStarPos[3] = {{197, 408}, {240, 405}, {283, 410}};

// Help window: pages are drawn at this y.
inline constexpr int HelpPageY = 110;

}  // namespace geo
