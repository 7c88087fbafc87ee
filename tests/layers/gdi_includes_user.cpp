// GDI reading a window of USER, the layer above it: must not build.
#include "user/user.h"

int Left(const plat::Window& w) { return w.rect.left; }
