#include "artgen.h"

namespace art {
void GenSkins(Pack& p) { (void)p; }
}  // namespace art
