// State of the mammography hanging, which is built later; the display steps
// read it already.

#include "MammographyMode.h"

int32_t MammographyMode = 0;
