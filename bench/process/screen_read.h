// The X server's screen (its root window) as grey levels 0..255, row by row.
#pragma once
#include <vector>

bool ReadScreen(std::vector<float>& grey, int& w, int& h);
