/*
 * Runs the timing page's measurement. Start pauses any playing menu music and starts the click
 * track. Update reads the track's position each frame, which moves the page from count-in to
 * clicking, and it stamps each press on that clock. Finish passes the beats and the clicks to
 * settings::MeasureOffsetMs. Offset holds the slid or measured value until Close, and Close(true)
 * saves it only when it differs from SavedOffset. StopTrack runs on every exit, so the track stops
 * and paused music resumes however the page ends.
 */
#include "menus/timing.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/globals.h"
#include "base/settings.h"
#include "data/strings.h"
#include "fx/bindings.h"
#include "game/hooks.h"
#include "gui/layout.h"
#include "menus/menusound.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/input.h"

namespace {

// The digits are ASCII, so widening each char to char16_t is enough for FillCounter.
std::u16string Fill(int text, int value) {
    const std::string v = std::to_string(value);
    return FillCounter(GetString(text), std::u16string(v.begin(), v.end()));
}

// A null font leaves the current font in place, and the text is centred on cx using its width in
// that font.
void DrawCentred(const plat::ImageFontRef& font, const std::u16string& text, float cx, float y) {
    auto& g = plat::Gfx();
    if (font) g.SetImageFont(font);
    g.DrawText(text, cx - g.TextWidth(text) / 2, y);
}

}  // namespace

TTimingWindow::TTimingWindow() { id = "window_timing"; }

std::vector<double> TTimingWindow::Beats() {
    std::vector<double> b;
    // k runs from 4 to 15, so the count-in beats are skipped: the list goes 3000, 3600, … up to
    // 9600 ms, which equals kLastBeatMs.
    for (int k = kCountIn; k < kCountIn + kBeats; ++k) b.push_back(kFirstBeatMs + kBeatMs * k);
    return b;
}

float TTimingWindow::SliderOf(float ms) {
    // The offset range maps linearly onto 0..1 and is clamped: with -300..300 ms, 0 ms gives 0.5
    // and 150 ms gives 0.75.
    return std::clamp((ms - settings::kMinOffsetMs) / (settings::kMaxOffsetMs - settings::kMinOffsetMs), 0.0f, 1.0f);
}

float TTimingWindow::OffsetOf(float v) {
    // Whole milliseconds: the slider moves about two a pixel.
    return std::round(settings::kMinOffsetMs +
                      std::clamp(v, 0.0f, 1.0f) * (settings::kMaxOffsetMs - settings::kMinOffsetMs));
}

int TTimingWindow::AddedToManager() {
    BuildStatics(this, "");
    BUTTON_START = BuildButton(this, "start", Button_START_ID, 1);
    BUTTON_OK = BuildButton(this, "ok", Button_OK_ID, 1);
    BUTTON_CANCEL = BuildButton(this, "cancel", Button_CANCEL_ID, 1);
    Scroll_Offset = BuildScrollBar(this, "offset", Scroll_OFFSET_ID, 1);
    // Both start from the stored setting, so Close(true) can tell whether anything changed.
    SavedOffset = Offset = AudioOffsetMs;
    if (Scroll_Offset) Scroll_Offset->Value = SliderOf(Offset);
    TDialog::AddedToManager();
    plat::GetInput().FlushKeys();
    return 0;
}

int TTimingWindow::RemovedFromManager() {
    StopTrack();
    TDialog::RemovedFromManager();
    plat::GetInput().FlushKeys();
    return 0;
}

void TTimingWindow::StopTrack() {
    if (Track) Track->Stop();
    Track.reset();
    // The menu music comes back when the clicks are over (if it was playing).
    if (pausedMusic_)
        if (plat::ChannelRef music = hooks::MenuMusic()) music->Resume();
    pausedMusic_ = false;
}

void TTimingWindow::Start() {
    StopTrack();
    Clicks.clear();
    TrackMs = 0;
    // Only music that is playing and not paused gets paused and flagged, so StopTrack never
    // resumes music the player had stopped.
    if (plat::ChannelRef music = hooks::MenuMusic(); music && music->Playing() && !music->Paused()) {
        music->Pause();
        pausedMusic_ = true;
    }
    Track = PlayMenuSound(SOUND_MENU_TIMING_CLICKS);
    // A track that cannot start goes straight to Failed, and Update then waits for keys.
    State = Track ? Phase::CountIn : Phase::Failed;
}

void TTimingWindow::Finish() {
    StopTrack();
    double offset = 0;
    if (settings::MeasureOffsetMs(Beats(), Clicks, offset)) {
        Measured = std::clamp(offset, double(settings::kMinOffsetMs), double(settings::kMaxOffsetMs));
        // The round trip through the slider gives whole milliseconds the slider can show, while
        // Measured keeps the unrounded value for the message.
        Offset = OffsetOf(SliderOf(float(Measured)));
        if (Scroll_Offset) Scroll_Offset->Value = SliderOf(Offset);
        State = Phase::Done;
    } else {
        State = Phase::Failed;
    }
}

