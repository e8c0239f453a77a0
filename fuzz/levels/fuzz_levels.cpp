// The level list (media/levels.xml) on arbitrary bytes: every level read
// must be playable as far as the list is concerned.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "data/xml.h"
#include "menus/storymenu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sdXMLnodeRef root = XmlParse(data, size);
    const int n = TStoryMenu::LoadLevelListXml(root.get());
    if (n != int(TStoryMenu::LevelList.size())) std::abort();
    for (const auto& l : TStoryMenu::LevelList) {
        if (!l) std::abort();
        if (!(l->speed > 0) || !std::isfinite(l->speed)) std::abort();
        if (TStoryMenu::GetLevelById(l->id) == nullptr) std::abort();
    }
    for (int id = -1; id <= 30; ++id) {
        auto l = TStoryMenu::GetLevelById(id);
        if (l && l->id != id) std::abort();
    }
    return 0;
}
