// ri-guiview <window_id> <screenshot.png> [options]
//
// Opens a window of gui.xml the way the game does (resource list, scopes "Init"
// and "Menu", bound resources, SetupWindow), adds a strip with one of every
// control, runs some frames and saves the last one. Run it in a data folder.
//
// Options:
//   --hover NAME     rest the pointer on button NAME of the window ("sample" for
//                    the strip's button), so its hover face and burst show
//   --press          hold the left button down on it as well
//   --frames N       frames to run before the screenshot (default 40)
//   --strip top|bottom|auto|none   where the control strip goes (default: the
//                    side with more room)
//   --generated      no data folder: a small built-in layout, drawn pictures and
//                    a system TrueType font
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "data/resources.h"
#include "data/strings.h"
#include "fx/bindings.h"
#include "fx/particles.h"
#include "gui/layout.h"
#include "platform/platform.h"

namespace {

// The window under view: builds every control gui.xml gives it, in document order.
class ViewWindow : public TDialog {
public:
    std::map<std::string, TWidgetRef> byName;
    explicit ViewWindow(std::string windowId) { id = std::move(windowId); }

    int AddedToManager() override {
        BuildStatics(this, "");
        int next = 1;
        if (const sdXMLnode* root = GuiRoot())
            for (const sdXMLnode* n = root->firstchild; n; n = n->NextNode) {
                if (XmlGetAttribute(n, "window_id") != id) continue;
                const std::string name = XmlGetAttribute(n, "id");
                const std::string kind = plat::ToLower(n->Tag);
                TWidgetRef w;
                if (n->Tag == "button")
                    w = BuildButton(this, name, next++, 1);
                else if (kind == "scrollbarh") {
                    auto s = BuildScrollBar(this, name, next++, 1);
                    if (s) s->Value = 0.65f;
                    w = s;
                } else if (kind == "checkbox")
                    w = BuildCheckbox(this, name, next++, 1, 1);
                if (w) byName[name] = w;
            }
        return TDialog::AddedToManager();
    }
    int DePress(int pressed) override {
        std::printf("DePress %d\n", pressed);
        return 0;
    }
};

// ---------------------------------------------------------------- generated content

uint32_t Mix(uint32_t a, uint32_t b, float t) {
    auto c = [&](int s) { return int(float((a >> s) & 255) * (1 - t) + float((b >> s) & 255) * t); };
    return plat::Argb(c(24), c(16), c(8), c(0));
}

// A rounded panel with a light rim, as the nine-part frame picture.
plat::ImageRef Panel(int w, int h, uint32_t fill, uint32_t rim, int radius) {
    auto pm = std::make_shared<plat::Pixmap>(w, h, 0u);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float cx = float(std::min(std::max(x, radius), w - 1 - radius));
            const float cy = float(std::min(std::max(y, radius), h - 1 - radius));
            const float d = std::hypot(float(x) - cx, float(y) - cy);
            if (d > float(radius)) continue;
            const float edge = std::min({float(x), float(y), float(w - 1 - x), float(h - 1 - y)});
            const float rimT = edge < 4 || d > float(radius) - 4 ? 1.0f : 0.0f;
            pm->At(x, y) = Mix(fill, rim, rimT * 0.8f);
        }
    return plat::Image::FromPixmap(pm);
}

plat::ImageRef Disc(int size, uint32_t colour, bool tick) {
    auto pm = std::make_shared<plat::Pixmap>(size, size, 0u);
    const float r = float(size) / 2 - 1;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float d = std::hypot(float(x) - r, float(y) - r);
            if (d <= r) pm->At(x, y) = d > r - 3 ? plat::Argb(255, 90, 50, 20) : colour;
            if (tick && std::abs((x - size / 4) - (size / 2 - y)) < 3 && x > size / 4 && x < size * 3 / 4)
                pm->At(x, y) = plat::Argb(255, 40, 140, 40);
        }
    return plat::Image::FromPixmap(pm);
}

plat::ImageRef Register(const std::string& id, const plat::ImageRef& img) {
    img->name = id;
    auto r = std::make_shared<TResImage>();
    r->name = plat::ToLower(id);
    r->Scope = "menu";
    r->data = img;
    ResManager->Resources.push_back(r);
    return img;
}

