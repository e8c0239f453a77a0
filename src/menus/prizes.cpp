/*
 * Turns the event words of play into prizes, pop-up icons and the prizes window. CreatePrizes
 * gives each level fresh instances of every kind in PendingPrizes. SendEvent lowercases each word
 * and offers it to the pending prizes in order. One that answers 1 is stored in the profile if the
 * profile lacks it, shown as a pop-up in the first free row, and dropped from PendingPrizes. Every
 * icon made by TPrizeWidget::Create joins the shared PrizeWidgets list, which
 * GetActivePrizesHeight scans for free rows and which remove, RemoveAll and the prizes window's
 * RemovedFromManager empty again.
 */
#include "menus/prizes.h"

#include <algorithm>

#include "base/globals.h"
#include "data/strings.h"
#include "fx/bindings.h"
#include "gui/layout.h"
#include "menus/menusound.h"
#include "menus/profiles.h"
#include "platform/text.h"

// ---------------------------------------------------------------- prize kinds

int TPrize::Event(const std::string&) { return 0; }

TCountedPrize::TCountedPrize(int label, const plat::ImageRef& image, const char* up, const char* reset, int target)
    : Value(target), Up(up), Reset(reset) {
    Label = label;
    Image = image;
}

// One word can feed several prizes: each "starclick" raises both star counters, so the tenth one
// in a row fires TPRIZE_10STARS (Count 10 == Value 10), the eleventh returns 0, and a
// "starclickfailed" sends both back to zero.
int TCountedPrize::Event(const std::string& event) {
    if (event == Up)
        ++Count;
    else if (event == Reset)
        Count = 0;
    else
        return 0;
    // Equality: the prize fires once, at the moment the count gets there.
    return Count == Value ? 1 : 0;
}

TSingleEventPrize::TSingleEventPrize(int label, const plat::ImageRef& image, const char* word) : Word(word) {
    Label = label;
    Image = image;
}

int TSingleEventPrize::Event(const std::string& event) { return event == Word ? 1 : 0; }

// The picture ids do not follow the numbers in the class names: the names are
// what profiles store, the pictures were drawn for other targets.
TPRIZE_10STARS::TPRIZE_10STARS() : TCountedPrize(200, IMAGE_PRIZES_5STARS, "starclick", "starclickfailed", 10) {}
TPRIZE_20STARS::TPRIZE_20STARS() : TCountedPrize(201, IMAGE_PRIZES_10STARS, "starclick", "starclickfailed", 20) {}
TPRIZE_10LINES::TPRIZE_10LINES() : TCountedPrize(202, IMAGE_PRIZES_5LINES, "fretclick", "fretfail", 10) {}
TPRIZE_20LINES::TPRIZE_20LINES() : TCountedPrize(203, IMAGE_PRIZES_10LINES, "fretclick", "fretfail", 20) {}
TPRIZE_10MELODY::TPRIZE_10MELODY() : TCountedPrize(204, IMAGE_PRIZES_5MELODY, "melodycomplete", "melodyfail", 10) {}
TPRIZE_20MELODY::TPRIZE_20MELODY() : TCountedPrize(205, IMAGE_PRIZES_10MELODY, "melodycomplete", "melodyfail", 20) {}
TPRIZE_30MELODY::TPRIZE_30MELODY() : TCountedPrize(206, IMAGE_PRIZES_15MELODY, "melodycomplete", "melodyfail", 30) {}
TPRIZE_25SERIES::TPRIZE_25SERIES() : TCountedPrize(207, IMAGE_PRIZES_10SERIES, "notepick", "notefail", 25) {}
TPRIZE_50SERIES::TPRIZE_50SERIES() : TCountedPrize(208, IMAGE_PRIZES_20SERIES, "notepick", "notefail", 50) {}
TPRIZE_75SERIES::TPRIZE_75SERIES() : TCountedPrize(209, IMAGE_PRIZES_40SERIES, "notepick", "notefail", 75) {}
TPRIZE_100SERIES::TPRIZE_100SERIES() : TCountedPrize(210, IMAGE_PRIZES_100SERIES, "notepick", "notefail", 100) {}
TPRIZE_X2::TPRIZE_X2() : TSingleEventPrize(211, IMAGE_PRIZES_x2, "x2") {}
TPRIZE_X4::TPRIZE_X4() : TSingleEventPrize(212, IMAGE_PRIZES_x4, "x4") {}
TPRIZE_NOTES::TPRIZE_NOTES() : TSingleEventPrize(214, IMAGE_PRIZES_NOTES, "starclick") {}
TPRIZE_LINES::TPRIZE_LINES() : TSingleEventPrize(215, IMAGE_PRIZES_LINES, "fretclick") {}
TPRIZE_MELODY::TPRIZE_MELODY() : TSingleEventPrize(216, IMAGE_PRIZES_MELODY, "melodycomplete") {}
TPRIZE_LONG::TPRIZE_LONG() : TSingleEventPrize(217, IMAGE_PRIZES_LONG, "longpick") {}

