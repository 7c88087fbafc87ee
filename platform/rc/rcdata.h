// The compiled form of a resource script: plain constant data that the
// resource compiler (rc_main.cpp) writes as C++ and the platform reads at run
// time (kernel/resource.h). Texts are Shift-JIS, NUL-terminated. A resource
// is named by a text (`name`) or, when `name` is null, by its number (`id`).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/api.h"

namespace rcdata {

struct String {
  std::uint16_t id;
  const char* text;
  std::uint16_t length;
};

// Menu items in template order: a popup is followed by its own items; the
// last item of each level carries kMenuEnd.
inline constexpr std::uint16_t kMenuGrayed = 0x0001;
inline constexpr std::uint16_t kMenuChecked = 0x0008;
inline constexpr std::uint16_t kMenuPopup = 0x0010;
inline constexpr std::uint16_t kMenuEnd = 0x0080;
inline constexpr std::uint16_t kMenuSeparator = 0x0800;

struct MenuItem {
  std::uint16_t flags;
  std::uint16_t id;  // command; 0 for popups and separators
  const char* text;
};

struct Menu {
  const char* name;
  std::uint16_t id;
  const MenuItem* items;
  std::size_t count;
};

// Accelerator flags, as the platform's accelerator tables carry them.
inline constexpr std::uint8_t kAccelVirtKey = 0x01;
inline constexpr std::uint8_t kAccelShift = 0x04;
inline constexpr std::uint8_t kAccelControl = 0x08;
inline constexpr std::uint8_t kAccelAlt = 0x10;

struct Accel {
  std::uint8_t flags;
  std::uint16_t key;
  std::uint16_t command;
};

struct AccelTable {
  const char* name;
  std::uint16_t id;
  const Accel* entries;
  std::size_t count;
};

// Dialog templates in dialog units. A control id of -1 is stored as 0xFFFF.
struct DialogItem {
  const char* class_name;  // "BUTTON", "STATIC", "EDIT", "LISTBOX", "COMBOBOX" or as given
  const char* text;
  std::uint16_t id;
  std::uint32_t style;
  std::uint32_t ex_style;
  std::int16_t x, y, cx, cy;
};

struct Dialog {
  const char* name;
  std::uint16_t id;
  std::uint32_t style;
  std::int16_t x, y, cx, cy;
  const char* caption;      // "" when none
  std::uint16_t font_size;  // 0 when the template names no font
  const char* font_face;    // "" when none
  const DialogItem* items;
  std::size_t count;
};

// Icons and cursors: 0xAARRGGBB pixels, row by row; alpha 0 is transparent.
struct Image {
  const char* name;
  std::uint16_t id;
  std::uint16_t width, height;
  std::uint16_t hot_x, hot_y;
  const std::uint32_t* pixels;
};

struct Script {
  const String* strings;
  std::size_t string_count;
  const Menu* menus;
  std::size_t menu_count;
  const AccelTable* accelerators;
  std::size_t accelerator_count;
  const Dialog* dialogs;
  std::size_t dialog_count;
  const Image* icons;
  std::size_t icon_count;
  const Image* cursors;
  std::size_t cursor_count;
};

// Makes `script` the resources of the running module. The compiled script
// calls it from a static initialiser, so linking the script is enough.
TAMROD_API void RegisterModuleScript(const Script* script);

}  // namespace rcdata