const char* kGeneratedLayout = R"(<gui>
  <window id="window_sample" size="420 340"/>
  <label window_id="window_sample" id="title" text="140" font="FONT_BIG" pos="210 20" x_centered="1" color="255 255 255 1"/>
  <label window_id="window_sample" id="sound_label" text="141" font="FONT_MAIN" pos="70 96" color="70 40 20 1"/>
  <scrollbarh window_id="window_sample" id="sound" image_empty="IMAGE_FORMS_SCROLL_EMPTY" image_full="IMAGE_FORMS_SCROLL_FULL" image_marker="IMAGE_FORMS_SCROLL_MARKER" height="28" pos="70 126"/>
  <checkbox window_id="window_sample" id="full_screen" image_checked="IMAGE_FORMS_CHECKBOX_ON" image_unchecked="IMAGE_FORMS_CHECKBOX_OFF" pos="70 186"/>
  <label window_id="window_sample" id="full_screen_label" text="142" font="FONT_MAIN" pos="112 192" color="70 40 20 1"/>
  <button window_id="window_sample" id="ok" image="IMAGE_BUTTON_D" image_over="IMAGE_BUTTON_D_ON" image_press="IMAGE_BUTTON_D_ON_CLICK" pos="116 266" x_centered="1" text="120"/>
  <button window_id="window_sample" id="cancel" image="IMAGE_BUTTON_D" image_over="IMAGE_BUTTON_D_ON" image_press="IMAGE_BUTTON_D_ON_CLICK" pos="304 266" x_centered="1" text="121"/>
</gui>)";

// Pictures, fonts and texts for running without a data folder.
bool MakeGeneratedContent() {
    const char* sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const char* bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    FONT_MAIN = plat::LoadTrueTypeFont(sans, 15);
    FONT_MENU = plat::LoadTrueTypeFont(bold, 16);
    FONT_BIG = plat::LoadTrueTypeFont(bold, 24);
    FONT_HYPERLINK = plat::LoadTrueTypeFont(sans, 14);
    FONT_USERLIST = plat::LoadTrueTypeFont(sans, 14);
    if (!FONT_MAIN || !FONT_MENU) return false;
    for (auto [id, font] : {std::pair{"font_main", FONT_MAIN}, std::pair{"font_big", FONT_BIG}}) {
        auto r = std::make_shared<TResImageFont>();
        r->name = id;
        r->data = font;
        ResManager->Resources.push_back(r);
    }
    IMAGE_DIALOG =
        Register("IMAGE_DIALOG", Panel(96, 96, plat::Argb(255, 222, 196, 150), plat::Argb(255, 120, 80, 40), 30));
    IMAGE_BUTTON_D =
        Register("IMAGE_BUTTON_D", Panel(150, 44, plat::Argb(255, 70, 120, 170), plat::Argb(255, 30, 50, 90), 14));
    IMAGE_BUTTON_D_ON = Register("IMAGE_BUTTON_D_ON",
                                 Panel(150, 44, plat::Argb(255, 100, 160, 220), plat::Argb(255, 240, 230, 160), 14));
    IMAGE_BUTTON_D_ON_CLICK = Register(
        "IMAGE_BUTTON_D_ON_CLICK", Panel(150, 44, plat::Argb(255, 50, 90, 140), plat::Argb(255, 240, 230, 160), 14));
    IMAGE_FORMS_SCROLL_EMPTY = Register("IMAGE_FORMS_SCROLL_EMPTY",
                                        Panel(160, 14, plat::Argb(255, 120, 90, 60), plat::Argb(255, 80, 50, 30), 6));
    IMAGE_FORMS_SCROLL_FULL = Register("IMAGE_FORMS_SCROLL_FULL",
                                       Panel(160, 14, plat::Argb(255, 230, 170, 60), plat::Argb(255, 80, 50, 30), 6));
    IMAGE_FORMS_SCROLL_MARKER = Register("IMAGE_FORMS_SCROLL_MARKER", Disc(28, plat::Argb(255, 250, 240, 220), false));
    IMAGE_FORMS_CHECKBOX_ON = Register("IMAGE_FORMS_CHECKBOX_ON", Disc(30, plat::Argb(255, 250, 240, 220), true));
    Register("IMAGE_RESULT_STAR", Disc(40, plat::Argb(255, 250, 200, 40), false));
    IMAGE_FORMS_CHECKBOX_OFF = Register("IMAGE_FORMS_CHECKBOX_OFF", Disc(30, plat::Argb(255, 250, 240, 220), false));
    StringTable.assign(301, u"");
    StringTable[22] = u"Change player";
    StringTable[120] = u"OK";
    StringTable[121] = u"Cancel";
    StringTable[140] = u"Options";
    StringTable[141] = u"Sound volume";
    StringTable[142] = u"Full screen";
    const size_t n = std::strlen(kGeneratedLayout);
    GuiXml = XmlParse(reinterpret_cast<const uint8_t*>(kGeneratedLayout), n);
    return GuiXml != nullptr;
}

