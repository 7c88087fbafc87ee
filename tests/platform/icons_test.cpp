// ExtractIcon on files made here: an .ICO with two images (the 32 by 32 one
// is taken), minimal 16-bit and 32-bit programs with two icon groups, a text
// file, a program cut short; and this program's own icons.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/helpers/fixture.h"
#include "gdi/gdi.h"
#include "win16/dos.h"
#include "win16/kernel.h"
#include "win16/shell.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Writes the low 16 bits of v, low byte first, and grows the buffer with zeros when the field lies
// past its end. The builders below can therefore fill fields in any order, and the ones they never
// write stay zero.
void Put16(Bytes& b, std::size_t at, unsigned v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = v & 0xFF;
  b[at + 1] = (v >> 8) & 0xFF;
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}
void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// A 32-bit DIB icon image of one colour (0xRRGGBB), with an all-clear AND mask.
Bytes Dib(int size, std::uint32_t rgb) {
  Bytes b(40, 0);
  Put32(b, 0, 40);
  Put32(b, 4, static_cast<std::uint32_t>(size));
  // An icon's header counts the colour rows and the mask rows together, so the height is twice the
  // size.
  Put32(b, 8, static_cast<std::uint32_t>(size * 2));
  Put16(b, 12, 1);
  Put16(b, 14, 32);
  // Bytes go in as blue, green, red, then 0xFF, so each pixel reads back as a little-endian
  // 0xFFRRGGBB.
  for (int i = 0; i < size * size; ++i)
    Append(b, {static_cast<std::uint8_t>(rgb), static_cast<std::uint8_t>(rgb >> 8),
               static_cast<std::uint8_t>(rgb >> 16), 0xFF});
  // Mask rows hold one bit a pixel and are padded to 4 bytes: a 16-pixel row needs 2 bytes but
  // takes 4.
  b.resize(b.size() + static_cast<std::size_t>((size + 31) / 32 * 4 * size), 0);
  return b;
}

// A group directory entry list: (size, id) per image; file = 16-byte entries with offsets.
Bytes Group(const std::vector<std::pair<int, std::uint32_t>>& images, bool file,
            const std::vector<Bytes>* data = nullptr) {
  Bytes b;
  Put16(b, 0, 0);
  Put16(b, 2, 1);
  Put16(b, 4, static_cast<unsigned>(images.size()));
  // Image data is taken to follow the directory at once, in the order listed, so the caller must
  // append it that way. For two images the first starts at 6 + 2 * 16 = 38, and after 1128 bytes
  // the second at 1166.
  std::size_t offset = 6 + images.size() * 16;
  for (std::size_t i = 0; i < images.size(); ++i) {
    const std::size_t e = 6 + i * (file ? 16 : 14);
    b.resize(e + (file ? 16 : 14), 0);
    b[e] = static_cast<std::uint8_t>(images[i].first);
    b[e + 1] = static_cast<std::uint8_t>(images[i].first);
    Put16(b, e + 4, 1);
    Put16(b, e + 6, 32);
    Put32(b, e + 8, data ? static_cast<std::uint32_t>((*data)[i].size()) : 40);
    if (file) {
      Put32(b, e + 12, static_cast<std::uint32_t>(offset));
      offset += (*data)[i].size();
    } else {
      Put16(b, e + 12, images[i].second);
    }
  }
  return b;
}

struct Res {
  std::uint32_t type, id;
  Bytes data;
};

