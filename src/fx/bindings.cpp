/*
 * Declares one global handle per resource id in the RI_BINDINGS_* lists and fills the handles from
 * the resource manager one scope at a time. Each list is expanded with four helper macros, one per
 * kind (image font, image, sound, effect), so a variable's name and the id it looks up are the
 * same token. A Bind*Resources call is useful only after its scope has loaded, since the getters
 * give an empty reference for a resource that is not loaded.
 */
#include "fx/bindings.h"

#define RI_BIND_DEFINE_F(id) plat::ImageFontRef id;
#define RI_BIND_DEFINE_I(id) plat::ImageRef id;
#define RI_BIND_DEFINE_S(id) plat::SoundRef id;
#define RI_BIND_DEFINE_E(id) std::shared_ptr<TEffect> id;
#define RI_BIND_DEFINE(LIST) LIST(RI_BIND_DEFINE_F, RI_BIND_DEFINE_I, RI_BIND_DEFINE_S, RI_BIND_DEFINE_E)
RI_BIND_DEFINE(RI_BINDINGS_INIT)
RI_BIND_DEFINE(RI_BINDINGS_SPLASH)
RI_BIND_DEFINE(RI_BINDINGS_MENU)
RI_BIND_DEFINE(RI_BINDINGS_GRYPH)
RI_BIND_DEFINE(RI_BINDINGS_SKIN)

TAnimImageRef LoadingStone;

// #id turns the variable's name into the id string, so renaming a variable changes which resource
// it asks for.
#define RI_BIND_FETCH_F(id) id = ResManager->GetImageFont(#id);
#define RI_BIND_FETCH_I(id) id = ResManager->GetImage(#id);
#define RI_BIND_FETCH_S(id) id = ResManager->GetSound(#id);
#define RI_BIND_FETCH_E(id) id = GetEffectById(#id);
#define RI_BIND_FETCH(LIST) LIST(RI_BIND_FETCH_F, RI_BIND_FETCH_I, RI_BIND_FETCH_S, RI_BIND_FETCH_E)

void BindInitResources() {
    RI_BIND_FETCH(RI_BINDINGS_INIT)
    // Glowing particles glow with a smaller, fainter copy of the soft round
    // halo of the particle set (see MakeGlowImage).
    GlowImage = MakeGlowImage(IMAGE_PARTICLE_01);
}
void BindSplashResources() { RI_BIND_FETCH(RI_BINDINGS_SPLASH) }
void BindMenuResources() { RI_BIND_FETCH(RI_BINDINGS_MENU) }
void BindGryphResources() { RI_BIND_FETCH(RI_BINDINGS_GRYPH) }
void BindSkinResources() { RI_BIND_FETCH(RI_BINDINGS_SKIN) }

const std::vector<BindingInfo>& AllBindings() {
    // The list is built once, on the first call, as a function-local static. Each entry records
    // the scope string set just before its list expands, because the push_back macros read scope
    // at that point.
    static const std::vector<BindingInfo> all = [] {
        std::vector<BindingInfo> v;
        std::string scope;
#define RI_BIND_INFO_F(id) v.push_back({#id, BindingInfo::IMAGE_FONT, scope});
#define RI_BIND_INFO_I(id) v.push_back({#id, BindingInfo::IMAGE, scope});
#define RI_BIND_INFO_S(id) v.push_back({#id, BindingInfo::SOUND, scope});
#define RI_BIND_INFO_E(id) v.push_back({#id, BindingInfo::EFFECT, scope});
#define RI_BIND_INFO(LIST) LIST(RI_BIND_INFO_F, RI_BIND_INFO_I, RI_BIND_INFO_S, RI_BIND_INFO_E)
        scope = "Init";
        RI_BIND_INFO(RI_BINDINGS_INIT)
        scope = "ORV";
        RI_BIND_INFO(RI_BINDINGS_SPLASH)
        scope = "Menu";
        RI_BIND_INFO(RI_BINDINGS_MENU)
        scope = "Gryph";
        RI_BIND_INFO(RI_BINDINGS_GRYPH)
        scope = "skin";
        RI_BIND_INFO(RI_BINDINGS_SKIN)
        return v;
    }();
    return all;
}