TPRIZE_ALLNOTES::TPRIZE_ALLNOTES() {
    Label = 213;
    Image = IMAGE_PRIZES_ALLNOTES;
}

// CountFails is never reset here; a fresh instance per level comes from CreatePrizes, so one
// "notefail" anywhere in the level makes "notesended" answer 0.
int TPRIZE_ALLNOTES::Event(const std::string& event) {
    if (event == "notefail") {
        ++CountFails;
        return 0;
    }
    if (event == "notesended") return CountFails == 0 ? 1 : 0;
    return 0;
}

std::vector<TPrizeRef> MakeAllPrizes() {
    return {
        std::make_shared<TPRIZE_10STARS>(),  std::make_shared<TPRIZE_20STARS>(),   std::make_shared<TPRIZE_10LINES>(),
        std::make_shared<TPRIZE_20LINES>(),  std::make_shared<TPRIZE_10MELODY>(),  std::make_shared<TPRIZE_20MELODY>(),
        std::make_shared<TPRIZE_30MELODY>(), std::make_shared<TPRIZE_25SERIES>(),  std::make_shared<TPRIZE_50SERIES>(),
        std::make_shared<TPRIZE_75SERIES>(), std::make_shared<TPRIZE_100SERIES>(), std::make_shared<TPRIZE_X2>(),
        std::make_shared<TPRIZE_X4>(),       std::make_shared<TPRIZE_ALLNOTES>(),  std::make_shared<TPRIZE_NOTES>(),
        std::make_shared<TPRIZE_LINES>(),    std::make_shared<TPRIZE_MELODY>(),    std::make_shared<TPRIZE_LONG>(),
    };
}

bool ProfileHasPrize(const std::string& typeName) {
    return CurrentUser && CurrentUser->GameData && CurrentUser->GameData->HasPrize(typeName);
}

// ---------------------------------------------------------------- control

void TPrizesControl::CreatePrizes() {
    // LevelPrizes is emptied so the results window lists only this level's prizes; replacing
    // PendingPrizes restarts every counter at zero and brings back the prizes fired last level.
    LevelPrizes.clear();
    PendingPrizes = MakeAllPrizes();
}

void TPrizesControl::SendEvent(const std::string& event) {
    // Lowercased once so "StarClick" and "starclick" match the same prizes.
    const std::string word = plat::ToLower(event);
    // The index only moves on a prize that did not fire; after an erase the next prize has slid
    // into slot i.
    for (size_t i = 0; i < PendingPrizes.size();) {
        TPrizeRef prize = PendingPrizes[i];
        if (!prize->Event(word)) {
            ++i;
            continue;
        }
        const std::string name = plat::TypeNameOf(*prize);
        // An already owned prize gets no pop-up, sound or LevelPrizes entry, but it is still
        // erased below.
        if (!ProfileHasPrize(name)) {
            // Saved at once: a level left through the pause menu, or a game
            // closed in the middle of one, must not take the prize with it.
            // In the background: the frame of a good catch must not wait for
            // the disk.
            if (CurrentUser && CurrentUser->GameData) {
                CurrentUser->GameData->AddPrize(name);
                TUserOptions::SaveUserListSoon();
            }
            TVector at;
            at.x = 150;
            // The pop-up goes to the first free row: y = 100 with no icons, 174 when one already
            // sits at 100.
            at.y = float(TPrizeWidget::GetActivePrizesHeight());
            TPrizeWidget::Create(at, prize->Image, 3000);
            PlayMenuSound(SOUND_RESULT_ACHIVEMENT);
            // Past five new prizes in a level, a prize is still stored and shown but not queued
            // for the results window.
            if (int(LevelPrizes.size()) < kMaxLevelPrizes) LevelPrizes.push_back(prize);
        }
        // Won or already owned, a prize fires at most once per level.
        PendingPrizes.erase(PendingPrizes.begin() + std::ptrdiff_t(i));
    }
}

