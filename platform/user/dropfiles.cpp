// Dropped-files handles: reading the block the dropping side built (see
// win16/shell.h), bounds-checked against the block's size, since the block
// comes from another program; and the blocks the platform makes for files
// dropped from the desktop (user/dropblock.h). The shell's Drag functions
// live here with USER, which makes and delivers the blocks.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "user/dropblock.h"
#include "text/sjis.h"
#include "win16/kernel.h"
#include "win16/shell.h"
#include "win16/user.h"

namespace {

WORD Word16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

void PutWord16(BYTE* p, int value) {
  p[0] = static_cast<BYTE>(value & 0xFF);
  p[1] = static_cast<BYTE>((value >> 8) & 0xFF);
}

// The paths of a block, each as it stands in it; empty when the block is malformed.
std::vector<std::string_view> Paths(const BYTE* block, DWORD size) {
  std::vector<std::string_view> paths;
  if (!block || size < 9) return paths;
  DWORD at = Word16(block);
  if (at < 8 || at >= size) return paths;
  while (at < size && block[at] != 0) {
    const void* end = std::memchr(block + at, 0, size - at);
    if (!end) return {};  // no terminator inside the block: nothing is trusted
    const auto len = static_cast<DWORD>(static_cast<const BYTE*>(end) - (block + at));
    paths.emplace_back(reinterpret_cast<const char*>(block + at), len);
    at += len + 1;
  }
  return paths;
}

void PutPoint(BYTE* block, POINT point, bool non_client) {
  PutWord16(block + 2, point.x);
  PutWord16(block + 4, point.y);
  PutWord16(block + 6, non_client ? 1 : 0);
}

// A block's sizes and offsets are 16-bit words.
constexpr std::size_t kBlockLimit = 0xFFFF;

}  // namespace

namespace plat {

std::vector<std::string_view> DropBlockPaths(std::string_view block) {
  if (block.size() > kBlockLimit) return {};
  return Paths(reinterpret_cast<const BYTE*>(block.data()), static_cast<DWORD>(block.size()));
}

HGLOBAL MakeDropBlock(const std::vector<std::string>& paths, POINT point, bool non_client) {
  std::size_t size = 8 + 1;
  std::size_t taken = 0;
  while (taken < paths.size() && size + paths[taken].size() + 1 <= kBlockLimit) size += paths[taken++].size() + 1;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, static_cast<DWORD>(size));
  if (!block) return block;
  auto* p = static_cast<BYTE*>(GlobalLock(block));
  PutWord16(p, 8);
  PutPoint(p, point, non_client);
  std::size_t at = 8;
  for (std::size_t i = 0; i < taken; ++i) {
    std::copy(paths[i].begin(), paths[i].end(), p + at);
    at += paths[i].size() + 1;  // the NUL is already there
  }
  GlobalUnlock(block);
  return block;
}

HGLOBAL CopyDropBlock(std::string_view bytes, POINT point, bool non_client) {
  if (DropBlockPaths(bytes).empty()) return HGLOBAL();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(bytes.size()));
  if (!block) return block;
  auto* p = static_cast<BYTE*>(GlobalLock(block));
  std::memcpy(p, bytes.data(), bytes.size());
  PutPoint(p, point, non_client);
  GlobalUnlock(block);
  return block;
}

}  // namespace plat

void DragAcceptFiles(HWND hwnd, BOOL accept) {
  const LONG_PTR ex = GetWindowLong(hwnd, GWL_EXSTYLE);
  SetWindowLong(hwnd, GWL_EXSTYLE,
                accept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~static_cast<LONG_PTR>(WS_EX_ACCEPTFILES)));
}

UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size) {
  const auto* block = static_cast<const BYTE*>(GlobalLock(drop));
  const auto paths = Paths(block, GlobalSize(drop));
  UINT answer = 0;
  if (index == 0xFFFF) {
    answer = static_cast<UINT>(paths.size());
  } else if (index < paths.size()) {
    const std::string_view p = paths[index];
    if (!buffer) {
      answer = static_cast<UINT>(p.size());
    } else if (size > 0) {
      const std::size_t n = plat::sjis::FitPrefix(p, size - 1u);
      std::memcpy(buffer, p.data(), n);
      buffer[n] = '\0';
      answer = static_cast<UINT>(n);
    }
  }
  if (block) GlobalUnlock(drop);
  return answer;
}

BOOL DragQueryPoint(HDROP drop, POINT* point) {
  const auto* block = static_cast<const BYTE*>(GlobalLock(drop));
  if (!block || GlobalSize(drop) < 8) {
    if (block) GlobalUnlock(drop);
    return FALSE;
  }
  if (point) *point = {static_cast<std::int16_t>(Word16(block + 2)), static_cast<std::int16_t>(Word16(block + 4))};
  const BOOL client = Word16(block + 6) == 0;
  GlobalUnlock(drop);
  return client;
}

void DragFinish(HDROP drop) { GlobalFree(drop); }
