// Japanese bitmap fonts through FreeType: see fonts.h.
#include "gdi/fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "text/sjis.h"

namespace plat {

// Finds glyphs for Shift-JIS text in bitmap fonts read with FreeType. A requested height and style
// is rounded to one of three sizes and answered with a cached pair of faces, one for single bytes
// and one for double-byte characters. Each face is opened once and loads its glyphs on first use;
// Char picks the face for a character and hands back a pointer to the cached glyph. Glyphs and
// faces belong to the library object, so these pointers hold until it is destroyed.
class FontFile {
 public:
  FontFile(FT_Face face) : face_(face) {}
  ~FontFile() { FT_Done_Face(face_); }

  // The glyph of a native code, or nullptr when the font lacks it.
  const Glyph* Get(std::uint32_t code) {
    // Codes of both fonts (JIS X 0201 bytes, JIS X 0208 rows and cells) are
    // below 0x8000: a flat table answers every glyph after its first use.
    if (code < kTable) {
      // A null entry in table_ may mean not asked for yet or missing from the font, so a separate
      // flag tells the two apart and a missing glyph is looked up only once.
      if (!looked_up_[code]) {
        table_[code] = Load(code);
        looked_up_[code] = true;
      }
      return table_[code];
    }
    return Load(code);
  }

  // FreeType gives the ascender in 64ths of a pixel, so 896 >> 6 is 14. The size must have been
  // set first, which Open does.
  int ascent() const { return static_cast<int>(face_->size->metrics.ascender >> 6); }
  int cell_width() const { return face_->available_sizes[0].width; }

 private:
  static constexpr std::uint32_t kTable = 0x8000;

  const Glyph* Load(std::uint32_t code) {
    auto it = cache_.find(code);
    if (it != cache_.end()) return it->second.get();
    std::unique_ptr<Glyph> glyph;
    const FT_UInt index = FT_Get_Char_Index(face_, code);
    // Index 0 is FreeType's answer for a character without a glyph. It is treated as lacking, and
    // the null pointer is cached like a glyph.
    if (index != 0 && FT_Load_Glyph(face_, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0) {
      // The bitmap belongs to the face and is overwritten by its next load, so the pixels are
      // copied out here.
      const FT_Bitmap& bm = face_->glyph->bitmap;
      glyph = std::make_unique<Glyph>();
      glyph->width = static_cast<int>(bm.width);
      glyph->rows = static_cast<int>(bm.rows);
      glyph->left = face_->glyph->bitmap_left;
      glyph->top = face_->glyph->bitmap_top;
      glyph->bits.resize(static_cast<std::size_t>(glyph->width) * glyph->rows);
      for (int y = 0; y < glyph->rows; ++y) {
        // Rows are pitch bytes apart, which padding can make more than the width needs.
        const unsigned char* src = bm.buffer + y * bm.pitch;
        for (int x = 0; x < glyph->width; ++x) {
          // A mono bitmap packs eight pixels in a byte, the leftmost in the highest bit: x = 10
          // reads byte 1 shifted right by 5. Otherwise a byte is one pixel, and half coverage
          // counts as ink.
          const bool ink = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (src[x >> 3] >> (7 - (x & 7))) & 1 : src[x] >= 128;
          glyph->bits[static_cast<std::size_t>(y) * glyph->width + x] = ink;
        }
      }
      // A mask has 32 bits, so a wider glyph leaves masks empty and has only bits to draw from.
      // Column 0 goes to the lowest bit, the reverse of the packed source.
      if (glyph->width <= 32) {
        glyph->masks.assign(static_cast<std::size_t>(glyph->rows), 0);
        for (int y = 0; y < glyph->rows; ++y) {
          for (int x = 0; x < glyph->width; ++x) {
            if (glyph->bits[static_cast<std::size_t>(y) * glyph->width + x])
              glyph->masks[static_cast<std::size_t>(y)] |= 1u << x;
          }
        }
      }
    }
    return (cache_[code] = std::move(glyph)).get();
  }

  FT_Face face_;
  // Owns the glyphs; table_ only borrows pointers, which stay valid when this map grows because
  // each glyph is its own allocation.
  std::unordered_map<std::uint32_t, std::unique_ptr<Glyph>> cache_;
  std::vector<const Glyph*> table_ = std::vector<const Glyph*>(kTable, nullptr);
  std::vector<bool> looked_up_ = std::vector<bool>(kTable, false);
};

namespace {

std::string FindFontDirectory() {
  if (const char* dir = std::getenv("TAMROD_FONTDIR"); dir && *dir) return dir;
  for (const char* dir : {"/usr/share/fonts/X11/misc", "/usr/share/X11/fonts/misc", "/usr/X11R6/lib/X11/fonts/misc",
                          "/usr/local/share/fonts/X11/misc"}) {
    // The error code keeps a folder that cannot be examined from throwing; it just counts as not
    // holding the file.
    std::error_code ec;
    if (std::filesystem::exists(std::string(dir) + "/shnmk16.pcf.gz", ec)) return dir;
  }
  // With no match the first folder is still returned, so that the message in Open has a place to
  // name.
  return "/usr/share/fonts/X11/misc";
}

}  // namespace

FontLibrary::FontLibrary() : dir_(FindFontDirectory()) {}

FontLibrary::~FontLibrary() {
  // Each FontFile releases its face, and that must happen while the FreeType library still exists.
  // Left to the member destructors, it would come after FT_Done_FreeType.
  files_.clear();
  sets_.clear();
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

FontFile* FontLibrary::Open(const std::string& name) {
  if (auto it = files_.find(name); it != files_.end()) return it->second.get();
  if (!library_) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
      std::fprintf(stderr, "tamrod: FreeType cannot be started\n");
      std::exit(1);
    }
    library_ = lib;
  }
  FT_Face face = nullptr;
  std::string path;
  for (const char* ext : {".pcf.gz", ".pcf"}) {
    path = dir_ + "/" + name + ext;
    if (FT_New_Face(static_cast<FT_Library>(library_), path.c_str(), 0, &face) == 0) break;
    face = nullptr;
  }
  // The first charmap and first fixed size are used below without further checks, so a face
  // lacking either is refused here. Open therefore never returns null: it ends the process
  // instead.
  if (!face || face->num_charmaps < 1 || face->num_fixed_sizes < 1) {
    std::fprintf(stderr,
                 "tamrod: the Japanese bitmap font %s is not in %s.\n"
                 "Install the Debian package xfonts-shinonome, or set TAMROD_FONTDIR to the folder that holds it.\n",
                 name.c_str(), dir_.c_str());
    std::exit(1);
  }
  // These files have one native charmap (the JIS codes) that FreeType does not select itself.
  FT_Set_Charmap(face, face->charmaps[0]);
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(face->available_sizes[0].height));
  return (files_[name] = std::make_unique<FontFile>(face)).get();
}

