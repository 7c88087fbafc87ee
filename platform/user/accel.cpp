// Accelerators: the resource tables behind HACCEL, and TranslateAccelerator,
// which turns a matching key (virtual key with exactly its Shift, Ctrl and
// Alt) into WM_COMMAND with 1 in the high word of lParam.
#include "kernel/resource.h"
#include "user/user.h"

namespace plat {
namespace {

class AccelTable final : public HandleObject {
 public:
  explicit AccelTable(const rcdata::AccelTable* t) : table(t) {}
  const rcdata::AccelTable* table;
};

}  // namespace
}  // namespace plat

HACCEL LoadAccelerators(HINSTANCE, LPCSTR name) {
  const rcdata::AccelTable* t = plat::FindAccelerators(name);
  if (!t) return nullptr;
  return HACCEL(plat::TheHandles().Add(plat::HandleKind::Accel, std::make_unique<plat::AccelTable>(t)));
}

int TranslateAccelerator(HWND hwnd, HACCEL table, LPMSG msg) {
  auto* a = plat::TheHandles().FindAs<plat::AccelTable>(table.value, plat::HandleKind::Accel);
  if (!a || !msg || !IsWindow(hwnd)) return 0;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return 0;
  const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0, alt = GetKeyState(VK_MENU) < 0;
  for (std::size_t i = 0; i < a->table->count; ++i) {
    const rcdata::Accel& e = a->table->entries[i];
    if (!(e.flags & rcdata::kAccelVirtKey) || e.key != msg->wParam) continue;
    if (shift != bool(e.flags & rcdata::kAccelShift) || ctrl != bool(e.flags & rcdata::kAccelControl) ||
        alt != bool(e.flags & rcdata::kAccelAlt)) {
      continue;
    }
    SendMessage(hwnd, WM_COMMAND, e.command, MAKELONG(0, 1));
    return 1;
  }
  return 0;
}
