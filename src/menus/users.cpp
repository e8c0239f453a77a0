#include "menus/users.h"

#include "base/globals.h"
#include "data/strings.h"
#include "fx/bindings.h"
#include "gui/layout.h"
#include "menus/menusound.h"
#include "platform/input.h"

namespace {

bool KeyPressed(int key) { return plat::GetInput().KeyHit(key) > 0; }

// Removes a window from the manager once; a second request (a key and a click
// in the same frame) does nothing.
void Close(TWidget* w) {
    if (!w || !WidgetManager->Contains(w)) return;
    if (auto self = w->weak_from_this().lock()) WidgetManager->RemoveWidget(self);
}

}  // namespace

// ================================================================ player list

TUserOptions::TUserOptions() {
    id = "window_users";
    Modal = 1;
}

int TUserOptions::AddedToManager() {
    BUTTON_OK = BuildButton(this, "ok", Button_OK_ID, 1);
    BUTTON_CANCEL = BuildButton(this, "cancel", Button_CANCEL_ID, 1);
    Button_NEW = BuildButton(this, "new", Button_NEW_ID, 1);
    Button_DELETE = BuildButton(this, "delete", Button_DELETE_ID, 1);
    if (Button_NEW && int(UserList.size()) >= kMaxUsers) Button_NEW->SetEnable(0);
    User_ListBox = std::make_shared<TListbox>();
    User_ListBox->Font = FONT_USERLIST;
    RefreshList();
    // Not a child: it is placed by Resize and removed with the window.
    WidgetManager->AddWidget(User_ListBox);
    BuildStatics(this, "");
    return 0;
}

int TUserOptions::RemovedFromManager() {
    TDialog::RemovedFromManager();
    if (User_ListBox) WidgetManager->RemoveWidget(User_ListBox);
    return 0;
}

int TUserOptions::Resize(int x_, int y_, int width, int height) {
    TDialog::Resize(x_, y_, width, height);
    if (User_ListBox) User_ListBox->Resize(int(_x + 94), int(_y + 100), kPlayerListWidth, 147);
    return 0;
}

int TUserOptions::OnShow() {
    PlayMenuSound(SOUND_MENU_DIALOGOPEN);
    return 0;
}

int TUserOptions::Update(float f) {
    if (plat::GetInput().EnterHit())
        OK();
    else if (KeyPressed(plat::KEY_ESCAPE))
        CANCEL();
    return TDialog::Update(f);
}

int TUserOptions::Draw() { return TDialog::Draw(); }

int TUserOptions::DePress(int pressed) {
    switch (pressed) {
        case Button_OK_ID: return OK();
        case Button_CANCEL_ID: return CANCEL();
        case Button_NEW_ID: ShowInputBox(this); break;
        case Button_DELETE_ID:
            if (!UserList.empty()) ShowMessageBox(this, GetString(69), 2, GetString(60), GetString(61));
            break;
        case TMessageBox::Button_1_ID: return DeleteUser();
        default: break;  // 15002: the deletion was not confirmed
    }
    return 0;
}

int TUserOptions::OK() {
    const int sel = User_ListBox ? User_ListBox->Selected : 0;
    if (sel >= 1 && sel <= int(UserList.size())) CurrentUser = UserList[size_t(sel - 1)];
    SaveUserList();
    Close(this);
    return 0;
}

int TUserOptions::CANCEL() {
    Close(this);
    return 0;
}

int TUserOptions::DeleteUser() {
    const int sel = User_ListBox ? User_ListBox->Selected : 0;
    if (sel < 1 || sel > int(UserList.size())) return 0;
    const TUserRef gone = UserList[size_t(sel - 1)];
    UserList.erase(UserList.begin() + (sel - 1));
    // Never play on a profile that is no longer in the list (its progress would
    // not be saved): the first remaining profile takes over; with none left
    // there is no current profile until the name box below gives one.
    if (gone == CurrentUser) CurrentUser = UserList.empty() ? nullptr : UserList.front();
    // The highlight goes back to the profile that plays on, since OK and Enter
    // make the highlighted line current: the first line only when none plays.
    if (User_ListBox) User_ListBox->Selected = 1;
    RefreshList();
    // The player confirmed it: the deletion is kept even if the list is left
    // with "cancel" or the game is closed now.
    SaveUserList();
    if (UserList.empty()) ShowInputBox(this);
    if (Button_NEW && int(UserList.size()) < kMaxUsers) Button_NEW->SetEnable(1);
    return 0;
}

