// Reading icons out of icon files and Windows programs (see icon_reader.h).
// The files come from anywhere: every read is checked against the data's
// size, and what does not hold together is no icon, never a crash.
#include "shell/icon_reader.h"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace plat {
namespace {

// Bounds-checked little-endian reads over a file's bytes.
class Bytes {
 public:
  explicit Bytes(std::vector<std::uint8_t> data) : data_(std::move(data)) {}
  std::size_t size() const { return data_.size(); }
  bool Has(std::size_t at, std::size_t n) const { return at <= data_.size() && n <= data_.size() - at; }
  std::optional<std::uint32_t> U8(std::size_t at) const {
    return Has(at, 1) ? std::optional<std::uint32_t>(data_[at]) : std::nullopt;
  }
  std::optional<std::uint32_t> U16(std::size_t at) const {
    return Has(at, 2) ? std::optional<std::uint32_t>(data_[at] | (data_[at + 1] << 8)) : std::nullopt;
  }
  std::optional<std::uint32_t> U32(std::size_t at) const {
    if (!Has(at, 4)) return std::nullopt;
    return static_cast<std::uint32_t>(data_[at] | (data_[at + 1] << 8) | (data_[at + 2] << 16)) |
           (static_cast<std::uint32_t>(data_[at + 3]) << 24);
  }
  const std::uint8_t* At(std::size_t at) const { return data_.data() + at; }

 private:
  std::vector<std::uint8_t> data_;
};

// A PNG image (as newer icons hold them).
std::optional<Picture> DecodePng(const std::uint8_t* data, std::size_t size) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) return std::nullopt;
  image.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB words
  if (image.width == 0 || image.height == 0 || image.width > 512 || image.height > 512) {
    png_image_free(&image);
    return std::nullopt;
  }
  Picture p;
  p.width = static_cast<int>(image.width);
  p.height = static_cast<int>(image.height);
  p.argb.resize(static_cast<std::size_t>(p.width) * p.height);
  if (!png_image_finish_read(&image, nullptr, p.argb.data(), 0, nullptr)) return std::nullopt;
  return p;
}

// An icon image as icon resources hold it: a DIB header, a palette for up to
// 8 bits, the colour bits, then the AND mask; or a PNG.
std::optional<Picture> DecodeImage(const Bytes& f, std::size_t at, std::size_t size) {
  if (!f.Has(at, size) || size < 8) return std::nullopt;
  if (std::memcmp(f.At(at), "\x89PNG", 4) == 0) return DecodePng(f.At(at), size);
  const auto header = f.U32(at), w = f.U32(at + 4), h2 = f.U32(at + 8), bits = f.U16(at + 14);
  if (!header || *header < 40 || !w || !h2 || !bits) return std::nullopt;
  const int width = static_cast<int>(*w), height = static_cast<int>(*h2 / 2), bpp = static_cast<int>(*bits);
  if (width <= 0 || height <= 0 || width > 256 || height > 256) return std::nullopt;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return std::nullopt;
  const auto used = f.U32(at + 32);
  const std::size_t colours =
      bpp <= 8 ? (used && *used ? std::min<std::size_t>(*used, 256) : std::size_t{1} << bpp) : 0;
  const std::size_t palette = at + *header;
  const std::size_t stride = (static_cast<std::size_t>(width) * static_cast<std::size_t>(bpp) + 31) / 32 * 4;
  const std::size_t mask_stride = (static_cast<std::size_t>(width) + 31) / 32 * 4;
  const std::size_t pixels = palette + colours * 4;
  const std::size_t mask = pixels + stride * height;
  if (!f.Has(palette, colours * 4) || !f.Has(pixels, stride * height)) return std::nullopt;
  const bool has_mask = f.Has(mask, mask_stride * height) && mask + mask_stride * height <= at + size;
  Picture p;
  p.width = width;
  p.height = height;
  p.argb.resize(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = f.At(pixels + stride * static_cast<std::size_t>(height - 1 - y));  // bottom up
    for (int x = 0; x < width; ++x) {
      std::uint32_t c;
      if (bpp <= 8) {
        const int per_byte = 8 / bpp;
        const unsigned index = (row[x / per_byte] >> ((per_byte - 1 - x % per_byte) * bpp)) & ((1u << bpp) - 1);
        const std::uint8_t* q = f.At(palette + std::min<std::size_t>(index, colours - 1) * 4);
        c = 0xFF000000u | (q[2] << 16) | (q[1] << 8) | q[0];
      } else {
        const std::uint8_t* q = row + x * (bpp / 8);
        c = (bpp == 32 ? static_cast<std::uint32_t>(q[3]) << 24 : 0xFF000000u) | (q[2] << 16) | (q[1] << 8) | q[0];
      }
      if (has_mask) {
        const std::uint8_t* m = f.At(mask + mask_stride * static_cast<std::size_t>(height - 1 - y));
        if ((m[x / 8] >> (7 - x % 8)) & 1) c = 0;  // the AND mask: transparent
      }
      p.argb[static_cast<std::size_t>(y) * width + x] = c;
    }
  }
  return p;
}

