// Dropped-files handles: reading the block the dropping side built (see
// win16/shell.h), bounds-checked against the block's size, since the block
// comes from another program.
#include <cstring>
#include <string_view>
#include <vector>

#include "text/sjis.h"
#include "win16/kernel.h"
#include "win16/shell.h"
#include "win16/user.h"

namespace {

WORD Word16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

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

}  // namespace

void DragAcceptFiles(HWND hwnd, BOOL accept) {
  const LONG_PTR ex = GetWindowLong(hwnd, GWL_EXSTYLE);
  SetWindowLong(hwnd, GWL_EXSTYLE, accept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~static_cast<LONG_PTR>(WS_EX_ACCEPTFILES)));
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