int TUserOptions::RefreshList() {
    if (!User_ListBox) return 0;
    User_ListBox->List.clear();
    for (size_t i = 0; i < UserList.size(); ++i) {
        User_ListBox->List.push_back(UserList[i]->name);
        if (UserList[i] == CurrentUser) User_ListBox->Selected = int(i) + 1;
    }
    return 0;
}

int TUserOptions::InputFinished(int, const std::u16string& text) {
    if (text.empty()) {
        // A profile must exist once the list is closed.
        if (UserList.empty()) ShowInputBox(this);
        return 0;
    }
    CurrentUser = CreateUser(text);
    RefreshList();
    SaveUserList();
    if (Button_NEW) Button_NEW->SetEnable(int(UserList.size()) < kMaxUsers ? 1 : 0);
    return 0;
}

TUserOptionsRef ShowUserOptions() {
    auto w = std::make_shared<TUserOptions>();
    SetupWindow(w);
    return w;
}

// ================================================================= name box

TInputBox::TInputBox() {
    id = "window_inputbox";
    InputFont = FONT_MAIN;
}

int TInputBox::AddedToManager() {
    BuildStatics(this, "");
    Button_OK = BuildButton(this, "ok", Button_OK_ID, 1);
    InputFont = FONT_MAIN;
    // Keys pressed before the box opened are not part of the name.
    plat::GetInput().FlushKeys();
    return TDialog::AddedToManager();
}

int TInputBox::DePress(int pressed) {
    if (pressed == Button_OK_ID) OK();
    return 0;
}

int TInputBox::Update(float f) {
    TDialog::Update(f);
    // One typed character per frame.
    const char16_t c = plat::GetInput().GetChar();
    if (c == 0) return 0;
    if (c >= 32) {
        // Only characters the font can show: a name must be readable wherever it appears.
        auto& g = plat::Gfx();
        const float w = [&] {
            TGraphicsStateGuard keep;
            if (InputFont) g.SetImageFont(InputFont);
            return g.TextWidth(std::u16string(1, c));
        }();
        if (w > 1 && NameFits(Name + c)) Name.push_back(c);
    }
    if (c == 8 && !Name.empty()) Name.pop_back();
    if (c == 13) {
        OK();
    } else if (c == 27) {
        CANCEL();
    }
    return 0;
}

int TInputBox::Draw() {
    TDialog::Draw();
    auto& g = plat::Gfx();
    TGraphicsStateGuard keep;
    // The field is measured in the font the dialog left current; with none
    // current it would have no size at all, so the name's font stands in.
    if (!g.GetImageFont() && InputFont) g.SetImageFont(InputFont);
    const std::u16string sample = u"WWWWWWWWWWWWWW";
    const float tw = g.TextWidth(sample);
    const float th = float(g.TextHeight());
    g.SetBlend(plat::BLEND_ALPHA);
    g.SetColor(0, 0, 0);
    g.SetAlpha(0.5f);
    g.DrawRect(float(_width / 2) - 1.5f * tw, float(_height / 2) - 1.5f * th, 3 * tw, 3 * th);
    g.SetColor(255, 255, 255);
    g.SetAlpha(1);
    if (InputFont) g.SetImageFont(InputFont);
    const std::u16string t = Name + u"_";
    g.DrawText(t, float(_width / 2 - int(g.TextWidth(t)) / 2), float(_height / 2 - g.TextHeight() / 2));
    return 0;
}

namespace {

float WidthIn(const plat::ImageFontRef& font, const std::u16string& text) {
    auto& g = plat::Gfx();
    TGraphicsStateGuard keep;
    g.SetImageFont(font);
    g.SetScale(1, 1);
    const float w = g.TextWidth(text);
    return w;
}

// Kept clear of the frames around the name box and the player list.
constexpr int kBoxMargin = 30;
constexpr int kListMargin = 6;

}  // namespace

bool TInputBox::NameFits(const std::u16string& name) const {
    // A box the layout gave no size to (a damaged gui.xml) limits nothing:
    // the name must still be typed.
    const int room = _width - 2 * kBoxMargin;
    if (InputFont && room > 0 && WidthIn(InputFont, name + u"_") > float(room)) return false;
    if (FONT_USERLIST && WidthIn(FONT_USERLIST, name) > float(kPlayerListWidth - 2 * kListMargin)) return false;
    if (FONT_HELP) {
        // Measured as the main menu lays the line out, wrapping margin and all:
        // a name that would break the line onto a second one is not taken.
        TGraphicsStateGuard keep;
        plat::Gfx().SetImageFont(FONT_HELP);
        plat::Gfx().SetScale(1, 1);
        if (!FitsOnOneLine(GetString(20) + u" " + name, kPlayerLineWidth)) return false;
    }
    return true;
}

