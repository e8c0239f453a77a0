// The one way the game ends on a fault it cannot go on from (a resource
// missing from the data folder, no window to open, a level without its skin):
// the text goes to standard output and into a message box, the sound stops,
// and the process ends with kFatalExitCode at once, running no destructors.
#pragma once
#include <string>

inline constexpr int kFatalExitCode = 1;

[[noreturn]] void FatalError(const std::string& text);
