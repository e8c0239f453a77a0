// The controls page ("window_controls", from the options): a row for each
// action of a level (the five lines, one line left and right, the click, a
// second click, the pause) and a column for each device (keyboard, gamepad,
// guitar). Clicking a cell (or Return on it) waits for the key or button to
// bind there; Esc stops waiting. A key another action of the same device has
// is refused, and the line under the table says which action has it. OK keeps
// the bindings in settings.ini, cancel puts back what there was.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "base/keymap.h"
#include "gui/controls.h"
#include "gui/dialog.h"

class TControlsWindow : public TDialog {
public:
    static constexpr int Button_OK_ID = 1;
    static constexpr int Button_CANCEL_ID = 2;
    static constexpr int Button_DEFAULTS_ID = 3;
    static constexpr int CB_STICK_ID = 4;
    static constexpr int kCellIdBase = 100;  // + action * DEVICE_COUNT + device
    // Where the table is drawn (window coordinates).
    static constexpr int kTableTop = 92, kRowHeight = 32, kCellWidth = 150, kCellHeight = 26;
    static constexpr int kFirstColumn = 250, kColumnStep = 168;

    struct TCell {
        keymap::Action action;
        keymap::Device device;
        TButtonWidgetRef button;
    };
    std::vector<TCell> Cells;
    TButtonWidgetRef BUTTON_OK, BUTTON_CANCEL;
    TCheckboxRef CB_Stick;
    keymap::Table SavedTable{};
    bool SavedStick = false;
    // The cell waiting for a key (-1: none), and frames before it listens
    // (the key that opened it is not the one to bind).
    int Waiting = -1;
    int WaitDelay = 0;
    std::u16string Status;

    TControlsWindow();
    int AddedToManager() override;
    int OnShow() override;
    int Update(float f) override;
    int Draw() override;
    int DePress(int id) override;
    int CheckBoxChecked(int id, int state) override;
    int NavCommand(int cmd) override;
    bool TakesAllKeys() const override { return Waiting >= 0; }

    // Binds `key` to the waiting cell (or says why not); ends the wait.
    void Capture(int key);
    void StartWaiting(int cell);
    // The cells' captions from the bindings in force.
    void RefreshCells();
    int OK();
    int CANCEL();
    // An action's name as the page shows it.
    static std::u16string ActionName(int action);
};
using TControlsWindowRef = std::shared_ptr<TControlsWindow>;

// Opens the controls page.
TControlsWindowRef ShowControls();