// ---------------------------------------------------------------- the control strip

struct Strip {
    std::shared_ptr<TDialog> panel;
    TButtonWidgetRef button;
};

template <class T>
bool Has(const TWidget& window) {
    for (const auto& w : window.Widgets)
        if (std::dynamic_pointer_cast<T>(w)) return true;
    return false;
}

// A framed strip along the top or bottom of the screen with a header and every
// kind of control the window under view lacks (the link and the list box are
// never in gui.xml, so they are always there), placed left to right.
Strip BuildStrip(const TWidget& window, bool top) {
    Strip s;
    auto p = std::make_shared<TDialog>();
    p->Modal = 0;  // the window under view stays the modal one
    p->SetImage(IMAGE_DIALOG);
    p->HEADER_FONT = FONT_MENU;
    p->COLOR_HEADER = MakeColor(255, 255, 255);
    p->mDialogHeader = u"Every control";
    const int h = 116;
    p->Resize(0, top ? 0 : plat::kScreenH - h, plat::kScreenW, h);
    s.panel = p;

    int x = std::max(20, p->Tile_Width);
    const int mid = h / 2 + 10;
    auto place = [&](const TWidgetRef& w, int width, int height) {
        w->x = x;
        w->y = mid - height / 2;
        x += width + 16;
        p->AddChild(w);
    };

    if (!Has<TButtonWidget>(window)) {
        s.button = CreateButton(0, 0, IMAGE_BUTTON_D, GetString(120), 100, p.get(), 1, 2);
        s.button->Font = FONT_MENU;
        s.button->OverImage = IMAGE_BUTTON_D_ON;
        s.button->DownImage = IMAGE_BUTTON_D_ON_CLICK;
        s.button->EffectOver = EFFECT_BUTTON;
        place(s.button, s.button->_width, s.button->_height);
    }
    if (!Has<TScrollBarH>(window)) {
        auto bar = CreateScrollBar(IMAGE_FORMS_SCROLL_EMPTY, IMAGE_FORMS_SCROLL_FULL, IMAGE_FORMS_SCROLL_MARKER, 28,
                                   101, p.get());
        bar->Value = 0.4f;
        x += int(bar->Offset_x);  // the marker overhangs the bar's start
        place(bar, bar->_width, bar->Height);
    }
    if (!Has<TCheckbox>(window)) {
        auto box = CreateCheckbox(IMAGE_FORMS_CHECKBOX_ON, IMAGE_FORMS_CHECKBOX_OFF, 1, 0, 0, 102, p.get());
        place(box, box->_width, box->_height);
    }
    if (!Has<TLabel>(window)) {
        auto label = std::make_shared<TLabel>();
        label->text = GetString(142);
        label->Font = FONT_MAIN;
        label->LabelColor = MakeColorAlpha(255, 255, 255, 1);
        place(label, TextWidthOf(label->text, FONT_MAIN), 0);
        label->y -= TextWidthOf(u"X", FONT_MAIN) / 2 + 2;
    }
    if (!Has<TImageWidget>(window))
        for (const char* id : {"IMAGE_RESULT_STAR", "IMAGE_STORY_STAR"})
            if (plat::ImageRef img = ResManager->GetImage(id)) {
                auto pic = std::make_shared<TImageWidget>();
                pic->Image = img;
                pic->_width = img->Width();
                pic->_height = img->Height();
                pic->id = id;
                place(pic, pic->_width, pic->_height);
                break;
            }

    // The link and the list close the row at the right-hand end.
    x = std::max(x, plat::kScreenW - std::max(20, p->Tile_Width) - 160 - 16 - 180);
    auto link = CreateHyperLink(GetString(22), FONT_HYPERLINK, 103, p.get());
    link->_width = 160;
    link->_height = 24;
    place(link, link->_width, link->_height);
    link->y += 12;  // clear of the header

    auto list = std::make_shared<TListbox>();
    list->Font = FONT_USERLIST;
    list->List = {u"Ada", u"Bruno"};
    list->Selected = 2;
    list->_width = std::clamp(plat::kScreenW - std::max(20, p->Tile_Width) - x, 90, 180);
    list->_height = int(list->RowHeight() * 2);
    place(list, list->_width, list->_height);
    return s;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: ri-guiview <window_id> <screenshot.png> [--hover NAME] [--press] [--frames N]\n"
                 "                  [--strip top|bottom|auto|none] [--generated]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string windowId = argv[1], out = argv[2];
    std::string hover, strip = "auto";
    bool press = false, generated = false;
    int frames = 40;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--hover" && i + 1 < argc)
            hover = argv[++i];
        else if (a == "--press")
            press = true;
        else if (a == "--frames" && i + 1 < argc)
            frames = std::max(1, std::atoi(argv[++i]));
        else if (a == "--strip" && i + 1 < argc)
            strip = argv[++i];
        else if (a == "--generated")
            generated = true;
        else
            return Usage();
    }

    // A missing picture is reported and left out instead of ending the run.
    FatalResourceHook = [](const std::string& path) { std::fprintf(stderr, "%s not found\n", path.c_str()); };
    if (!plat::OpenDisplay(false)) {
        std::fprintf(stderr, "ri-guiview: no display\n");
        return 1;
    }
    auto& g = plat::Gfx();
    g.SetBlend(plat::BLEND_ALPHA);
    g.SetClsColor(20, 24, 52);

    if (generated) {
        if (!MakeGeneratedContent()) {
            std::fprintf(stderr, "ri-guiview: could not make the built-in content\n");
            return 1;
        }
    } else {
        LoadStringTable();
        InstallEffectLoader();
        if (!LoadResourceList("res.xml")) std::fprintf(stderr, "ri-guiview: res.xml not read\n");
        ResManager->LoadScope("Init");
        BindInitResources();
        ResManager->LoadScope("Menu");
        BindMenuResources();
        if (!LoadGuiXml("gui.xml")) std::fprintf(stderr, "ri-guiview: gui.xml not read\n");
    }

    // The menu's backdrop, so the window is seen over what it is seen over in the game.
    if (IMAGE_MENU_BACK) {
        auto back = std::make_shared<TImageWidget>();
        back->Image = IMAGE_MENU_BACK;
        back->Resize(0, 0, plat::kScreenW, plat::kScreenH);
        WidgetManager->AddWidget(back);
    }

    auto window = std::make_shared<ViewWindow>(windowId);
    SetupWindow(window);
    Strip s;
    if (strip != "none") {
        // On the side with more room, unless asked.
        const bool top = strip == "top" ||
                         (strip == "auto" && window->_y > float(plat::kScreenH) - window->_y - float(window->_height));
        s = BuildStrip(*window, top);
        WidgetManager->AddWidget(s.panel);
        for (const auto& c : s.panel->Widgets) WidgetManager->AddWidget(c);
        s.panel->AddedToManager();
    }
    std::printf("window %s at (%d, %d), %d x %d, %zu controls\n", windowId.c_str(), int(window->_x), int(window->_y),
                window->_width, window->_height, window->Widgets.size());

    TWidgetRef target;
    if (hover == "sample") {
        target = s.button;
        if (!target) std::fprintf(stderr, "ri-guiview: the strip has no button (the window has its own)\n");
    } else if (!hover.empty()) {
        auto it = window->byName.find(hover);
        if (it != window->byName.end()) target = it->second;
        if (!target) std::fprintf(stderr, "ri-guiview: no control named %s\n", hover.c_str());
    }

    auto& input = plat::GetInput();
    for (int f = 0; f < frames; ++f) {
        plat::ProcessEvents();
        // The pointer rests away from everything, then on the target for the
        // second half of the run (long enough for the hover face to fade in).
        if (target && f >= frames / 2)
            input.FeedMouseMove(target->_x + float(target->_width / 2), target->_y + float(target->_height / 2));
        else
            input.FeedMouseMove(2, 2);
        input.FeedMouseButton(1, press && target && f >= frames - 3);
        g.Cls();
        WidgetManager->Update(1);
        WidgetManager->Draw();
        input.EndFrame();
        if (f == frames - 1 && !plat::SaveScreenshot(out)) {
            std::fprintf(stderr, "ri-guiview: could not save %s\n", out.c_str());
            return 1;
        }
        g.Flip(false);
        plat::GetClock().Sleep(17);
    }
    std::printf("saved %s\n", out.c_str());
    plat::CloseDisplay();
    return 0;
}
