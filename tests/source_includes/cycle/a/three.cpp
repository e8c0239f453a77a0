#include "a/three.h"
