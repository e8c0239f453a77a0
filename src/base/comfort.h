// The player's comfort and access settings, kept in settings.ini beside the
// audio offset and applied at once by the options window:
//   music_volume, guitar_volume, effects_volume  0..1 of the sound volume
//       (options.dat's): the backing track and the menu music, the guitar
//       track, and every other sound
//   note_speed        how long a note takes down the neck, 0.75..2 times the
//                     level's own (drawing only: catches are judged as ever)
//   visual_offset_ms  the neck is drawn this much later (-200..200), for
//                     displays that show late; judging is not moved
//   lefty             the neck mirrored: the first line on the right
//   colour_aid        every line's notes carry their own shape, in colours
//                     that stay apart for every kind of colour blindness
//   reduced_flashing  no full-screen flashes, fewer particles
//   stick_lines       a gamepad's stick picks the line it points at instead
//                     of stepping a line at a time
// and the bindings of the controls page (keymap.h).
#pragma once
#include <string>

namespace comfort {

inline constexpr float kMinNoteSpeed = 0.75f, kMaxNoteSpeed = 2.0f;
inline constexpr float kMinVisualOffsetMs = -200, kMaxVisualOffsetMs = 200;

// The five lines' colours while the colour aid is on: apart from each other
// and from the neck for normal sight and under protanopia, deuteranopia and
// tritanopia alike (an orange, a lavender, an aqua, a yellow and a teal).
inline constexpr int kAidColorsRGB[5][3] = {
    {198, 104, 0}, {182, 138, 255}, {74, 200, 168}, {255, 255, 0}, {30, 109, 120},
};

extern float MusicVolume, GuitarVolume, EffectsVolume;
extern float NoteSpeed;
extern float VisualOffsetMs;
extern bool Lefty, ColourAid, ReducedFlashing, StickLines;

// Back to what a new player has.
void ResetToDefaults();
// The lines' colours (LineColors) as the colour aid says: its palette, or the
// game's own colours.
void ApplyLineColours();

// The volume a sound of each group plays at: its own level times SoundVolume.
float MusicLevel();
float GuitarLevel();
float EffectsLevel();

// The screen line (0 left .. 4 right) a neck line is drawn on, and back.
inline int ScreenLine(int line) { return Lefty ? 4 - line : line; }

// settings.ini (called by settings::Load and Save): BeginReading starts from
// the defaults; ReadSetting takes a line that is one of these settings (true)
// and says on stderr when its value is out of range; Owns tells the writer
// which lines WriteSettings writes again.
void BeginReading();
bool ReadSetting(const std::string& key, const std::string& value, const std::string& file);
bool Owns(const std::string& key);
std::string WriteSettings();

}  // namespace comfort
