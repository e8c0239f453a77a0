#include "artgen.h"

namespace art {
void GenHelp(Pack& p) { (void)p; }
}  // namespace art