int TPrizesControl::CollectedWidth() {
    int w = 0;
    // An icon without a picture counts as 0 wide, but still adds its 10 gap; two 64-wide icons
    // give 148.
    for (const auto& p : LevelPrizes) w += (p->Image ? p->Image->Width() : 0) + 10;
    return w;
}

// ---------------------------------------------------------------- icon widget

TPrizeWidgetRef TPrizeWidget::Create(const TVector& p, const plat::ImageRef& image, int lifetime) {
    auto w = std::make_shared<TPrizeWidget>();
    // Without an image the widget is 0 by 0, placed at p itself.
    const int iw = image ? image->Width() : 0, ih = image ? image->Height() : 0;
    // iw / 2 is integer division: a 65-wide icon at p.x = 150 gets left edge 118.
    w->Resize(int(p.x - float(iw / 2)), int(p.y), iw, ih);
    // The offset from a parent window keeps the centring when the window moves.
    w->x = int(p.x - float(iw / 2));
    w->y = int(p.y);
    w->StartTime = int(GameTime);
    w->HideAfterTime = lifetime;
    w->Image = image;
    TPrizesControl::PrizeWidgets.push_back(w);
    WidgetManager->AddWidget(w);
    return w;
}

int TPrizeWidget::GetActivePrizesHeight() {
    const auto& list = TPrizesControl::PrizeWidgets;
    // Rows are 74 apart and each is compared against the truncated _y of every listed icon; with
    // icons at 100 and 174 the answer is 248. The loop ends because the list is finite.
    for (int y = 100;; y += 74) {
        const bool taken =
            std::any_of(list.begin(), list.end(), [y](const TPrizeWidgetRef& w) { return int(w->_y) == y; });
        if (!taken) return y;
    }
}

int TPrizeWidget::Update(float) {
    // A lifetime of 0 or less (the prizes window's icons) never fades and is never removed here.
    if (HideAfterTime <= 0) return 0;
    // Alpha stays 1 until the last second, then falls linearly: lifetime 3000 started at 1000
    // gives 0.5 at GameTime 3500.
    Alpha = std::min(1.0f, (float(StartTime + HideAfterTime) - GameTime) / 1000.0f);
    if (GameTime - float(StartTime) > float(HideAfterTime)) remove();
    return 0;
}

int TPrizeWidget::Draw() {
    if (!Image) return 0;
    auto& g = plat::Gfx();
    TGraphicsStateGuard keep;
    g.SetBlend(plat::BLEND_ALPHA);
    g.SetAlpha(Alpha);
    // Top-left whatever the picture's handle.
    g.DrawImage(Image.get(), Image->handleX, Image->handleY, 0);
    return 0;
}

int TPrizeWidget::remove() {
    TWidgetRef self = shared_from_this();  // keeps this alive to the end
    WidgetManager->RemoveWidget(self);
    auto& list = TPrizesControl::PrizeWidgets;
    // Matched by pointer, so only this icon leaves the list.
    list.erase(std::remove_if(list.begin(), list.end(), [this](const TPrizeWidgetRef& w) { return w.get() == this; }),
               list.end());
    return 0;
}