// The directory entry that suits a 32 by 32 icon best: 32 by 32 and the most colours.
struct Candidate {
  int width, height, bits;
  std::size_t at, size;  // file offset and size of the image (ICO), or the icon id in `at` (resources)
};
std::optional<Candidate> Best(const std::vector<Candidate>& c) {
  if (c.empty()) return std::nullopt;
  return *std::max_element(c.begin(), c.end(), [](const Candidate& a, const Candidate& b) {
    const int da = std::abs(a.width - 32) + std::abs(a.height - 32),
              db = std::abs(b.width - 32) + std::abs(b.height - 32);
    return da != db ? da > db : a.bits < b.bits;
  });
}

// A group directory (ICO header or RT_GROUP_ICON): entries of 16 or 14 bytes.
std::vector<Candidate> Entries(const Bytes& f, std::size_t at, bool in_file) {
  std::vector<Candidate> out;
  const auto reserved = f.U16(at), type = f.U16(at + 2), count = f.U16(at + 4);
  if (!reserved || *reserved != 0 || !type || *type != 1 || !count) return out;
  const std::size_t entry_size = in_file ? 16 : 14;
  for (std::size_t i = 0; i < *count; ++i) {
    const std::size_t e = at + 6 + i * entry_size;
    const auto w = f.U8(e), h = f.U8(e + 1), bits = f.U16(e + 6), size = f.U32(e + 8);
    const auto where = in_file ? f.U32(e + 12) : f.U16(e + 12);
    if (!w || !h || !bits || !size || !where) return {};
    out.push_back(
        {*w ? static_cast<int>(*w) : 256, *h ? static_cast<int>(*h) : 256, static_cast<int>(*bits), *where, *size});
  }
  return out;
}

// Resources of one type in an executable: (id, file offset, size), in file order.
struct Resource {
  std::uint32_t id;
  std::size_t at, size;
};

std::vector<Resource> NeResources(const Bytes& f, std::size_t ne, std::uint32_t type) {
  std::vector<Resource> out;
  const auto table = f.U16(ne + 0x24);
  if (!table) return out;
  std::size_t at = ne + *table;
  const auto shift = f.U16(at);
  if (!shift || *shift > 16) return out;
  at += 2;
  for (int guard = 0; guard < 1000; ++guard) {
    const auto type_id = f.U16(at), count = f.U16(at + 2);
    if (!type_id || *type_id == 0 || !count) break;
    for (std::size_t i = 0; i < *count; ++i) {
      const std::size_t n = at + 8 + i * 12;
      const auto offset = f.U16(n), length = f.U16(n + 2), id = f.U16(n + 6);
      if (!offset || !length || !id) return {};
      if (*type_id == (0x8000 | type))
        out.push_back(
            {*id & 0x7FFF, static_cast<std::size_t>(*offset) << *shift, static_cast<std::size_t>(*length) << *shift});
    }
    at += 8 + static_cast<std::size_t>(*count) * 12;
  }
  return out;
}

