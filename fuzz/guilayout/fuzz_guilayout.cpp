// The window builders on an arbitrary layout file: every window the file names
// is set up with every control it names, then updated, clicked and drawn into
// the recording renderer.
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/resources.h"
#include "data/strings.h"
#include "fx/bindings.h"
#include "gui/layout.h"
#include "platform/gfx.h"
#include "platform/input.h"

namespace {

// Each code from 32 upward maps to glyph 0, which is the same glyph 7 wide, and codes below 32
// give -1; the line height is 12 per unit of scale. Text layout can therefore be measured and
// drawn without a font file.
class TinyFont : public plat::ImageFont {
public:
    int Height(float sy) const override { return int(12 * sy); }
    int CharToGlyph(int code) const override { return code >= 32 ? 0 : -1; }
    const plat::Glyph* LoadGlyph(int) const override { return &glyph_; }

private:
    plat::Glyph glyph_ = [] {
        plat::Glyph g;
        g.advance = 7;
        return g;
    }();
};

// When the manager adds it, this window builds static controls for the empty name and for "other",
// then a button, a scroll bar and a checkbox for each collected name. Each name takes three ids:
// names {"a","b"} give ids 1, 2, 3 and 4, 5, 6, and the checkbox's flag is the parity of its id (3
// gives 1, 6 gives 0).
class FuzzWindow : public TDialog {
public:
    std::vector<std::string> names;
    explicit FuzzWindow(std::string windowId) { id = std::move(windowId); }
    int AddedToManager() override {
        BuildStatics(this, "");
        BuildStatics(this, "other");
        int n = 0;
        for (const auto& name : names) {
            BuildButton(this, name, ++n, 1);
            BuildScrollBar(this, name, ++n, 1);
            ++n;
            BuildCheckbox(this, name, n, n & 1, 1);
        }
        return TDialog::AddedToManager();
    }
};

// The white picture is pushed straight into the resource list under its lowercased name, rather
// than loaded from a file.
plat::ImageRef Picture(const char* id, int w, int h) {
    auto img = plat::Image::FromPixmap(std::make_shared<plat::Pixmap>(w, h, 0xffffffffu));
    img->name = id;
    auto r = std::make_shared<TResImage>();
    r->name = plat::ToLower(id);
    r->data = img;
    ResManager->Resources.push_back(r);
    return img;
}

// Installs the recording renderer and the tiny font, which is also the menu font and resource
// "font_a". It also adds the pictures, including the two dialog pictures, and a 301-entry string
// table.
void Setup() {
    std::freopen("/dev/null", "w", stdout);  // missing pictures are reported there
    plat::SetRenderer(std::make_shared<plat::RecordingRenderer>());
    auto font = std::make_shared<TinyFont>();
    plat::Gfx().SetImageFont(font);
    FONT_MENU = font;
    auto r = std::make_shared<TResImageFont>();
    r->name = "font_a";
    r->data = plat::ImageFontRef(font);
    ResManager->Resources.push_back(r);
    Picture("IMAGE_A", 100, 40);
    Picture("IMAGE_B", 20, 24);
    Picture("IMAGE_C", 1, 1);
    IMAGE_DIALOG = Picture("IMAGE_DIALOG", 90, 60);
    IMAGE_DIALOG_UP = Picture("IMAGE_UP", 40, 10);
    // The text holds a backslash followed by n, as two characters, not a newline.
    StringTable.assign(301, u"Text with some words\\nand a break");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The comma expression runs Setup once, on the first input, as a static initialiser.
    static bool ready = (Setup(), true);
    (void)ready;
    GuiXml = XmlParse(data, size);
    WidgetManager = std::make_shared<TWidgetmanager>();

    // The empty id is always tried, and up to three more ids come from top-level "window" tags.
    std::vector<std::string> windows{""};
    std::set<std::string> names;
    if (GuiXml)
        for (const sdXMLnode* n = GuiXml->firstchild; n; n = n->NextNode) {
            if (n->Tag == "window" && windows.size() < 4) windows.push_back(XmlGetAttribute(n, "id"));
            // Ids come from every top-level node, not only windows, capped at 16. The set drops
            // duplicates and sorts them, so control ids follow that order.
            if (names.size() < 16) names.insert(XmlGetAttribute(n, "id"));
        }

    auto& in = plat::GetInput();
    in.Reset();
    for (const auto& id : windows) {
        auto w = std::make_shared<FuzzWindow>(id);
        w->names.assign(names.begin(), names.end());
        SetupWindow(w);
        // The window's own position is read after SetupWindow has placed it, so the second point
        // lands just inside its corner.
        const float points[][2] = {{400, 300}, {w->_x + 5, w->_y + 5}, {0, 0}};
        for (int f = 0; f < 6; ++f) {
            in.FeedMouseMove(points[f % 3][0], points[f % 3][1]);
            // A press happens only at the window point (f = 1 and f = 4): first with button 2,
            // then with button 1.
            in.FeedMouseButton(1 + f % 2, f % 3 == 1);
            WidgetManager->Update(1);
            WidgetManager->Draw();
            in.EndFrame();
        }
        // Each window is removed before the next is made, so windows are exercised one at a time.
        WidgetManager->RemoveWidget(w);
    }
    // The cast holds because Setup installed a RecordingRenderer; clearing drops the calls
    // recorded for this input.
    static_cast<plat::RecordingRenderer&>(plat::Gfx()).Clear();
    // Reset so the next input never sees this layout.
    GuiXml = nullptr;
    return 0;
}
