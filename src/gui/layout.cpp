/*
 * Builds windows and their controls from the gui.xml layout document. GuiRoot loads the document
 * on first use. SetupWindow finds a window's element, gives dialogs their frame pictures,
 * registers the window with the manager, and then sizes and places it. BuildButton, BuildScrollBar
 * and BuildCheckbox each look up one named control of the window, and BuildStatics builds every
 * label and picture listed for it; each control stores its offset from the window's corner.
 * RefreshTexts rereads the string table down the whole widget tree.
 */
#include "gui/layout.h"

#include <algorithm>
#include <cstdio>

#include "data/resources.h"
#include "data/strings.h"
#include "fx/bindings.h"
#include "fx/particles.h"
#include "platform/text.h"

sdXMLnodeRef GuiXml;

namespace {

// Set on the first load attempt, so GuiRoot tries a missing or unreadable file only once instead
// of on every call.
bool guiXmlRead = false;

void Say(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
}

// A picture named by an attribute; an empty id names none (and is not looked up).
plat::ImageRef ImageAttr(const sdXMLnode* e, const char* attr) {
    const std::string id = XmlGetAttribute(e, attr);
    if (id.empty()) return nullptr;
    return ResManager->GetImage(id);
}

// Layout numbers are turned into pixel positions and sizes; values far beyond
// any screen, or not numbers at all, are held to a range in which every later
// integer conversion and sum stays defined.
constexpr float kLayoutLimit = 1000000.0f;
// v == v is false only for NaN, which becomes 0. A value such as 3e9 is clamped to 1000000.
float Sane(float v) { return v == v ? std::clamp(v, -kLayoutLimit, kLayoutLimit) : 0.0f; }
int SaneInt(int v) { return std::clamp(v, -int(kLayoutLimit), int(kLayoutLimit)); }

// A vector attribute, or none when absent.
bool VectorAttr(const sdXMLnode* e, const char* name, float& x, float& y) {
    TVectorRef v = XmlGetAttributeVector(e, name);
    if (!v) return false;
    x = Sane(v->x);
    y = Sane(v->y);
    return true;
}

// `pos` as given, (0, 0) when absent.
void PosAttr(const sdXMLnode* e, float& x, float& y) {
    if (!VectorAttr(e, "pos", x, y)) x = y = 0;
}

// The first element of `kind` named `name` that belongs to the window (any
// window when the window has no id). Scroll bars and check boxes are found
// whatever the case of their element name; the other kinds only as written.
const sdXMLnode* FindControl(const TWindow* window, const std::string& kind, bool anyCase, const std::string& name) {
    const sdXMLnode* root = GuiRoot();
    if (!root) return nullptr;
    for (const sdXMLnode* n = root->firstchild; n; n = n->NextNode) {
        // With anyCase set, an element written as ScrollBarH lowers to scrollbarh and matches, so
        // `kind` must be given in lower case.
        const std::string tag = anyCase ? plat::ToLower(n->Tag) : n->Tag;
        if (tag != kind) continue;
        if (XmlGetAttribute(n, "id") != name) continue;
        // A window with an empty id accepts an element with any window_id; otherwise the element's
        // window_id must equal the window's id.
        if (!window->id.empty() && XmlGetAttribute(n, "window_id") != window->id) continue;
        return n;
    }
    return nullptr;
}

// Appends a built control to the window and, when asked, to the manager.
void Attach(TWindow* window, const TWidgetRef& w, int reg) {
    // With reg 0 the control becomes a child of the window only and is not added to the manager
    // here.
    if (reg) WidgetManager->AddWidget(w);
    window->AddChild(w);
}

}  // namespace

bool LoadGuiXml(const std::string& path) {
    guiXmlRead = true;
    GuiXml = XmlOpen(path);
    return GuiXml != nullptr;
}

const sdXMLnode* GuiRoot() {
    // After one attempt, a failed load stays null and this returns null.
    if (!GuiXml && !guiXmlRead) LoadGuiXml();
    return GuiXml.get();
}

