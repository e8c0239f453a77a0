#include "artgen.h"

namespace art {
void GenUi(Pack& p) { (void)p; }
}  // namespace art
