// C++ emitter for compiled scripts: see emit.h.
#include "rc/emit.h"

#include <cstdio>
#include <sstream>

namespace rc {
namespace {

// A C++ string literal holding exactly `bytes`. Everything outside plain
// printable ASCII is an octal escape, which the compiler's execution
// character set leaves alone; so is '?', so that no trigraph can form.
std::string Literal(const std::string& bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
      out += static_cast<char>(c);
    } else {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\%03o", c);
      out += esc;
    }
  }
  return out + "\"";
}

std::string NameField(const Name& n) {
  return (n.text.empty() ? std::string("nullptr") : Literal(n.text)) + ", " + std::to_string(n.id);
}

std::string Hex(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

void EmitImages(std::ostream& o, const std::vector<Image>& images, const char* prefix) {
  for (std::size_t i = 0; i < images.size(); ++i) {
    o << "const std::uint32_t " << prefix << i << "_pixels[] = {";
    const auto& px = images[i].pixels;
    for (std::size_t p = 0; p < px.size(); ++p) o << (p % 8 ? " " : "\n    ") << Hex(px[p]) << ",";
    o << "\n};\n";
  }
  o << "const rcdata::Image " << prefix << "s[] = {\n";
  for (std::size_t i = 0; i < images.size(); ++i) {
    const Image& im = images[i];
    o << "    {" << NameField(im.name) << ", " << im.width << ", " << im.height << ", " << im.hot_x << ", " << im.hot_y
      << ", " << prefix << i << "_pixels},\n";
  }
  if (images.empty()) o << "    {nullptr, 0, 0, 0, 0, 0, nullptr},\n";
  o << "};\n\n";
}

}  // namespace

std::string EmitCpp(const Script& s) {
  std::ostringstream o;
  o << "// Written by the resource compiler from the program's resource script. Do not edit.\n"
    << "#include \"rc/rcdata.h\"\n\nnamespace {\n\n";

  o << "const rcdata::String strings[] = {\n";
  for (const auto& e : s.strings) {
    o << "    {" << e.id << ", " << Literal(e.text) << ", " << e.text.size() << "},\n";
  }
  if (s.strings.empty()) o << "    {0, nullptr, 0},\n";
  o << "};\n\n";

  for (std::size_t m = 0; m < s.menus.size(); ++m) {
    o << "const rcdata::MenuItem menu" << m << "_items[] = {\n";
    for (const auto& it : s.menus[m].items) {
      o << "    {0x" << std::hex << it.flags << std::dec << ", " << it.id << ", " << Literal(it.text) << "},\n";
    }
    o << "};\n";
  }
  o << "const rcdata::Menu menus[] = {\n";
  for (std::size_t m = 0; m < s.menus.size(); ++m) {
    o << "    {" << NameField(s.menus[m].name) << ", menu" << m << "_items, " << s.menus[m].items.size() << "},\n";
  }
  if (s.menus.empty()) o << "    {nullptr, 0, nullptr, 0},\n";
  o << "};\n\n";

  for (std::size_t a = 0; a < s.accelerators.size(); ++a) {
    o << "const rcdata::Accel accel" << a << "_entries[] = {\n";
    for (const auto& e : s.accelerators[a].entries) {
      o << "    {0x" << std::hex << unsigned(e.flags) << ", 0x" << e.key << std::dec << ", " << e.command << "},\n";
    }
    o << "};\n";
  }
  o << "const rcdata::AccelTable accelerators[] = {\n";
  for (std::size_t a = 0; a < s.accelerators.size(); ++a) {
    o << "    {" << NameField(s.accelerators[a].name) << ", accel" << a << "_entries, "
      << s.accelerators[a].entries.size() << "},\n";
  }
  if (s.accelerators.empty()) o << "    {nullptr, 0, nullptr, 0},\n";
  o << "};\n\n";

  for (std::size_t d = 0; d < s.dialogs.size(); ++d) {
    o << "const rcdata::DialogItem dialog" << d << "_items[] = {\n";
    for (const auto& it : s.dialogs[d].items) {
      o << "    {" << Literal(it.class_name) << ", " << Literal(it.text) << ", " << it.id << ", " << Hex(it.style)
        << ", " << Hex(it.ex_style) << ", " << it.x << ", " << it.y << ", " << it.cx << ", " << it.cy << "},\n";
    }
    if (s.dialogs[d].items.empty()) o << "    {nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0},\n";
    o << "};\n";
  }
  o << "const rcdata::Dialog dialogs[] = {\n";
  for (std::size_t d = 0; d < s.dialogs.size(); ++d) {
    const Dialog& g = s.dialogs[d];
    o << "    {" << NameField(g.name) << ", " << Hex(g.style) << ", " << g.x << ", " << g.y << ", " << g.cx << ", "
      << g.cy << ", " << Literal(g.caption) << ", " << g.font_size << ", " << Literal(g.font_face) << ", dialog" << d
      << "_items, " << g.items.size() << "},\n";
  }
  if (s.dialogs.empty()) o << "    {nullptr, 0, 0, 0, 0, 0, 0, nullptr, 0, nullptr, nullptr, 0},\n";
  o << "};\n\n";

  EmitImages(o, s.icons, "icon");
  EmitImages(o, s.cursors, "cursor");

  o << "const rcdata::Script script = {\n"
    << "    strings, " << s.strings.size() << ", menus, " << s.menus.size() << ", accelerators, "
    << s.accelerators.size() << ",\n    dialogs, " << s.dialogs.size() << ", icons, " << s.icons.size() << ", cursors, "
    << s.cursors.size() << ",\n};\n\n"
    << "[[maybe_unused]] const bool registered = (rcdata::RegisterModuleScript(&script), true);\n\n"
    << "}  // namespace\n";
  return o.str();
}

}  // namespace rc
