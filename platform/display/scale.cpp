// A screen's integer scale (see scale.h).
#include "display/scale.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace plat {

// Settles the integer scale and enlarges pixels by it. ChooseScale tries its sources in order,
// reading the first strictly through ParseScale and the others more loosely through Number.
// ScaleBlock does the copying, and Scaled wraps it for a whole picture with tightly packed rows.
// Strides count pixels, not bytes.
std::optional<int> ParseScale(const char* text) {
  if (!text || !text[0] || text[1] != '\0' || text[0] < '1' || text[0] > '0' + kMostScale) return std::nullopt;
  return text[0] - '0';
}

namespace {

// A whole number from the start of `text` with nothing but blanks or a
// fraction after it ("192", "192.0"); nullopt otherwise.
std::optional<long> Number(const char* text) {
  if (!text || !*text) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  // The range test is negated so that NaN fails it as well, and the upper limit keeps the cast to
  // long in range.
  if (end == text || (end && *end) || !(value >= 0 && value < 1e6)) return std::nullopt;
  // The fraction is cut off, not rounded: "1.5" gives 1.
  return static_cast<long>(value);
}

}  // namespace

int ChooseScale(const char* tamrod_scale, const char* gdk_scale, const char* xft_dpi) {
  if (auto n = ParseScale(tamrod_scale)) return *n;
  // "5" is capped to 3, while "0" or unreadable text falls through to the dpi.
  if (auto n = Number(gdk_scale); n && *n >= 1) return static_cast<int>(std::min<long>(*n, kMostScale));
  // 96 dpi gives 1, 192 gives 2 and 288 gives 3.
  if (auto dpi = Number(xft_dpi)) return *dpi >= 264 ? 3 : *dpi >= 168 ? 2 : 1;
  return 1;
}

void ScaleBlock(const std::uint32_t* src, std::size_t src_stride, int width, int height, int n, std::uint32_t* dst,
                std::size_t dst_stride) {
  // In bytes for memcpy: width 10 at n = 3 makes 120. Pixels between this and the stride are left
  // untouched.
  const std::size_t row_bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(n) * sizeof(std::uint32_t);
  for (int y = 0; y < height; ++y, src += src_stride) {
    std::uint32_t* out = dst;
    if (n == 2) {
      for (int x = 0; x < width; ++x, out += 2) out[0] = out[1] = src[x];
    } else if (n == 3) {
      for (int x = 0; x < width; ++x, out += 3) out[0] = out[1] = out[2] = src[x];
    } else {
      for (int x = 0; x < width; ++x) {
        for (int i = 0; i < n; ++i) *out++ = src[x];
      }
    }
    // The block's other rows are the first one again.
    for (int i = 1; i < n; ++i) std::memcpy(dst + static_cast<std::size_t>(i) * dst_stride, dst, row_bytes);
    // Each source row fills n rows of dst, so dst moves n strides while src moves one.
    dst += static_cast<std::size_t>(n) * dst_stride;
  }
}

std::vector<std::uint32_t> Scaled(const std::vector<std::uint32_t>& pixels, int width, int height, int n) {
  const auto w = static_cast<std::size_t>(width), big = w * static_cast<std::size_t>(n);
  std::vector<std::uint32_t> out(big * static_cast<std::size_t>(height) * static_cast<std::size_t>(n));
  ScaleBlock(pixels.data(), w, width, height, n, out.data(), big);
  return out;
}

}  // namespace plat
