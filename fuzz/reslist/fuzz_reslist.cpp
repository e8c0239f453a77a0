// Resource list registration on arbitrary XML, then loading what it names
// (inside an empty folder: every file is missing) and looking it up.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "data/resources.h"
#include "platform/sound.h"

namespace {

// An empty folder every loaded path is moved into, so nothing is ever found.
std::string EmptyDir;

void Setup() {
    auto dir = std::filesystem::temp_directory_path() / ("ri_fuzz_reslist_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    EmptyDir = dir.string() + "/";
    // Quietly: every look-up of a missing resource says so on stdout.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    plat::InitAudio(plat::AudioBackend::Silent);
    plat::SetRenderer(std::make_shared<plat::RecordingRenderer>());
    FatalResourceHook = [](const std::string&) {};
    EffectLoader = [](plat::StreamRef s) -> TEffectBaseRef {
        if (s) s->ReadAll();
        return std::make_shared<TEffectBase>();
    };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (Setup(), true);
    (void)ready;
    sdXMLnodeRef doc = XmlParse(data, size);
    ResManager = std::make_shared<TResManager>();
    LoadResourceList(doc.get());

    std::set<std::string> scopes;
    for (const TResRef& r : ResManager->Resources) {
        if (r->FileName.find("..") != std::string::npos || r->mask.find("..") != std::string::npos)
            r->Scope = "\x01skipped";  // only names inside the empty folder are loaded
        r->FileName = EmptyDir + r->FileName;
        if (!r->mask.empty()) r->mask = EmptyDir + r->mask;
        scopes.insert(r->Scope);
    }
    ResManager->ResetLoadingPanel();
    for (const std::string& s : scopes) ResManager->LoadingPanelAddScope(s);
    float last = -1;
    ResManager->DrawLoading = [&](float p) { last = p; };
    for (const std::string& s : scopes)
        if (s != "\x01skipped") ResManager->LoadScope(s);
    (void)last;
    for (const TResRef& r : ResManager->Resources) {
        (void)ResManager->GetImage(r->name);
        (void)ResManager->GetEffect(r->name);
        TAnimImageRef a = TAnimImage::Load2(r->name, -1);
        a->Draw(0, 0);
    }
    for (const std::string& s : scopes) ResManager->UnLoadScope(s);
    ResManager = std::make_shared<TResManager>();
    return 0;
}
