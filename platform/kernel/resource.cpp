// Resource look-up and LoadString: see resource.h.
#include "kernel/resource.h"

#include <cstring>
#include <string_view>

#include "text/sjis.h"
#include "win16/user.h"

namespace plat {
namespace {

// Registered before main by the module's compiled resources (a constant
// initial value: ready before any constructor runs).
constinit const rcdata::Script* module_script = nullptr;

// Folds only a to z, independent of the locale. The end test comes after the comparison, so "MENU"
// and "MENU1" differ at the terminator against '1', and true needs both names to end together.
bool SameName(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x >= 'a' && x <= 'z') x -= 0x20;
    if (y >= 'a' && y <= 'z') y -= 0x20;
    if (x != y) return false;
    if (x == 0) return true;
  }
}

// Serves every table whose entries have a name and an id. The first match wins.
template <class T>
const T* FindNamed(const T* table, std::size_t count, LPCSTR name) {
  // MAKEINTRESOURCE(0) is a null pointer too, so number 0 is never found.
  if (!table || !name) return nullptr;
  // A numbered name carries its number in the pointer's low 16 bits and must not be read as text.
  // An entry that has a name is found by that name only, even if its id equals the number.
  const bool by_number = IS_INTRESOURCE(name);
  const auto number = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(name));
  for (std::size_t i = 0; i < count; ++i) {
    const T& r = table[i];
    if (by_number ? (!r.name && r.id == number) : (r.name && SameName(r.name, name))) return &r;
  }
  return nullptr;
}

}  // namespace

const rcdata::Script* ModuleScript() { return module_script; }

const rcdata::String* FindString(UINT id) {
  const rcdata::Script* script = ModuleScript();
  if (!script) return nullptr;
  for (std::size_t i = 0; i < script->string_count; ++i) {
    if (script->strings[i].id == id) return &script->strings[i];
  }
  return nullptr;
}

// Without a registered script the answer is nullptr, the same as for a missing menu; the four
// look-ups below work alike.
const rcdata::Menu* FindMenu(LPCSTR name) {
  const rcdata::Script* s = ModuleScript();
  return s ? FindNamed(s->menus, s->menu_count, name) : nullptr;
}
const rcdata::AccelTable* FindAccelerators(LPCSTR name) {
  const rcdata::Script* s = ModuleScript();
  return s ? FindNamed(s->accelerators, s->accelerator_count, name) : nullptr;
}
const rcdata::Dialog* FindDialog(LPCSTR name) {
  const rcdata::Script* s = ModuleScript();
  return s ? FindNamed(s->dialogs, s->dialog_count, name) : nullptr;
}
const rcdata::Image* FindIcon(LPCSTR name) {
  const rcdata::Script* s = ModuleScript();
  return s ? FindNamed(s->icons, s->icon_count, name) : nullptr;
}
const rcdata::Image* FindCursor(LPCSTR name) {
  const rcdata::Script* s = ModuleScript();
  return s ? FindNamed(s->cursors, s->cursor_count, name) : nullptr;
}

}  // namespace plat

int LoadString(HINSTANCE, UINT id, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  const rcdata::String* s = plat::FindString(id);
  if (!s) {
    buffer[0] = '\0';
    return 0;
  }
  // One byte is kept for the terminator: a size of 10 takes at most 9 bytes of text, and a size of
  // 1 gives an empty string and 0. The stored length is used, so the text need not end in a zero.
  const std::size_t n = plat::sjis::FitPrefix(std::string_view(s->text, s->length), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, s->text, n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

// Keeps the pointer alone, so the script must stay alive as long as resources are looked up; a
// later call replaces the earlier script.
void rcdata::RegisterModuleScript(const Script* script) { plat::module_script = script; }
