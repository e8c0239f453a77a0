// The contact sheet: every picture registered by the art's res.xml fragments,
// drawn in a labelled grid so the whole set can be reviewed at a glance.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace art {

// Writes sheetPng (all pictures) and, beside it, one sheet per resource scope
// (<name>_<scope>.png). Pictures are read from stageDir. Returns false on failure.
bool WriteContactSheet(const std::vector<std::string>& resFragments, const std::filesystem::path& stageDir,
                       const std::filesystem::path& workDir, const std::string& sheetPng);

}  // namespace art
