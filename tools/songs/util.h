// Small file helpers shared by the song tools.
#pragma once
#include <string>

namespace songs {

bool ReadFile(const std::string& path, std::string& out);
// Writes through a temporary file and a rename, so a failed run never leaves
// a half-written output behind.
bool WriteFile(const std::string& path, const std::string& data);
bool MakeDirs(const std::string& path);
// Marks a file as just made, for outputs that nothing else is built from:
// the build then knows the step is done even when the bytes did not change.
void Touch(const std::string& path);

}  // namespace songs
