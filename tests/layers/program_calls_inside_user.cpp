// The program calling a function of USER that is not its interface, declared
// by hand: must not link.
#include "win16/user.h"

namespace plat {
struct WindowClass;
HMENU LoadClassMenu(const WindowClass& cls);
}  // namespace plat

int main() { return plat::LoadClassMenu(*static_cast<const plat::WindowClass*>(nullptr)).value; }
