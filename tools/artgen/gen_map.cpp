#include "artgen.h"

namespace art {
void GenMap(Pack& p) { (void)p; }
}  // namespace art