// A minimal 32-bit program: one section holding the resource tree.
Bytes Pe(const std::vector<Res>& resources) {
  Bytes b(0x40, 0);
  b[0] = 'M';
  b[1] = 'Z';
  Put32(b, 0x3C, 0x40);
  const std::size_t pe = 0x40;
  Append(b, {'P', 'E', 0, 0});
  Put16(b, pe + 4, 0x14C);
  Put16(b, pe + 6, 1);       // one section
  Put16(b, pe + 20, 224);    // size of the optional header
  Put16(b, pe + 24, 0x10B);  // PE32
  const std::size_t dirs = pe + 24 + 96;
  const std::size_t sections = pe + 24 + 224;
  // The section is loaded at va but lies in the file at raw. The headers end at 0x160, so the
  // later resize to raw only pads.
  const std::uint32_t va = 0x1000, raw = 0x200;
  // The tree: root (types) -> ids -> one language -> data entry.
  std::vector<std::uint32_t> types;
  for (const Res& r : resources) {
    if (std::find(types.begin(), types.end(), r.type) == types.end()) types.push_back(r.type);
  }
  Bytes t;  // the tree, at offset 0 of the section
  // Lays out one directory: a 16-byte header, with the number of id entries at offset 14, and 8
  // bytes for each entry. The max keeps a call from shortening the tree.
  auto dir = [&](std::size_t at, unsigned ids) {
    t.resize(std::max(t.size(), at + 16 + ids * 8), 0);
    Put16(t, at + 14, ids);
  };
  dir(0, static_cast<unsigned>(types.size()));
  std::size_t next = 16 + types.size() * 8;
  std::vector<std::size_t> data_entries;
  std::vector<const Res*> order;
  for (std::size_t ti = 0; ti < types.size(); ++ti) {
    std::vector<const Res*> of;
    for (const Res& r : resources) {
      if (r.type == types[ti]) of.push_back(&r);
    }
    Put32(t, 16 + ti * 8, types[ti]);
    // The high bit says that the offset, counted from the start of the section, leads to another
    // directory and not to a data entry.
    Put32(t, 20 + ti * 8, 0x80000000u | static_cast<std::uint32_t>(next));
    const std::size_t names = next;
    dir(names, static_cast<unsigned>(of.size()));
    next = names + 16 + of.size() * 8;
    for (std::size_t ni = 0; ni < of.size(); ++ni) {
      Put32(t, names + 16 + ni * 8, of[ni]->id);
      Put32(t, names + 20 + ni * 8, 0x80000000u | static_cast<std::uint32_t>(next));
      // Each resource takes 40 bytes here: a language directory with one entry (24) and its data
      // entry (16).
      dir(next, 1);
      Put32(t, next + 16, 0x411);
      Put32(t, next + 20, static_cast<std::uint32_t>(next + 24));  // the data entry follows
      t.resize(next + 24 + 16, 0);
      data_entries.push_back(next + 24);
      order.push_back(of[ni]);
      next += 24 + 16;
    }
  }
  // Data goes in only after the whole tree is laid out, so the offsets above stay valid. A data
  // entry holds an address in the loaded image, hence va is added; t.size() must be read before
  // the append moves it.
  for (std::size_t i = 0; i < order.size(); ++i) {
    Put32(t, data_entries[i], va + static_cast<std::uint32_t>(t.size()));
    Put32(t, data_entries[i] + 4, static_cast<std::uint32_t>(order[i]->data.size()));
    Append(t, order[i]->data);
  }
  // Directory entries are 8 bytes each and the resource one has index 2, which gives offset 16.
  Put32(b, dirs + 16, va);
  Put32(b, dirs + 20, static_cast<std::uint32_t>(t.size()));
  b.resize(sections + 40, 0);
  std::memcpy(&b[sections], ".rsrc", 5);
  Put32(b, sections + 8, static_cast<std::uint32_t>(t.size()));
  Put32(b, sections + 12, va);
  Put32(b, sections + 16, static_cast<std::uint32_t>(t.size()));
  Put32(b, sections + 20, raw);
  b.resize(raw, 0);
  Append(b, t);
  return b;
}

