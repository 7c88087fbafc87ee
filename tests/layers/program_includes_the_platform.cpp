// The program reaching into the platform past its interface: must not build.
#include "platform/text/sjis.h"

bool Ascii(const char* text) { return plat::sjis::IsAscii(text); }
