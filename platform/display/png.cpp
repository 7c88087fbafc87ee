// PNG files with libpng: screenshots (RGB) and pictures with transparency (RGBA).
#include <png.h>

#include <cstdio>
#include <vector>

#include "display/display.h"

namespace plat {
namespace {

// Writes `height` rows of `width` pixels; `alpha` keeps each pixel's top byte.
bool Write(const std::string& path, int width, int height, bool alpha,
           const std::function<const std::uint32_t*(int)>& row_of) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  // libpng reports an error by jumping back to this setjmp, which then answers nonzero, so the
  // writing is skipped and ok stays false.
  if (png && info && !setjmp(png_jmpbuf(png))) {
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int channels = alpha ? 4 : 3;
    // One buffer serves all rows; 640 pixels take 1920 bytes as RGB and 2560 as RGBA.
    std::vector<png_byte> row(static_cast<std::size_t>(width) * channels);
    for (int y = 0; y < height; ++y) {
      const std::uint32_t* src = row_of(y);
      for (int x = 0; x < width; ++x) {
        png_byte* out = &row[static_cast<std::size_t>(x) * channels];
        // Shifts put the bytes in PNG order whatever the host's byte order: 0xFF123456 becomes 12
        // 34 56, followed by FF with alpha.
        out[0] = static_cast<png_byte>(src[x] >> 16);
        out[1] = static_cast<png_byte>(src[x] >> 8);
        out[2] = static_cast<png_byte>(src[x]);
        if (alpha) out[3] = static_cast<png_byte>(src[x] >> 24);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  // Either pointer may be null here when its creation failed, so each is checked before its
  // address is passed.
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  // fclose comes first so that the file is closed even when ok is false. Its result counts because
  // buffered data may fail to reach the disk only now.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

bool WritePng(const Surface& surface, const std::string& path) {
  return Write(path, surface.width(), surface.height(), false, [&](int y) { return surface.row(y); });
}

bool WritePngWithAlpha(const std::vector<std::uint32_t>& argb, int width, int height, const std::string& path) {
  // Write has no bounds check of its own, so a vector shorter than width * height would be read
  // past its end.
  if (argb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) return false;
  return Write(path, width, height, true, [&](int y) { return argb.data() + static_cast<std::size_t>(y) * width; });
}

}  // namespace plat