int TInputBox::Resize(int x_, int y_, int width, int height) { return TDialog::Resize(x_, y_, width, height); }

int TInputBox::OK() {
    auto self = weak_from_this().lock();  // the listener may drop its last reference
    if (!WidgetManager->Contains(this)) return 0;
    if (auto l = Listener.lock()) l->InputFinished(InputID, Name);
    Close(this);
    plat::GetInput().FlushKeys();
    return 0;
}

int TInputBox::CANCEL() {
    auto self = weak_from_this().lock();
    if (!WidgetManager->Contains(this)) return 0;
    if (auto l = Listener.lock()) l->InputFinished(InputID, u"");
    Close(this);
    plat::GetInput().FlushKeys();
    return 0;
}

TInputBoxRef ShowInputBox(TWidget* listener) {
    auto box = std::make_shared<TInputBox>();
    box->Listener = ListenerOf(listener);
    SetupWindow(box);
    return box;
}

// ============================================================== message box

TMessageBox::TMessageBox() { id = "messagebox"; }

int TMessageBox::AddedToManager() {
    if (ButtonsCount > 0) {
        Button_1 = BuildButton(this, "button_1", Button_1_ID, 1);
        if (Button_1) Button_1->Label = ButtonName1;
    }
    if (ButtonsCount > 1) {
        Button_2 = BuildButton(this, "button_2", Button_2_ID, 1);
        if (Button_2) Button_2->Label = ButtonName2;
    }
    return 0;
}

int TMessageBox::Resize(int x_, int y_, int width, int height) {
    TDialog::Resize(x_, y_, width, height);
    auto& g = plat::Gfx();
    const int textH = [&] {
        TGraphicsStateGuard keep;
        if (FONT_MAIN) g.SetImageFont(FONT_MAIN);
        return DrawTextBlock(0, 0, Text, _width - 100, 1, 0);
    }();
    const int bh = Button_1 ? Button_1->_height : 0;
    _height = textH + 160 + bh + 70;
    const int top = int(_y + float(textH + 160));
    const int e = (Button_1 ? Button_1->_width : 0) + 5;
    auto place = [&](const TButtonWidgetRef& b, int bx) {
        if (!b) return;
        b->x = bx - int(_x);
        b->y = top - int(_y);
        b->SetPosition(bx, top);
    };
    if (ButtonsCount == 1) {
        place(Button_1, int(_x + float(_width / 2 - e / 2)));
    } else if (ButtonsCount > 1) {
        place(Button_1, int(_x + float(_width / 2 - e)));
        place(Button_2, int(_x + float(_width / 2 + 5)));
    }
    return 0;
}

int TMessageBox::Update(float f) {
    TDialog::Update(f);
    if (plat::GetInput().EnterHit())
        DePress(Button_1_ID);
    else if (ButtonsCount > 1 && KeyPressed(plat::KEY_ESCAPE))
        DePress(Button_2_ID);
    return 0;
}

int TMessageBox::DePress(int pressed) {
    if (!WidgetManager->Contains(this)) return 0;
    auto self = weak_from_this().lock();
    Close(this);
    if (auto l = Listener.lock()) l->DePress(pressed);
    return 0;
}

int TMessageBox::Draw() {
    TDialog::Draw();
    auto& g = plat::Gfx();
    TGraphicsStateGuard keep;
    if (FONT_MAIN) g.SetImageFont(FONT_MAIN);
    DrawTextBlock(50, 100, Text, _width - 100, 1, 1);
    return 0;
}

int TMessageBox::RemovedFromManager() { return TWidget::RemovedFromManager(); }

TMessageBoxRef ShowMessageBox(TWidget* listener, const std::u16string& text, int buttonsCount,
                              const std::u16string& caption1, const std::u16string& caption2) {
    auto box = std::make_shared<TMessageBox>();
    box->Listener = ListenerOf(listener);
    box->Text = text;
    box->ButtonsCount = buttonsCount;
    box->ButtonName1 = caption1;
    box->ButtonName2 = caption2;
    SetupWindow(box);
    return box;
}
