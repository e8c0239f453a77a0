// The simulation tests' common ground: the harness set up once a suite over
// the real content pack, and the levels it lists. A test is skipped when the
// pack cannot be loaded.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace sim {

class LevelSuite : public testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        ready_ = Harness::Setup(DefaultDataDir(), &error);
        if (!ready_) reason_ = error;
        if (ready_) levels_ = ReadLevels();
    }
    void SetUp() override {
        if (!ready_) GTEST_SKIP() << reason_;
    }
    // A level by id, or the last one when the pack has fewer.
    static const TLevelInfo& Level(int id) {
        for (auto& l : levels_)
            if (l->id == id) return *l;
        return *levels_.back();
    }

    static inline bool ready_ = false;
    static inline std::string reason_;
    static inline std::vector<TLevelInfoRef> levels_;
};

}  // namespace sim