// A minimal 16-bit program: the resource table in 16-byte units.
Bytes Ne(const std::vector<Res>& resources) {
  Bytes b(0x40, 0);
  b[0] = 'M';
  b[1] = 'Z';
  Put32(b, 0x3C, 0x40);
  Append(b, {'N', 'E'});
  b.resize(0x80, 0);
  // The offset is counted from the NE header at 0x40, not from the start of the file.
  Put16(b, 0x40 + 0x24, 0x40);  // the table at 0x80
  Bytes table;
  // The shift count: offsets and lengths in the table are in units of 1 << 4 bytes.
  Put16(table, 0, 4);
  std::vector<std::uint32_t> types;
  for (const Res& r : resources) {
    if (std::find(types.begin(), types.end(), r.type) == types.end()) types.push_back(r.type);
  }
  // The table starts at 0x80 and must end before this point, or the data copied in below would
  // overwrite it. Five resources of two types need 2 + 2 * 8 + 5 * 12 + 2 = 80 bytes, ending at
  // 0xD0.
  std::size_t data_at = 0x200;
  std::vector<std::pair<std::size_t, const Res*>> placed;
  std::size_t at = 2;
  for (std::uint32_t type : types) {
    std::vector<const Res*> of;
    for (const Res& r : resources) {
      if (r.type == type) of.push_back(&r);
    }
    // The high bit marks the type as a number and not the offset of a name; the ids below carry it
    // too.
    Put16(table, at, 0x8000 | type);
    Put16(table, at + 2, static_cast<unsigned>(of.size()));
    table.resize(at + 8, 0);
    at += 8;
    for (const Res* r : of) {
      // Rounded up to whole units: 4264 bytes become 267 units, so data placed at 0x200 is
      // followed by the next at 4784, unit 299.
      const std::size_t units = (r->data.size() + 15) / 16;
      Put16(table, at, static_cast<unsigned>(data_at / 16));
      Put16(table, at + 2, static_cast<unsigned>(units));
      Put16(table, at + 6, 0x8000 | r->id);
      table.resize(at + 12, 0);
      placed.emplace_back(data_at, r);
      data_at += units * 16;
      at += 12;
    }
  }
  Put16(table, at, 0);
  b.resize(0x80);
  Append(b, table);
  for (const auto& [where, r] : placed) {
    // Gaps between resources are filled with zeros, but the last one is not padded, so the file
    // can end before the length its table entry gives.
    if (b.size() < where + r->data.size()) b.resize(where + r->data.size(), 0);
    std::memcpy(&b[where], r->data.data(), r->data.size());
  }
  return b;
}

class Icons : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testhelpers::FreshTestDirectory("icons_test");
    testhelpers::MapDrives("C=" + root.string() + ";Z=/");
  }
  void TearDown() override { fs::remove_all(root); }
  // The temporary stream is closed at the end of the statement, so the file is complete before its
  // DOS path is returned. Writing the same name again replaces the file.
  std::string Write(const std::string& name, const Bytes& b) {
    std::ofstream(root / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    return "C:\\" + name;
  }
  // The colour at the icon's middle.
  std::uint32_t Middle(HICON icon) {
    const plat::Image* image = plat::TheGdi().FindImage(icon.value, plat::HandleKind::Icon);
    // The index assumes rows of 32 pixels. The top byte is masked off, and 0xDEAD, a colour no
    // test uses, stands for a missing image.
    return image ? image->pixels[16 * 32 + 16] & 0xFFFFFF : 0xDEAD;
  }
  fs::path root;
};

TEST_F(Icons, IcoFileTakesItsBestImage) {
  const std::vector<Bytes> images = {Dib(16, 0xFF0000), Dib(32, 0x0000FF)};
  Bytes ico = Group({{16, 0}, {32, 0}}, true, &images);
  Append(ico, images[0]);
  Append(ico, images[1]);
  const std::string path = Write("TWO.ICO", ico);
  // Index 0xFFFF asks for the number of icons. The two images are sizes of one icon, so the count
  // is 1 and index 1 below finds nothing.
  EXPECT_EQ(ExtractIcon(HINSTANCE(), path.c_str(), 0xFFFF).value, 1) << "one icon";
  HICON icon = ExtractIcon(HINSTANCE(), path.c_str(), 0);
  // A real handle must be above 1, since 1 is the answer for a file that holds no icons.
  ASSERT_GT(icon.value, 1);
  EXPECT_EQ(Middle(icon), 0x0000FFu) << "the 32 by 32 image";
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_FALSE(ExtractIcon(HINSTANCE(), path.c_str(), 1));
}