// Uses only the first window element whose id matches the window's id.
int SetupWindow(const TWindowRef& window) {
    if (!window) return 0;
    const sdXMLnode* element = nullptr;
    if (const sdXMLnode* root = GuiRoot())
        for (const sdXMLnode* n = root->firstchild; n; n = n->NextNode)
            if (n->Tag == "window" && XmlGetAttribute(n, "id") == window->id) {
                element = n;
                break;
            }
    // (-1, -1) marks "no position" and means centred, so a layout that gives pos exactly (-1, -1)
    // is also centred.
    float sx = 0, sy = 0, px = -1, py = -1;
    const bool size = VectorAttr(element, "size", sx, sy);
    if (!VectorAttr(element, "pos", px, py)) px = py = -1;

    TDialog* dialog = dynamic_cast<TDialog*>(window.get());
    if (dialog) {
        dialog->SetImage(IMAGE_DIALOG);
        dialog->Tile_Up = IMAGE_DIALOG_UP;
        dialog->Tile_Down = IMAGE_DIALOG_DOWN;
        dialog->Tile_Left = IMAGE_DIALOG_LEFT;
        dialog->Tile_Right = IMAGE_DIALOG_RIGHT;
    }

    // Registration comes first, so the controls it builds already exist when CenterToScreen or
    // Resize below moves them with the window.
    WidgetManager->AddWidget(window);  // modal from here on; builds the controls

    if (size) {
        // The size is truncated, so 300.7 becomes 300. It is stored directly and takes effect
        // through the Resize or centring that follows.
        window->_width = int(sx);
        window->_height = int(sy);
    }
    // On a screen 800 wide, a window 300 wide is placed at x = 400 - 150 = 250.
    if (px == -1.0f && py == -1.0f) {
        if (dialog)
            dialog->CenterToScreen();
        else
            window->Resize(plat::kScreenW / 2 - window->_width / 2, plat::kScreenH / 2 - window->_height / 2,
                           window->_width, window->_height);
    } else {
        window->SetPosition(int(px), int(py));
    }
    return 0;
}

// Returns null and builds nothing when the window has no button element with this name.
TButtonWidgetRef BuildButton(TWindow* window, const std::string& name, int id, int reg) {
    if (!window) return nullptr;
    const sdXMLnode* e = FindControl(window, "button", false, name);
    if (!e) return nullptr;
    plat::ImageRef face = ImageAttr(e, "image");
    float x, y;
    PosAttr(e, x, y);
    // With x_centered, pos x is the middle of the face: pos x 400 and a face 120 wide give x 340.
    // With no face image, x is left unchanged.
    if (XmlGetAttributeInt(e, "x_centered") != 0) x -= float(face ? face->Width() : 0) / 2;
    const int text = XmlGetAttributeInt(e, "text");
    // A text id of 0 or less gives an empty caption.
    const std::u16string caption = text > 0 ? GetString(text) : std::u16string();

    // A pressed button shifts one pixel right and two down.
    TButtonWidgetRef b = CreateButton(int(x), int(y), face, caption, id, window, 1, 2);
    // Kept so RefreshTexts can reread the caption after a change of language.
    b->TextId = text > 0 ? text : 0;
    b->Font = FONT_MENU;
    b->OverImage = ImageAttr(e, "image_over");
    b->DownImage = ImageAttr(e, "image_press");
    // x and y are offsets from the window's corner; TDialog::Resize adds them to the window's
    // position when it moves the children.
    b->x = int(x);
    b->y = int(y);
    b->EffectOver = EFFECT_BUTTON;
    Attach(window, b, reg);
    return b;
}

TScrollBarHRef BuildScrollBar(TWindow* window, const std::string& name, int id, int reg) {
    if (!window) return nullptr;
    const sdXMLnode* e = FindControl(window, "scrollbarh", true, name);
    if (!e) return nullptr;
    // The element name is matched in any case, and the height is clamped to the layout range
    // before the bar is built.
    TScrollBarHRef s =
        CreateScrollBar(ImageAttr(e, "image_empty"), ImageAttr(e, "image_full"), ImageAttr(e, "image_marker"),
                        SaneInt(XmlGetAttributeInt(e, "height")), id, window);
    float x, y;
    PosAttr(e, x, y);
    s->x = int(x);
    s->y = int(y);
    Attach(window, s, reg);
    return s;
}

TCheckboxRef BuildCheckbox(TWindow* window, const std::string& name, int id, int state, int reg) {
    if (!window) return nullptr;
    const sdXMLnode* e = FindControl(window, "checkbox", true, name);
    if (!e) return nullptr;
    // Created at (0, 0); its offsets from the window are set from pos just below.
    TCheckboxRef c =
        CreateCheckbox(ImageAttr(e, "image_checked"), ImageAttr(e, "image_unchecked"), state, 0, 0, id, window);
    float x, y;
    PosAttr(e, x, y);
    c->x = int(x);
    c->y = int(y);
    Attach(window, c, reg);
    return c;
}

