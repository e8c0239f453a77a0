// Test helpers for the resource manager. Header only: they need the data
// layer, which ri_testsupport itself does not link.
#pragma once
#include <memory>
#include <string>

#include "data/resources.h"
#include "platform/text.h"
#include "support.h"

namespace testsupport {

// Registers a solid w x h picture under `id` with the resource manager, as
// loaded.
inline void AddPicture(const std::string& id, int w, int h) {
    auto r = std::make_shared<TResImage>();
    r->name = plat::ToLower(id);
    r->data = Picture(id, w, h);
    ResManager->Resources.push_back(r);
}

}  // namespace testsupport