const FontSet& FontLibrary::Get(int height, bool mincho, bool bold, bool underline) {
  if (height < 0) height = -height;
  // 0 gives 16, up to 13 gives 12, 14 and 15 give 14, and the rest 16, so a request for 40 is
  // still drawn at 16 pixels.
  const int size = height == 0 ? 16 : height <= 13 ? 12 : height <= 15 ? 14 : 16;
  // The size stays below 256, so the flags above it cannot collide with it: 14 in bold is 14 | 512
  // = 526.
  const int key = size | (mincho << 8) | (bold << 9) | (underline << 10);
  if (auto it = sets_.find(key); it != sets_.end()) return it->second;
  static const char* half_names[] = {"shnm6x12r", "shnm7x14r", "shnm8x16r"};
  const int i = size == 12 ? 0 : size == 14 ? 1 : 2;
  FontSet set;
  set.half = Open(std::string(half_names[i]) + (bold ? "b" : ""));
  set.full = Open("shnmk" + std::to_string(size) + (mincho ? "min" : "") + (bold ? "b" : ""));
  set.height = size;
  set.ascent = set.half->ascent();
  set.half_width = set.half->cell_width();
  set.full_width = set.full->cell_width();
  set.underline = underline;
  // Entries of a std::map do not move when others are added, so callers such as Font may keep the
  // address of the set.
  return sets_[key] = set;
}

void FontLibrary::Preflight() {
  for (int size : {12, 14, 16}) Get(size, false, false, false);
}

std::uint16_t FontLibrary::ShiftJisToJis(std::uint8_t lead, std::uint8_t trail) {
  // Lead bytes leave a gap from 0xA0 to 0xDF; taking off 0x40 makes 0xE0 follow directly on 0x9F.
  // Each lead byte covers two rows: 0x88 0x9F starts at row 0x2F, moves to 0x30 for its high
  // trail, and gets column 0x21, giving 0x3021.
  int s1 = lead >= 0xE0 ? lead - 0x40 : lead;
  int row = (s1 - 0x81) * 2 + 0x21;
  int col;
  if (trail >= 0x9F) {
    ++row;
    col = trail - 0x7E;
  } else {
    // Trail bytes skip 0x7F, so one more is taken off from 0x80 on: 0x7E gives 0x5F and 0x80 gives
    // 0x60.
    col = trail - (trail >= 0x80 ? 0x20 : 0x1F);
  }
  return static_cast<std::uint16_t>((row << 8) | col);
}

CharInfo FontLibrary::Char(const FontSet& set, std::string_view text, std::size_t pos) {
  const auto c = static_cast<std::uint8_t>(text[pos]);
  if (sjis::CharLength(text, pos) == 2) {
    const auto code = ShiftJisToJis(c, static_cast<std::uint8_t>(text[pos + 1]));
    return {2, set.full_width, set.full->Get(code)};
  }
  // Single bytes: ASCII (0x5C is the yen sign in this font) and half-width katakana.
  const bool printable = (c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c <= 0xDF);
  // Control bytes and other unprintable ones are not looked up, but still advance by half a cell
  // with a null glyph.
  return {1, set.half_width, printable ? set.half->Get(c) : nullptr};
}

}  // namespace plat
