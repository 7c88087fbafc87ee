// Global and local memory blocks behind their handles. The API functions of
// win16/kernel.h (memory.cpp) forward here; both kinds share one allocator
// and differ only in the handle kind.
#pragma once

#include <cstdint>
#include <limits>

#include "core/api.h"
#include "core/handles.h"

namespace plat {

class Memory {
 public:
  explicit Memory(HandleTable& handles) : handles_(handles) {}

  // Answers 0 when the memory or a handle cannot be had.
  std::uint16_t Alloc(HandleKind kind, unsigned flags, std::uint32_t bytes);
  // Keeps the contents up to the smaller size; with zero-init flag the growth
  // is zero-filled. Refused (0, the block unchanged) while the block is locked.
  std::uint16_t ReAlloc(HandleKind kind, std::uint16_t block, std::uint32_t bytes, unsigned flags);
  void* Lock(HandleKind kind, std::uint16_t block);
  // True while the block is still locked after this unlock.
  bool Unlock(HandleKind kind, std::uint16_t block);
  std::uint32_t Size(HandleKind kind, std::uint16_t block) const;
  bool Free(HandleKind kind, std::uint16_t block);

  // Requests that would take the bytes in use past this limit are refused,
  // so that tests can reach the program's out-of-memory paths.
  void SetLimitForTesting(std::uint64_t bytes) { limit_ = bytes; }
  std::uint64_t bytes_in_use() const { return used_; }

 private:
  bool Fits(std::uint64_t more) const { return used_ + more <= limit_; }

  HandleTable& handles_;
  std::uint64_t used_ = 0;
  std::uint64_t limit_ = std::numeric_limits<std::uint64_t>::max();
};

// The process's global and local heaps, made on first use.
TAMROD_API Memory& TheMemory();

}  // namespace plat
