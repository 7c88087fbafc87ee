// Global and local memory: the Memory service (memory.h) and the KERNEL API
// functions over it (win16/kernel.h).
#include "kernel/memory.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "win16/kernel.h"

namespace plat {
namespace {

// What a handle stands for. The block owns its data, so destroying the object frees the memory;
// size is the size asked for, which is what the count of bytes in use is built from.
class MemoryBlock final : public HandleObject {
 public:
  ~MemoryBlock() override { std::free(data); }
  unsigned char* data = nullptr;
  std::uint32_t size = 0;
  unsigned flags = 0;
  unsigned locks = 0;
};

constexpr unsigned kZeroInit = GMEM_ZEROINIT;  // the same bit for local blocks
static_assert(LMEM_ZEROINIT == GMEM_ZEROINIT);

}  // namespace

std::uint16_t Memory::Alloc(HandleKind kind, unsigned flags, std::uint32_t bytes) {
  // Checked before anything is allocated, so a refused request changes nothing.
  if (!Fits(bytes)) return 0;
  std::unique_ptr<MemoryBlock> block(new (std::nothrow) MemoryBlock);
  if (!block) return 0;
  // At least one byte, so that a zero-sized block still has an address.
  block->data = static_cast<unsigned char*>((flags & kZeroInit) ? std::calloc(bytes ? bytes : 1, 1)
                                                                : std::malloc(bytes ? bytes : 1));
  if (!block->data) return 0;
  block->size = bytes;
  block->flags = flags;
  const std::uint16_t handle = handles_.Add(kind, std::move(block));
  // Counted only once the handle exists, so a failed request leaves the total as it was.
  if (handle) used_ += bytes;
  return handle;
}

std::uint16_t Memory::ReAlloc(HandleKind kind, std::uint16_t handle, std::uint32_t bytes, unsigned flags) {
  auto* block = handles_.FindAs<MemoryBlock>(handle, kind);
  // realloc may move the data, which would leave the pointer handed out by Lock dangling.
  if (!block || block->locks > 0) return 0;
  // Only the growth is tested against the limit: going from 100 to 150 bytes asks for 50 more, and
  // shrinking always passes.
  if (bytes > block->size && !Fits(bytes - block->size)) return 0;
  auto* data = static_cast<unsigned char*>(std::realloc(block->data, bytes ? bytes : 1));
  // A failed realloc keeps the old memory, and block->data still points to it, so the block stays
  // valid.
  if (!data) return 0;
  if (bytes > block->size && (flags & kZeroInit)) {
    // Needs the old size to find where the growth begins, so block->size is updated only
    // afterwards. The same holds for the total below.
    std::memset(data + block->size, 0, bytes - block->size);
  }
  used_ = used_ - block->size + bytes;
  block->data = data;
  block->size = bytes;
  return handle;
}

void* Memory::Lock(HandleKind kind, std::uint16_t handle) {
  auto* block = handles_.FindAs<MemoryBlock>(handle, kind);
  if (!block) return nullptr;
  ++block->locks;
  return block->data;
}

// After two Locks the first Unlock answers true and the second false. False also comes back for an
// unknown handle or a block that was not locked, so it does not by itself tell success from
// failure.
bool Memory::Unlock(HandleKind kind, std::uint16_t handle) {
  auto* block = handles_.FindAs<MemoryBlock>(handle, kind);
  if (!block || block->locks == 0) return false;
  return --block->locks > 0;
}

// 0 means either an unknown handle or a zero-sized block.
std::uint32_t Memory::Size(HandleKind kind, std::uint16_t handle) const {
  auto* block = handles_.FindAs<MemoryBlock>(handle, kind);
  return block ? block->size : 0;
}

bool Memory::Free(HandleKind kind, std::uint16_t handle) {
  auto object = handles_.Remove(handle, kind);
  if (!object) return false;
  // The object taken from the table lives until this function returns, so its size can still be
  // read here; its memory is freed on return.
  used_ -= static_cast<MemoryBlock*>(object.get())->size;
  return true;
}

}  // namespace plat

namespace plat {

Memory& TheMemory() {
  static Memory memory(TheHandles());
  return memory;
}

}  // namespace plat

namespace {
plat::Memory& Mem() { return plat::TheMemory(); }
constexpr auto kGlobal = plat::HandleKind::Global;
constexpr auto kLocal = plat::HandleKind::Local;
}  // namespace

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) { return HGLOBAL(Mem().Alloc(kGlobal, flags, bytes)); }
HGLOBAL GlobalReAlloc(HGLOBAL block, DWORD bytes, UINT flags) {
  return HGLOBAL(Mem().ReAlloc(kGlobal, block.value, bytes, flags));
}
void* GlobalLock(HGLOBAL block) { return Mem().Lock(kGlobal, block.value); }
BOOL GlobalUnlock(HGLOBAL block) { return Mem().Unlock(kGlobal, block.value); }
DWORD GlobalSize(HGLOBAL block) { return Mem().Size(kGlobal, block.value); }
// The API's convention: a null handle means success, and the block's own handle comes back when it
// could not be freed.
HGLOBAL GlobalFree(HGLOBAL block) { return Mem().Free(kGlobal, block.value) ? HGLOBAL() : block; }

HLOCAL LocalAlloc(UINT flags, UINT bytes) { return HLOCAL(Mem().Alloc(kLocal, flags, bytes)); }
HLOCAL LocalReAlloc(HLOCAL block, UINT bytes, UINT flags) {
  return HLOCAL(Mem().ReAlloc(kLocal, block.value, bytes, flags));
}
void* LocalLock(HLOCAL block) { return Mem().Lock(kLocal, block.value); }
BOOL LocalUnlock(HLOCAL block) { return Mem().Unlock(kLocal, block.value); }
UINT LocalSize(HLOCAL block) { return static_cast<UINT>(Mem().Size(kLocal, block.value)); }
HLOCAL LocalFree(HLOCAL block) { return Mem().Free(kLocal, block.value) ? HLOCAL() : block; }

// The procedure serves as its own instance thunk, so nothing is allocated here and
// FreeProcInstance has nothing to release.
FARPROC MakeProcInstance(FARPROC procedure, HINSTANCE) { return procedure; }
void FreeProcInstance(FARPROC) {}
