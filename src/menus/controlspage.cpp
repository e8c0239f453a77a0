/*
 * A dialog for rebinding the game's actions per input device, drawn as a grid of buttons with one
 * cell per action and device, each showing its current key from keymap. Pressing a cell starts
 * waiting; a later Update hands the next key press to Capture, which binds it through keymap::Bind
 * and reports the outcome in Status. AddedToManager keeps a copy of the table and of the stick
 * option so CANCEL can restore them. OK saves the settings instead, and both close the window.
 * Draw adds the column headings, row names, cell backgrounds, status line and the name of the
 * connected controller.
 */
#include "menus/controlspage.h"

#include <cstdio>

#include "base/comfort.h"
#include "base/settings.h"
#include "data/strings.h"
#include "fx/bindings.h"
#include "gui/layout.h"
#include "menus/menusound.h"
#include "platform/controller.h"
#include "platform/input.h"
#include "platform/text.h"

namespace {

// "%s" in a text replaced by `value`.
std::u16string Fill(int entry, const std::u16string& value) {
    // Only the first "%s" is replaced; Fill2 fills the next one with its second value.
    std::u16string t = GetString(entry);
    const size_t at = t.find(u"%s");
    if (at != std::u16string::npos) t.replace(at, 2, value);
    return t;
}

std::u16string Fill2(int entry, const std::u16string& a, const std::u16string& b) {
    std::u16string t = Fill(entry, a);
    const size_t at = t.find(u"%s");
    if (at != std::u16string::npos) t.replace(at, 2, b);
    return t;
}

// Key 0 means unbound and is shown as a dash.
std::u16string KeyCaption(int key) { return key ? plat::Utf8To16(keymap::KeyName(key)) : std::u16string(u"\u2014"); }

}  // namespace

TControlsWindow::TControlsWindow() { id = "window_controls"; }

std::u16string TControlsWindow::ActionName(int action) {
    // The five lanes are numbered from 1, so LINE3 fills string 874 with "3".
    if (action >= keymap::LINE1 && action <= keymap::LINE5)
        return Fill(874, plat::Utf8To16(std::to_string(action - keymap::LINE1 + 1)));
    switch (action) {
        case keymap::LINE_LEFT: return GetString(875);
        case keymap::LINE_RIGHT: return GetString(876);
        case keymap::CLICK: return GetString(877);
        case keymap::CLICK2: return GetString(878);
        case keymap::PAUSE: return GetString(879);
        default: return u"";
    }
}

int TControlsWindow::AddedToManager() {
    BuildStatics(this, "");
    BUTTON_OK = BuildButton(this, "ok", Button_OK_ID, 1);
    BUTTON_CANCEL = BuildButton(this, "cancel", Button_CANCEL_ID, 1);
    BuildButton(this, "defaults", Button_DEFAULTS_ID, 1);
    CB_Stick = BuildCheckbox(this, "stick_lines", CB_STICK_ID, comfort::StickLines ? 1 : 0, 1);
    if (CB_Stick) CB_Stick->_width = 400;
    // These copies are what CANCEL puts back.
    SavedTable = keymap::Current();
    SavedStick = comfort::StickLines;
    // One cell a binding, row by row: keyboard, gamepad, guitar.
    for (int a = 0; a < keymap::ACTION_COUNT; ++a)
        for (int d = 0; d < keymap::DEVICE_COUNT; ++d) {
            // A cell's id is kCellIdBase + a·DEVICE_COUNT + d, so its index in Cells is id −
            // kCellIdBase. With three devices, action 2 on device 1 is kCellIdBase + 7.
            const int id = kCellIdBase + a * keymap::DEVICE_COUNT + d;
            auto b = CreateButton(0, 0, nullptr, u"", id, this, 0, 0);
            b->x = kFirstColumn + d * kColumnStep;
            b->y = kTableTop + a * kRowHeight;
            b->Resize(b->x, b->y, kCellWidth, kCellHeight);
            b->Font = FONT_MAIN;
            AddChild(b);
            WidgetManager->AddWidget(b);
            Cells.push_back({keymap::Action(a), keymap::Device(d), b});
        }
    RefreshCells();
    Status = GetString(883);
    TDialog::AddedToManager();
    // Flushing keeps the key press that opened the dialog from being read as input.
    plat::GetInput().FlushKeys();
    return 0;
}

int TControlsWindow::OnShow() {
    PlayMenuSound(SOUND_MENU_DIALOGOPEN);
    return 0;
}

void TControlsWindow::RefreshCells() {
    const keymap::Table& t = keymap::Current();
    for (size_t i = 0; i < Cells.size(); ++i) {
        TCell& c = Cells[i];
        // The cell that is waiting shows "..." in place of its key.
        c.button->Label = int(i) == Waiting ? std::u16string(u"...") : KeyCaption(t[c.action][c.device]);
    }
}

void TControlsWindow::StartWaiting(int cell) {
    if (cell < 0 || cell >= int(Cells.size())) return;
    Waiting = cell;
    // One frame is skipped so the press that activated the cell is not captured as its new key.
    WaitDelay = 1;
    Status = Fill(880, ActionName(Cells[size_t(cell)].action));
    RefreshCells();
}

