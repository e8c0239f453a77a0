// Reads arbitrary bytes as a chart at two difficulties and checks that what
// comes out is something the neck can use.
#include <cstdint>
#include <cstdlib>

#include "game/midi.h"

namespace {

void Require(bool ok) {
    if (!ok) std::abort();
}

void Check(const TMidiFile& f) {
    if (!f.Error.empty()) {
        Require(f.notes.empty() && f.Messages.empty());
        return;
    }
    Require(f.PPQN > 0 && f.Tempo > 0);
    int starred = 0, frets = 0;
    for (const auto& n : f.notes) {
        Require(n != nullptr);
        Require((n->note >= 84 && n->note <= 89) || n->note == 91 || n->note == 92);
        Require(n->StartTime >= 0 && n->Length >= 0);
        Require(n->single == 0 || n->single == 1);
        starred += n->Starred;
        frets += n->note == 89;
        // A chain only ever points to a later note of the list, so it ends.
        if (n->next_) Require(n->next_->note >= 84 && n->next_->note <= 89);
    }
    Require(starred == f.StarredCount && frets == f.FretsCount);
    for (const auto& m : f.Messages) Require(m->note == 90 && m->Length >= 0 && m->Length % 30 == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int complexity : {0, 1}) {
        TMidiFile f;
        f.Diagnostics = nullptr;
        f.Errors = nullptr;
        f.LoadFromBytes(data, size, complexity, "fuzz");
        Check(f);
    }
    return 0;
}