std::vector<Resource> PeResources(const Bytes& f, std::size_t pe, std::uint32_t type) {
  std::vector<Resource> out;
  const auto sections = f.U16(pe + 6), optional_size = f.U16(pe + 20), magic = f.U16(pe + 24);
  if (!sections || !optional_size || !magic) return out;
  const std::size_t dirs = pe + 24 + (*magic == 0x20B ? 112 : 96);
  const auto rva = f.U32(dirs + 2 * 8);
  if (!rva || *rva == 0) return out;
  const std::size_t table = pe + 24 + *optional_size;
  auto to_file = [&](std::uint32_t r) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < *sections; ++i) {
      const std::size_t s = table + i * 40;
      const auto va = f.U32(s + 12), raw_size = f.U32(s + 16), raw = f.U32(s + 20);
      if (!va || !raw_size || !raw) return std::nullopt;
      if (r >= *va && r - *va < *raw_size) return *raw + (r - *va);
    }
    return std::nullopt;
  };
  const auto root = to_file(*rva);
  if (!root) return out;
  // A directory: named and id entries, 8 bytes each, after a 16-byte header.
  auto entries = [&](std::size_t dir) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> e;
    const auto named = f.U16(dir + 12), ids = f.U16(dir + 14);
    if (!named || !ids) return e;
    for (std::size_t i = 0; i < static_cast<std::size_t>(*named) + *ids && i < 4096; ++i) {
      const auto name = f.U32(dir + 16 + i * 8), off = f.U32(dir + 20 + i * 8);
      if (!name || !off) return decltype(e){};
      e.emplace_back(*name, *off);
    }
    return e;
  };
  for (const auto& [t, t_off] : entries(*root)) {
    if (t != type || !(t_off & 0x80000000u)) continue;
    for (const auto& [id, n_off] : entries(*root + (t_off & 0x7FFFFFFFu))) {
      std::uint32_t leaf = n_off;
      if (leaf & 0x80000000u) {  // a directory of languages: the first one
        const auto langs = entries(*root + (leaf & 0x7FFFFFFFu));
        if (langs.empty() || (langs[0].second & 0x80000000u)) continue;
        leaf = langs[0].second;
      }
      const auto data_rva = f.U32(*root + leaf), size = f.U32(*root + leaf + 4);
      if (!data_rva || !size) continue;
      const auto at = to_file(*data_rva);
      if (!at) continue;
      out.push_back({(id & 0x80000000u) ? 0 : id, *at, *size});  // a named group needs no number
    }
  }
  return out;
}

constexpr std::uint32_t kIconResource = 3, kGroupResource = 14;

// The icons of a file: for each, how to decode its best image; nothing when
// the file is no icon file, program or library.
std::optional<std::vector<std::pair<std::size_t, std::size_t>>> IconsOf(const Bytes& f) {
  std::vector<std::pair<std::size_t, std::size_t>> icons;  // (offset, size) of each icon's best image
  const auto reserved = f.U16(0), type = f.U16(2);
  if (reserved && *reserved == 0 && type && *type == 1) {
    // An .ICO file is one icon, whatever number of images it holds.
    const auto best = Best(Entries(f, 0, true));
    if (!best) return std::nullopt;
    icons.emplace_back(best->at, best->size);
    return icons;
  }
  if (!f.Has(0, 2) || std::memcmp(f.At(0), "MZ", 2) != 0) return std::nullopt;
  const auto header = f.U32(0x3C);
  if (!header || !f.Has(*header, 4)) return std::nullopt;
  std::vector<Resource> groups, images;
  if (std::memcmp(f.At(*header), "NE", 2) == 0) {
    groups = NeResources(f, *header, kGroupResource);
    images = NeResources(f, *header, kIconResource);
  } else if (std::memcmp(f.At(*header), "PE\0\0", 4) == 0) {
    groups = PeResources(f, *header, kGroupResource);
    images = PeResources(f, *header, kIconResource);
  } else {
    return std::nullopt;  // a DOS program: it holds no icons
  }
  for (const Resource& g : groups) {
    const auto best = Best(Entries(f, g.at, false));
    std::pair<std::size_t, std::size_t> where{0, 0};
    for (const Resource& i : images) {
      if (best && i.id == best->at) where = {i.at, i.size};
    }
    icons.push_back(where);
  }
  return icons;
}

}  // namespace

std::optional<std::size_t> IconCount(const std::uint8_t* data, std::size_t size) {
  const Bytes f(std::vector<std::uint8_t>(data, data + size));
  const auto icons = IconsOf(f);
  if (!icons) return std::nullopt;
  return icons->size();
}

std::optional<Picture> IconPicture(const std::uint8_t* data, std::size_t size, std::size_t index) {
  const Bytes f(std::vector<std::uint8_t>(data, data + size));
  const auto icons = IconsOf(f);
  if (!icons || index >= icons->size()) return std::nullopt;
  const auto [at, length] = (*icons)[index];
  return length ? DecodeImage(f, at, length) : std::nullopt;
}

}  // namespace plat
