// The timing page ("window_timing", opened from the options): it plays a click
// track, counts four beats in and asks the player to click (or press Space) on
// the next twelve; the clicks are matched with the beats on the track's own
// position, so the offset measured is the delay between the music the game
// plays and the ear, plus the player's habit. OK keeps the offset (slider or
// measurement) in settings.ini; Cancel leaves it as it was.
#pragma once
#include <memory>
#include <vector>

#include "gui/controls.h"
#include "gui/dialog.h"
#include "platform/sound.h"

class TTimingWindow : public TDialog {
public:
    static constexpr int Button_START_ID = 1;
    static constexpr int Button_OK_ID = 2;
    static constexpr int Button_CANCEL_ID = 3;
    static constexpr int Scroll_OFFSET_ID = 4;
    // The click track's beats: the first at 600 ms, one every 600 ms (100 bpm),
    // four to count in and twelve to click along with.
    static constexpr double kFirstBeatMs = 600, kBeatMs = 600;
    static constexpr int kCountIn = 4, kBeats = 12;
    static constexpr double kLastBeatMs = kFirstBeatMs + kBeatMs * (kCountIn + kBeats - 1);

    enum class Phase { Idle, CountIn, Clicking, Done, Failed };

    TButtonWidgetRef BUTTON_START, BUTTON_OK, BUTTON_CANCEL;
    TScrollBarHRef Scroll_Offset;
    Phase State = Phase::Idle;
    float Offset = 0;            // what OK keeps, ms
    float SavedOffset = 0;       // AudioOffsetMs when the page opened
    double Measured = 0;         // the last measurement, ms
    std::vector<double> Clicks;  // track positions of the player's clicks, ms
    plat::ChannelRef Track;
    double TrackMs = 0;  // the track's position this frame

    TTimingWindow();
    int AddedToManager() override;
    int RemovedFromManager() override;
    int Draw() override;
    int Update(float f) override;
    int DePress(int id) override;
    int ScrollBarChanged(int id, float value) override;
    bool TakesTyping() const override { return true; }  // Space is a click along with the beat

    // Starts the click track and the count-in.
    void Start();
    // The beats the player is asked to click on, ms of the track.
    static std::vector<double> Beats();
    // The slider's value for an offset and back (-300..300 ms).
    static float SliderOf(float offsetMs);
    static float OffsetOf(float slider);

private:
    bool pausedMusic_ = false;
    void Finish();
    void StopTrack();
    int Close(bool keep);
};

std::shared_ptr<TTimingWindow> ShowTiming();
