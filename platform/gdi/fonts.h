// The Japanese bitmap fonts: the Shinonome PCF files read with FreeType,
// gothic at 12, 14 and 16 pixels (mincho for the double-byte half when
// asked). Single bytes come from the JIS X 0201 file, double-byte characters
// from the JIS X 0208 file, indexed by the JIS code computed from Shift-JIS.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/api.h"

namespace plat {

struct Glyph {
  int width = 0, rows = 0, left = 0, top = 0;  // bitmap placement from the pen position and baseline
  std::vector<std::uint8_t> bits;              // one byte a pixel, 1 = ink
  std::vector<std::uint32_t> masks;            // the same a row at a time, bit n = column n (width <= 32)
};

class FontFile;

// The fonts one HFONT stands for.
struct FontSet {
  FontFile* half = nullptr;  // JIS X 0201
  FontFile* full = nullptr;  // JIS X 0208
  int height = 16, ascent = 14;
  int half_width = 8, full_width = 16;
  bool underline = false;
};

// One character of a Shift-JIS text.
struct CharInfo {
  int bytes;           // 1 or 2
  int width;           // advance in pixels
  const Glyph* glyph;  // nullptr: not in the font, drawn as an empty box
};

class TAMROD_API FontLibrary {
 public:
  FontLibrary();
  ~FontLibrary();

  // The fonts for a request: height in pixels (0 means 16), mincho or gothic,
  // bold. Exits the process with a message naming the package when the font
  // files cannot be found: the program cannot show a single text without them.
  const FontSet& Get(int height, bool mincho, bool bold, bool underline);

  // Opens the gothic files of every size, so that a missing font package is
  // said when a display opens rather than at the first text.
  void Preflight();

  CharInfo Char(const FontSet& set, std::string_view text, std::size_t pos);

  // JIS X 0208 code of a double-byte Shift-JIS character.
  static std::uint16_t ShiftJisToJis(std::uint8_t lead, std::uint8_t trail);

  const std::string& directory() const { return dir_; }

 private:
  FontFile* Open(const std::string& name);

  void* library_ = nullptr;  // FT_Library
  std::string dir_;
  std::map<std::string, std::unique_ptr<FontFile>> files_;
  std::map<int, FontSet> sets_;
};

}  // namespace plat