void TControlsWindow::Capture(int key) {
    if (Waiting < 0) return;
    // The cell is copied before Waiting is cleared, since RefreshCells then redraws it with its
    // real key.
    const TCell c = Cells[size_t(Waiting)];
    Waiting = -1;
    if (key == plat::KEY_ESCAPE) {
        Status = GetString(883);
    } else if (keymap::DeviceOf(key) != c.device) {
        Status = GetString(882);
    } else {
        int conflict = -1;
        // When the key already belongs to another action, Bind fails and gives that action's
        // index, which the status then names.
        if (keymap::Bind(c.action, c.device, key, conflict))
            Status = GetString(883);
        else if (conflict >= 0)
            Status = Fill2(881, KeyCaption(key), ActionName(conflict));
        else
            Status = GetString(882);
    }
    RefreshCells();
}

int TControlsWindow::Update(float f) {
    auto& in = plat::GetInput();
    if (Waiting >= 0) {
        if (WaitDelay > 0) {
            --WaitDelay;
        } else {
            // Only the first key press of the frame is taken; any later ones are dropped by the
            // flush below.
            for (const plat::InputEvent& e : in.Events())
                if (e.kind == plat::InputEvent::Key && e.down) {
                    Capture(e.code);
                    break;
                }
        }
        // What was pressed while waiting is not pressed again anywhere.
        if (Waiting < 0) in.FlushKeys();
    }
    return TDialog::Update(f);
}

int TControlsWindow::Draw() {
    TDialog::Draw();
    auto& g = plat::Gfx();
    TGraphicsStateGuard keep;
    g.SetBlend(plat::BLEND_ALPHA);
    g.SetOrigin(0, 0);  // screen coordinates, as the cells have them
    const float X = _x, Y = _y;
    if (FONT_MAIN) g.SetImageFont(FONT_MAIN);
    // Column heads.
    g.SetColor(255, 255, 255);
    const int heads[keymap::DEVICE_COUNT] = {871, 872, 873};
    for (int d = 0; d < keymap::DEVICE_COUNT; ++d) {
        const std::u16string h = GetString(heads[d]);
        const float cx = X + float(kFirstColumn + d * kColumnStep + kCellWidth / 2);
        // Each heading is centred over its column of cells.
        g.DrawText(h, cx - g.TextWidth(h) / 2, Y + float(kTableTop - 26));
    }
    // Row names and the cells under the captions the buttons draw.
    for (int a = 0; a < keymap::ACTION_COUNT; ++a) {
        const float ry = Y + float(kTableTop + a * kRowHeight);
        g.SetColor(250, 232, 190);
        g.SetAlpha(1);
        g.DrawText(ActionName(a), X + 40, ry + 5);
    }
    for (size_t i = 0; i < Cells.size(); ++i) {
        const TButtonWidget& b = *Cells[i].button;
        // A cell is lit when hovered, focused or waiting for a key.
        const bool lit = b.IsOver || b.HasFocus || int(i) == Waiting;
        g.SetColor(lit ? 120 : 40, lit ? 80 : 26, lit ? 40 : 20);
        g.SetAlpha(0.85f);
        g.DrawRect(b._x, b._y, float(b._width), float(b._height));
    }
    g.SetAlpha(1);
    // What to do, or what went wrong; and the controller plugged in.
    if (FONT_HELP) g.SetImageFont(FONT_HELP);
    g.SetColor(250, 232, 190);
    // The status text sits just below the last row of the table.
    const float sy = Y + float(kTableTop + keymap::ACTION_COUNT * kRowHeight + 4);
    g.DrawText(Status, X + float(_width / 2) - g.TextWidth(Status) / 2, sy);
    const std::string pad = plat::ControllerName();
    const std::u16string who = pad.empty() ? GetString(887) : Fill(886, plat::Utf8To16(pad));
    g.SetColor(200, 190, 160);
    g.DrawText(who, X + float(_width / 2) - g.TextWidth(who) / 2, sy + 20);
    return 0;
}

int TControlsWindow::DePress(int pressed) {
    if (pressed == Button_OK_ID) return OK();
    if (pressed == Button_CANCEL_ID) return CANCEL();
    if (pressed == Button_DEFAULTS_ID) {
        // Resetting also cancels any wait, so the new defaults show in every cell.
        keymap::ResetToDefaults();
        Waiting = -1;
        Status = GetString(883);
        RefreshCells();
        return 0;
    }
    if (pressed >= kCellIdBase && pressed < kCellIdBase + int(Cells.size())) StartWaiting(pressed - kCellIdBase);
    return 0;
}

int TControlsWindow::CheckBoxChecked(int cb, int state) {
    if (cb == CB_STICK_ID) comfort::StickLines = state != 0;
    return 0;
}

int TControlsWindow::NavCommand(int cmd) {
    if (cmd != NAV_BACK) return 0;
    // Back acts like Cancel, and returning 1 marks the command as handled.
    CANCEL();
    return 1;
}

int TControlsWindow::OK() {
    // A failed save is only printed; the window closes anyway and the new bindings stay in use.
    if (!settings::Save()) {
        std::printf("The controls could not be saved to %s.\n", settings::kFile);
        std::fflush(stdout);
    }
    if (auto self = shared_from_this()) WidgetManager->RemoveWidget(self);
    return 0;
}

int TControlsWindow::CANCEL() {
    // Restoring the copies undoes every binding and the stick option changed since the dialog
    // opened, defaults included.
    keymap::Current() = SavedTable;
    comfort::StickLines = SavedStick;
    if (auto self = shared_from_this()) WidgetManager->RemoveWidget(self);
    return 0;
}

TControlsWindowRef ShowControls() {
    auto w = std::make_shared<TControlsWindow>();
    SetupWindow(w);
    return w;
}
