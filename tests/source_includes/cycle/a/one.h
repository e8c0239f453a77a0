#pragma once
#include "a/three.h"
#include "two.h"