int TTimingWindow::Update(float f) {
    auto& in = plat::GetInput();
    if (State == Phase::CountIn || State == Phase::Clicking) {
        if (!Track || !Track->Playing()) {
            Finish();
            return 0;
        }
        // readAt is read before the position so each event's age can be subtracted from the track
        // time.
        const double readAt = plat::PreciseMs();
        const double now = TrackMs = Track->PlayPositionMs();
        // The count-in ends half a beat before the first clicked beat: 600 + 600 * 3.5 = 2700 ms.
        State = now < kFirstBeatMs + kBeatMs * (kCountIn - 0.5) ? Phase::CountIn : Phase::Clicking;
        // Each press at the instant it happened (the middle of its
        // millisecond), on the track's heard clock read just now.
        for (const plat::InputEvent& e : in.Events()) {
            const bool press = e.down && ((e.kind == plat::InputEvent::Button && e.code == 1) ||
                                          (e.kind == plat::InputEvent::Key && e.code == plat::KEY_SPACE));
            // With readAt 5000 and e.ms 4990, the age is 5000 - 4990.5 = 9.5 ms, so the click
            // lands at now - 9.5; events stamped after readAt count as age 0.
            if (press) Clicks.push_back(now - std::max(0.0, readAt - (double(e.ms) + 0.5)));
        }
        // Finishing 0.6 beat after the last beat (at 9960 ms) leaves room for late clicks on it.
        if (now > kLastBeatMs + kBeatMs * 0.6) Finish();
        if (in.KeyHit(plat::KEY_ESCAPE)) Close(false);
        return 0;
    }
    // These keys act only outside the track phases, where Space restarts; during the track Space
    // is a click.
    if (in.EnterHit())
        Close(true);
    else if (in.KeyHit(plat::KEY_ESCAPE))
        Close(false);
    else if (in.KeyHit(plat::KEY_SPACE))
        Start();
    return 0;
}

int TTimingWindow::Draw() {
    TDialog::Draw();
    auto& g = plat::Gfx();
    TGraphicsStateGuard keep;
    g.SetBlend(plat::BLEND_ALPHA);
    const float cx = float(_width) / 2;
    // The beat: the pick swells on every tick of the track.
    float pulse = 0;
    // Before the first beat the fmod would be negative, so there is no pulse then.
    if (Track && (State == Phase::CountIn || State == Phase::Clicking) && TrackMs >= kFirstBeatMs - 1) {
        const double since = std::fmod(TrackMs - kFirstBeatMs, kBeatMs);
        // The swell decays with a 90 ms constant: 1 on the tick, about 0.51 after 60 ms.
        pulse = float(std::exp(-since / 90.0));
    }
    if (IMAGE_GRYPH_BAT_MAIN) {
        const float s = 1.0f + 0.45f * pulse;
        g.SetScale(s, s);
        g.DrawImage(IMAGE_GRYPH_BAT_MAIN.get(), cx, 150);
        g.SetScale(1, 1);
    }
    g.SetColor(250, 232, 190);
    std::u16string line;
    switch (State) {
        case Phase::Idle: line = GetString(178); break;
        case Phase::CountIn: line = GetString(174); break;
        case Phase::Clicking: {
            // Beats to click on that are not yet half a beat past.
            const int past = int(std::floor((TrackMs - kBeatMs / 2 - kFirstBeatMs) / kBeatMs)) + 1 - kCountIn;
            line = Fill(175, std::clamp(kBeats - std::max(past, 0), 0, kBeats));
            break;
        }
        case Phase::Done: line = Fill(176, int(std::lround(Measured))); break;
        case Phase::Failed: line = GetString(177); break;
    }
    DrawCentred(FONT_HELP, line, cx, 204);
    g.SetColor(255, 255, 255);
    DrawCentred(FONT_MAIN, Fill(173, int(std::lround(Offset))), cx, 240);
    return 0;
}

int TTimingWindow::DePress(int pressed) {
    // While the track plays, a click anywhere is a beat, not a button.
    if (State == Phase::CountIn || State == Phase::Clicking) return 0;
    if (pressed == Button_START_ID) Start();
    if (pressed == Button_OK_ID) return Close(true);
    if (pressed == Button_CANCEL_ID) return Close(false);
    return 0;
}

int TTimingWindow::ScrollBarChanged(int sb, float value) {
    if (sb == Scroll_OFFSET_ID) Offset = OffsetOf(value);
    return 0;
}

int TTimingWindow::Close(bool keep) {
    StopTrack();
    // A failed save is only reported; AudioOffsetMs already holds the new offset for this session.
    if (keep && Offset != SavedOffset) {
        AudioOffsetMs = Offset;
        if (!settings::Save())
            plat::ShowMessageBox("Riff Islands",
                                 std::string("The timing could not be saved to ") + settings::kFile + ".");
    }
    if (auto self = shared_from_this()) WidgetManager->RemoveWidget(self);
    return 0;
}

std::shared_ptr<TTimingWindow> ShowTiming() {
    auto w = std::make_shared<TTimingWindow>();
    SetupWindow(w);
    return w;
}
