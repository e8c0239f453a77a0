// A small deterministic random generator. The standard distributions differ
// between library versions, so every range is computed here: the same seed
// gives the same song on every machine.
#pragma once
#include <cstdint>
#include <vector>

namespace songs {

class Rng {
public:
    explicit Rng(uint64_t seed = 1) { Seed(seed); }
    void Seed(uint64_t seed) {
        state_ = seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull;
        for (int i = 0; i < 4; ++i) Next();
    }
    // splitmix64: tiny, fast and well distributed.
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Integer in [lo, hi], both inclusive.
    int Range(int lo, int hi) {
        if (hi <= lo) return lo;
        uint64_t span = uint64_t(int64_t(hi) - lo + 1);
        return lo + int(Next() % span);
    }
    double Unit() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }
    bool Chance(double p) { return Unit() < p; }
    template <class T>
    const T& Pick(const std::vector<T>& v) {
        return v[size_t(Range(0, int(v.size()) - 1))];
    }
    // Index chosen with the given weights (all >= 0, at least one > 0).
    int Weighted(const std::vector<double>& w) {
        double sum = 0;
        for (double x : w) sum += x;
        double r = Unit() * sum;
        for (size_t i = 0; i < w.size(); ++i) {
            if (r < w[i]) return int(i);
            r -= w[i];
        }
        return int(w.size()) - 1;
    }
    // A child generator for one purpose, so adding draws in one part of the
    // composer does not change every other part.
    Rng Fork(uint64_t salt) { return Rng(Next() ^ (salt * 0xD6E8FEB86659FD93ull)); }

private:
    uint64_t state_ = 0;
};

}  // namespace songs