TEST_F(Icons, ProgramsOfBothKindsGiveTheirGroups) {
  // Type 3 is an icon image and type 14 a group that names images by id. Icons are counted by
  // group, so these five resources make two. Group 101 lists its 16 by 16 image first, so taking
  // the first entry would fail.
  const std::vector<Res> resources = {{3, 1, Dib(32, 0x00FF00)},
                                      {3, 2, Dib(32, 0xFF00FF)},
                                      {3, 3, Dib(16, 0x123456)},
                                      {14, 100, Group({{32, 1}}, false)},
                                      {14, 101, Group({{16, 3}, {32, 2}}, false)}};
  for (const std::string& path : {Write("PROG32.EXE", Pe(resources)), Write("PROG16.EXE", Ne(resources))}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(ExtractIcon(HINSTANCE(), path.c_str(), 0xFFFF).value, 2);
    HICON a = ExtractIcon(HINSTANCE(), path.c_str(), 0), b = ExtractIcon(HINSTANCE(), path.c_str(), 1);
    EXPECT_EQ(Middle(a), 0x00FF00u);
    EXPECT_EQ(Middle(b), 0xFF00FFu) << "the group's 32 by 32 image";
    EXPECT_FALSE(ExtractIcon(HINSTANCE(), path.c_str(), 2)) << "beyond the icons";
    DestroyIcon(a);
    DestroyIcon(b);
  }
}

TEST_F(Icons, OtherFilesAndDamagedOnes) {
  const std::string text = Write("A.TXT", {'h', 'e', 'l', 'l', 'o'});
  EXPECT_EQ(ExtractIcon(HINSTANCE(), text.c_str(), 0).value, 1) << "not an icon file";
  EXPECT_EQ(ExtractIcon(HINSTANCE(), "C:\\NONE.EXE", 0).value, 1);
  EXPECT_EQ(ExtractIcon(HINSTANCE(), text.c_str(), 0xFFFF).value, 0) << "no icon to count";
  EXPECT_EQ(ExtractIcon(HINSTANCE(), "C:\\NONE.EXE", 0xFFFF).value, 0);
  const Bytes pe = Pe({{3, 1, Dib(32, 0x00FF00)}, {14, 100, Group({{32, 1}}, false)}});
  // The whole file is 4956 bytes. Half of it ends within the image's pixels, 10 bytes less within
  // the 20-byte group, 0x41 just after the P of the signature, and 3 within the DOS header.
  for (std::size_t cut : {pe.size() / 2, pe.size() - 10, std::size_t{0x41}, std::size_t{3}}) {
    const std::string path = Write("CUT.EXE", Bytes(pe.begin(), pe.begin() + static_cast<std::ptrdiff_t>(cut)));
    const HICON count = ExtractIcon(HINSTANCE(), path.c_str(), 0xFFFF);
    const HICON icon = ExtractIcon(HINSTANCE(), path.c_str(), 0);
    // Either 0 or 1 passes; what must not come back is a real handle or a larger count.
    EXPECT_LE(count.value, 1) << cut;
    EXPECT_LE(icon.value, 1) << cut;  // no icon from a file cut short, and no crash
  }
}

TEST_F(Icons, ThisProgramsOwnIcons) {
  char self[256];
  ASSERT_GT(GetModuleFileName(HINSTANCE(), self, sizeof self), 0);
  // Valid indices are thus 0 to 2, and index 3 at the end is the first one past them.
  EXPECT_EQ(ExtractIcon(HINSTANCE(), self, 0xFFFF).value, 3);
  HICON about = ExtractIcon(HINSTANCE(), self, 0);
  ASSERT_GT(about.value, 1);
  const plat::Image* image = plat::TheGdi().FindImage(about.value, plat::HandleKind::Icon);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->name, "IconAbout");
  DestroyIcon(about);
  EXPECT_FALSE(ExtractIcon(HINSTANCE(), self, 3));
}

}  // namespace