// An empty windowId means the window's own id. Labels and images are built in document order.
int BuildStatics(TWindow* window, const std::string& windowId) {
    if (!window) return 0;
    const std::string& wid = windowId.empty() ? window->id : windowId;
    const sdXMLnode* root = GuiRoot();
    if (!root) return 0;
    for (const sdXMLnode* n = root->firstchild; n; n = n->NextNode) {
        if (n->Tag != "label" && n->Tag != "image") continue;
        if (XmlGetAttribute(n, "window_id") != wid) continue;
        if (n->Tag == "label")
            BuildLabel(window, n);
        else
            BuildImage(window, n);
    }
    return 0;
}

std::shared_ptr<TLabel> BuildLabel(TWindow* window, const sdXMLnode* element) {
    if (!window || !element) return nullptr;
    auto l = std::make_shared<TLabel>();
    l->TextId = XmlGetAttributeInt(element, "text");
    // text and XMLText start out equal, and RefreshTexts relies on this to tell untouched labels
    // from labels a window has rewritten.
    l->text = l->XMLText = GetString(l->TextId);
    const std::string font = XmlGetAttribute(element, "font");
    if (!font.empty()) l->Font = ResManager->GetImageFont(font);
    l->id = XmlGetAttribute(element, "id");
    float x, y;
    PosAttr(element, x, y);
    // CentreX keeps the layout's middle. With x 400 and text 100 wide, x becomes 350 while CentreX
    // stays 400.
    if (XmlGetAttributeInt(element, "x_centered") != 0) {
        l->CentreX = x;
        // Measured in the label's font, or the current one when it has none.
        TGraphicsStateGuard keep;
        if (l->Font) plat::Gfx().SetImageFont(l->Font);
        x -= plat::Gfx().TextWidth(l->text) / 2;
    }
    l->x = int(x);
    l->y = int(y);
    // The screen position is the window's current position plus the offset.
    l->_x = window->_x + x;
    l->_y = window->_y + y;
    // Without a colour the label draws in whatever colour is current.
    l->LabelColor = XmlGetAttributeColor(element, "color");
    window->AddChild(l);
    // Unlike controls built with reg 0, labels and images are always registered with the manager.
    WidgetManager->AddWidget(l);
    return l;
}

std::shared_ptr<TImageWidget> BuildImage(TWindow* window, const sdXMLnode* element) {
    if (!window || !element) return nullptr;
    plat::ImageRef picture = ImageAttr(element, "image");
    // A missing picture is reported on standard output, and no widget is built.
    if (!picture) {
        Say("IMAGE TO WIDGET NOT FOUND: " + XmlGetAttribute(element, "image"));
        return nullptr;
    }
    auto w = std::make_shared<TImageWidget>();
    w->Image = picture;
    w->id = XmlGetAttribute(element, "id");
    float x, y;
    PosAttr(element, x, y);
    if (XmlGetAttributeInt(element, "x_centered") != 0) x -= float(picture->Width()) / 2;
    w->x = int(x);
    w->y = int(y);
    w->_x = window->_x + x;
    w->_y = window->_y + y;
    // The widget takes its size from its picture.
    w->_width = picture->Width();
    w->_height = picture->Height();
    w->Color = XmlGetAttributeColor(element, "color");
    window->AddChild(w);
    WidgetManager->AddWidget(w);
    return w;
}

// Recurses through every descendant of root, updating button captions and label texts that have a
// string-table entry.
void RefreshTexts(TWidget* root) {
    if (!root) return;
    for (const TWidgetRef& child : root->Widgets) {
        if (auto* b = dynamic_cast<TButtonWidget*>(child.get())) {
            if (b->TextId > 0) b->Label = GetString(b->TextId);
        } else if (auto* l = dynamic_cast<TLabel*>(child.get())) {
            if (l->TextId > 0) {
                // A label whose text still equals the old template follows the new language. A
                // label whose text a window rewrote keeps that text, but its template is still
                // updated.
                const bool own = l->text == l->XMLText;
                l->XMLText = GetString(l->TextId);
                if (own) l->text = l->XMLText;
                // Centred labels are re-centred on CentreX. With CentreX 400 and new text 80 wide,
                // x goes from 350 to 360.
                if (l->CentreX >= 0) {
                    const float x = [&] {
                        TGraphicsStateGuard keep;
                        if (l->Font) plat::Gfx().SetImageFont(l->Font);
                        return l->CentreX - plat::Gfx().TextWidth(l->text) / 2;
                    }();
                    // _x moves by the same change as the offset (here by 10), so the label keeps
                    // its place relative to a window that has moved.
                    l->_x += int(x) - l->x;
                    l->x = int(x);
                }
            }
        }
        // Also descends into buttons and labels, so widgets nested at any depth are refreshed.
        RefreshTexts(child.get());
    }
}
