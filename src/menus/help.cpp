/*
 * Shows a help window of seven picture pages. The previous and next buttons, or the left and right
 * navigation commands, change CurrentScreen, and Draw picks that page's image. The left button is
 * hidden on page 1 and the right one on the last page, so the page number stays within 1..kPages.
 */
#include "menus/help.h"

#include <algorithm>

#include "base/globals.h"
#include "fx/bindings.h"
#include "gui/layout.h"
#include "menus/menusound.h"

THelp::THelp() { id = "window_help"; }

int THelp::AddedToManager() {
    BuildStatics(this, "");
    BUTTON_OK = BuildButton(this, "ok", Button_OK_ID, 1);
    BUTTON_LEFT = BuildButton(this, "left", Button_LEFT_ID, 1);
    // Page 1 has nothing before it.
    if (BUTTON_LEFT) BUTTON_LEFT->SetHided(1);
    BUTTON_RIGHT = BuildButton(this, "right", Button_RIGHT_ID, 1);
    return TDialog::AddedToManager();
}

int THelp::DePress(int pressed) {
    switch (pressed) {
        case Button_OK_ID:
            // The window removes itself through a shared pointer to itself; if none can be had,
            // nothing is removed.
            if (auto self = weak_from_this().lock()) WidgetManager->RemoveWidget(self);
            break;
        case Button_LEFT_ID:
            // std::max keeps the page at 1 or above. Going from page 2 to page 1 hides the left
            // button, and the right button shows again because a later page now exists.
            CurrentScreen = std::max(1, CurrentScreen - 1);
            if (CurrentScreen < 2 && BUTTON_LEFT) BUTTON_LEFT->SetHided(1);
            if (BUTTON_RIGHT) BUTTON_RIGHT->SetHided(0);
            break;
        case Button_RIGHT_ID:
            // std::min stops at kPages. Reaching page 7 hides the right button, and the left
            // button shows because there is now an earlier page.
            CurrentScreen = std::min(kPages, CurrentScreen + 1);
            if (BUTTON_LEFT) BUTTON_LEFT->SetHided(0);
            if (CurrentScreen > kPages - 1 && BUTTON_RIGHT) BUTTON_RIGHT->SetHided(1);
            break;
        default: break;
    }
    return 0;
}

int THelp::NavCommand(int cmd) {
    switch (cmd) {
        case NAV_LEFT:
            // The guard skips DePress at the first page, but the command still counts as handled.
            if (CurrentScreen > 1) DePress(Button_LEFT_ID);
            return 1;
        case NAV_RIGHT:
            if (CurrentScreen < kPages) DePress(Button_RIGHT_ID);
            return 1;
        case NAV_BACK: DePress(Button_OK_ID); return 1;
        default: return 0;
    }
}

int THelp::OnShow() {
    PlayMenuSound(SOUND_MENU_DIALOGOPEN);
    return 0;
}

int THelp::Draw() {
    TDialog::Draw();
    const plat::ImageRef pages[kPages] = {IMAGE_HELP_01, IMAGE_HELP_02, IMAGE_HELP_03, IMAGE_HELP_04,
                                          IMAGE_HELP_05, IMAGE_HELP_06, IMAGE_HELP_07};
    // The clamp keeps the array index valid even if CurrentScreen strays: 0 shows page 1, and 9
    // shows page 7.
    const plat::ImageRef& page = pages[std::clamp(CurrentScreen, 1, kPages) - 1];
    if (!page) return 0;
    // Page 1 sets the column every page is centred in.
    const int w = IMAGE_HELP_01 ? IMAGE_HELP_01->Width() : page->Width();
    auto& g = plat::Gfx();
    TGraphicsStateGuard keep;
    g.SetBlend(plat::BLEND_ALPHA);
    g.SetColor(255, 255, 255);
    g.SetAlpha(1);
    g.DrawImage(page.get(), float((_width - w) / 2), 110);
    return 0;
}

std::shared_ptr<THelp> ShowHelp() {
    auto w = std::make_shared<THelp>();
    SetupWindow(w);
    return w;
}
