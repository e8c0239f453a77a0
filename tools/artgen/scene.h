// Landscape pieces shared by the full-screen pictures: skies, sea, islands.
#pragma once
#include <string>
#include <vector>

#include "svg.h"

namespace art {

struct SkyLook {
    std::vector<std::string> sky;  // gradient stops from the top down to the horizon
    std::string glow;              // the light low on the horizon
    std::string sea1, sea2;        // sea near the horizon, sea at the bottom
    std::string seaHi;             // glints on the water
    std::string far, nearIsle;     // far and near island silhouettes
    std::string cloud, cloudLit;   // cloud body and lit rim
    double stars = 0;              // 0..1: how many stars show
};

SkyLook DuskLook();

// Sky from y 0 to the horizon, sea below it to h; the light centred at glowX.
std::string SkyAndSea(std::string& defs, const SkyLook& k, double w, double h, double horizon, double glowX,
                      unsigned seed);
// A row of soft clouds across the sky.
std::string Clouds(const SkyLook& k, double w, double y0, double y1, int count, unsigned seed);
// An island silhouette standing on the horizon.
std::string Island(double cx, double baseY, double w, double h, const std::string& fill, unsigned seed,
                   bool palms = true);

}  // namespace art
