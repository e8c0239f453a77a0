// Mock screenshots composed from the built pictures (see preview.cpp).
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace art {
bool WritePreviews(const std::vector<std::string>& resFragments, const std::filesystem::path& stage,
                   const std::filesystem::path& data, const std::filesystem::path& work,
                   const std::filesystem::path& outDir);
}
