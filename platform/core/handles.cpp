// The handle table: see handles.h.
#include "core/handles.h"

namespace plat {

// Keeps objects in an array of 65536 entries indexed directly by handle value, so a lookup is one
// array access plus a kind check. Add, Find and Remove share two counters: next_, where the search
// for a free entry starts, and live_, the number of entries in use. Remove goes through Find, so
// both refuse the same handles.
HandleTable::HandleTable() : entries_(kSlots) {}

HandleTable& TheHandles() {
  static HandleTable handles;
  return handles;
}

std::uint16_t HandleTable::Add(HandleKind kind, std::unique_ptr<HandleObject> object) {
  // Without the full check the search below would never end; the limit is 65536 - 2 = 65534 live
  // objects.
  if (!object || live_ == kSlots - kFirst) return 0;
  // Hand out values in rotation from where the last one was taken.
  while (entries_[next_].kind != HandleKind::Free) {
    next_ = next_ + 1 == kSlots ? kFirst : next_ + 1;
  }
  const std::uint32_t handle = next_;
  entries_[handle].kind = kind;
  entries_[handle].object = std::move(object);
  ++live_;
  next_ = handle + 1 == kSlots ? kFirst : handle + 1;
  return static_cast<std::uint16_t>(handle);
}

HandleObject* HandleTable::Find(std::uint16_t handle, HandleKind kind) const {
  if (handle < kFirst || kind == HandleKind::Free) return nullptr;
  const Entry& e = entries_[handle];
  return e.kind == kind ? e.object.get() : nullptr;
}

std::unique_ptr<HandleObject> HandleTable::Remove(std::uint16_t handle, HandleKind kind) {
  if (!Find(handle, kind)) return nullptr;
  Entry& e = entries_[handle];
  // next_ stays where it is, so the freed value comes up again only when the rotation reaches it.
  e.kind = HandleKind::Free;
  --live_;
  return std::move(e.object);
}

}  // namespace plat