void TPrizeWidget::RemoveAll() {
    // A copy, because remove() erases from PrizeWidgets while the loop walks it.
    std::vector<TPrizeWidgetRef> all = TPrizesControl::PrizeWidgets;
    for (auto& w : all) w->remove();
    TPrizesControl::PrizeWidgets.clear();
}

// ---------------------------------------------------------------- prizes window

TPrizesWindow::TPrizesWindow() { id = "window_prizes"; }

int TPrizesWindow::AddedToManager() {
    BuildStatics(this, "");
    BUTTON_OK = BuildButton(this, "ok", Button_OK_ID, 1);
    // Grid from (40, 100); each icon moves x by its width and the row wraps once x passes 490, so
    // 64-wide icons give eight a row (40, 104, ... 488).
    float x = 40, y = 100;
    for (const TPrizeRef& prize : MakeAllPrizes()) {
        TVector at;
        at.x = x;
        at.y = y;
        // Lifetime 0 keeps the icon until the window goes; Create also lists it in PrizeWidgets,
        // which RemovedFromManager undoes.
        TPrizeWidgetRef icon = TPrizeWidget::Create(at, prize->Image, 0);
        icon->Label = prize->Label;
        if (!ProfileHasPrize(plat::TypeNameOf(*prize))) icon->Alpha = 0.5f;
        AddChild(icon);
        // A kind without a picture still takes a 64-unit step, so the grid keeps its spacing.
        const float iw = prize->Image ? float(prize->Image->Width()) : 64.0f;
        const float ih = prize->Image ? float(prize->Image->Height()) : 64.0f;
        x += iw;
        if (x > 490) {
            x = 40;
            y += ih;
        }
    }
    // The base is called after the icons are children, so they are in place before it runs.
    return TDialog::AddedToManager();
}

int TPrizesWindow::RemovedFromManager() {
    // The icons leave the icon list with the window: left there they would
    // keep their heights taken from the pop-ups of the next level.
    auto& list = TPrizesControl::PrizeWidgets;
    // Only this window's icons, matched by Parent; level pop-ups stay listed.
    list.erase(std::remove_if(list.begin(), list.end(), [this](const TPrizeWidgetRef& w) { return w->Parent == this; }),
               list.end());
    return TDialog::RemovedFromManager();
}

int TPrizesWindow::OnShow() {
    PlayMenuSound(SOUND_MENU_DIALOGOPEN);
    return 0;
}

int TPrizesWindow::Update(float f) {
    // Cleared each frame so the name disappears once nothing is hovered or focused; the first such
    // icon with a label wins.
    PrizeLabel.clear();
    for (const TWidgetRef& w : Widgets) {
        auto* icon = dynamic_cast<TPrizeWidget*>(w.get());
        if (icon && (icon->IsOver || icon->HasFocus) && icon->Label > 0) {
            PrizeLabel = GetString(icon->Label);
            break;
        }
    }
    return TDialog::Update(f);
}

int TPrizesWindow::Draw() {
    TDialog::Draw();
    if (PrizeLabel.empty()) return 0;
    auto& g = plat::Gfx();
    TGraphicsStateGuard keep;
    if (FONT_MAIN) g.SetImageFont(FONT_MAIN);
    const int tw = int(g.TextWidth(PrizeLabel));
    // Centred on the window's width at y = 300, under the grid's first rows.
    g.DrawText(PrizeLabel, float(_width / 2 - tw / 2), 300);
    return 0;
}

int TPrizesWindow::DePress(int id_) {
    if (id_ == Button_OK_ID)
        if (auto self = shared_from_this()) WidgetManager->RemoveWidget(self);
    return 0;
}

int TPrizesWindow::NavCommand(int cmd) {
    // Only NAV_BACK is taken (returning 1); other commands return 0 and are left to others.
    if (cmd != NAV_BACK) return 0;
    DePress(Button_OK_ID);
    return 1;
}

TPrizesWindowRef ShowPrizesWindow() {
    auto w = std::make_shared<TPrizesWindow>();
    SetupWindow(w);
    return w;
}
