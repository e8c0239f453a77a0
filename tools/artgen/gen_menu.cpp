#include "artgen.h"

namespace art {
void GenMenu(Pack& p) { (void)p; }
}  // namespace art
