// ExtractIcon: the icons of a file through the icon readers
// (icon_reader.h), or this program's own resource icons, as new handles.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "gdi/gdi.h"
#include "kernel/resource.h"
#include "shell/icon_reader.h"
#include "win16/shell.h"

namespace plat {
namespace {

HICON MakeIcon(const Picture& p) {
  auto image = std::make_unique<Image>();
  image->width = image->height = 32;
  image->pixels.resize(32 * 32);
  // Icons are 32 by 32 here: other sizes are scaled to it, nearest pixel.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      image->pixels[static_cast<std::size_t>(y) * 32 + x] =
          p.argb[static_cast<std::size_t>(y * p.height / 32) * p.width + x * p.width / 32];
  image->name = "extracted";
  return HICON(TheGdi().handles().Add(HandleKind::Icon, std::move(image)));
}

std::optional<std::vector<std::uint8_t>> ReadFile(const std::string& host) {
  std::ifstream in(host, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> data;
  constexpr std::size_t kMost = 64u << 20;  // a program's icons lie within its first 64 MB
  char chunk[65536];
  while (in && data.size() < kMost) {
    in.read(chunk, sizeof chunk);
    data.insert(data.end(), chunk, chunk + in.gcount());
  }
  return data;
}

bool IsThisProgram(const std::string& host) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return false;
  self[n] = '\0';
  char real[4096];
  return realpath(host.c_str(), real) && std::strcmp(real, self) == 0;
}

}  // namespace
}  // namespace plat

HICON ExtractIcon(HINSTANCE, LPCSTR file, UINT index) {
  using namespace plat;
  dos::Dos& dos = dos::TheDos();
  dos::DosPath p;
  std::string host;
  // A file that holds no icon has none to count; asked for one, it is "not an icon file".
  const HICON none = index == 0xFFFF ? HICON() : HICON(1);
  if (!file || !dos.Parse(file, p) || dos.ToHost(p, host) != 0) return none;
  if (IsThisProgram(host)) {
    const rcdata::Script* script = ModuleScript();
    const std::size_t count = script ? script->icon_count : 0;
    if (index == 0xFFFF) return HICON(static_cast<WORD>(count));
    if (index >= count) return nullptr;
    const rcdata::Image& icon = script->icons[index];
    return LoadIcon(HINSTANCE(), icon.name ? icon.name : MAKEINTRESOURCE(icon.id));
  }
  const auto data = ReadFile(host);
  if (!data) return none;
  const auto count = IconCount(data->data(), data->size());
  if (!count) return none;
  if (index == 0xFFFF) return HICON(static_cast<WORD>(std::min<std::size_t>(*count, 0xFFFF)));
  const auto picture = IconPicture(data->data(), data->size(), index);
  return picture ? MakeIcon(*picture) : nullptr;
}
