#include "artgen.h"

namespace art {
void GenPrizes(Pack& p) { (void)p; }
}  // namespace art
