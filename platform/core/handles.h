// The handle table: every object the API hands out by handle (memory blocks,
// and later windows, menus, icons, fonts ...) is one entry here, with its
// kind. Values are 16-bit, never 0 or 1, and are not reused while a fresh
// value is free, so a stale handle is found out rather than aliased.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/api.h"

namespace plat {

enum class HandleKind : std::uint8_t {
  Free,
  Global,
  Local,
  Window,
  Menu,
  DC,
  Pen,
  Brush,
  Font,
  Icon,
  Cursor,
  Accel,
  Instance,
};

// Base of everything a handle can stand for.
class HandleObject {
 public:
  virtual ~HandleObject() = default;
};

class TAMROD_API HandleTable {
 public:
  HandleTable();

  // Stores the object and answers its new handle, or 0 when the table is full.
  std::uint16_t Add(HandleKind kind, std::unique_ptr<HandleObject> object);

  // The object of a live handle of that kind, else nullptr.
  HandleObject* Find(std::uint16_t handle, HandleKind kind) const;
  template <class T>
  T* FindAs(std::uint16_t handle, HandleKind kind) const {
    return static_cast<T*>(Find(handle, kind));
  }

  // Takes the object out; the handle becomes free. Nullptr when not live.
  std::unique_ptr<HandleObject> Remove(std::uint16_t handle, HandleKind kind);

  std::size_t live() const { return live_; }

 private:
  static constexpr std::uint32_t kFirst = 2;  // 0 is none, 1 an answer of its own
  static constexpr std::uint32_t kSlots = 0x10000;

  struct Entry {
    HandleKind kind = HandleKind::Free;
    std::unique_ptr<HandleObject> object;
  };
  std::vector<Entry> entries_;
  std::uint32_t next_ = kFirst;
  std::size_t live_ = 0;
};

// The process's one table, made on first use.
TAMROD_API HandleTable& TheHandles();

}  // namespace plat
