// The DOS layer using the display's description of a window: must not build.
#include "display/display.h"

plat::TopLevel Described() { return {}; }
