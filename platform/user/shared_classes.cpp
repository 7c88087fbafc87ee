// Window classes as registry records (see shared_classes.h). A record is
// lines of "key value"; names are written in hex, so any Shift-JIS byte is safe.
#include "user/shared_classes.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <map>
#include <sstream>

#include "gdi/gdi.h"
#include "kernel/exports.h"
#include "kernel/instances.h"

namespace plat {
namespace {

// A class is written out as text by ClassRecord and rebuilt by ClassFromRecord, which must agree
// on the keys. Handles and addresses mean nothing to another instance, so the procedure goes by
// export name and images by their source, to be loaded again for the receiving instance. Fields
// are read into a map, so their order is free. Unhex undoes the coding of names, two digits to a
// byte, and refuses an odd length.
std::optional<std::string> Unhex(const std::string& hex) {
  if (hex.size() % 2) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    char* end = nullptr;
    const std::string pair = hex.substr(i, 2);
    const long v = std::strtol(pair.c_str(), &end, 16);
    if (*end) return std::nullopt;
    out += static_cast<char>(v);
  }
  return out;
}

// An image that is not found gives an empty source, which the reader takes as no icon or cursor.
std::string ImageSource(WORD handle, HandleKind kind) {
  const Image* image = TheGdi().FindImage(handle, kind);
  return image ? image->source : "";
}

// "#32" becomes the numbered resource 32, anything else a name. A name's pointer is into source,
// so it lasts only as long as that string.
LPCSTR ResourceName(const std::string& source) {
  if (source.size() > 1 && source[0] == '#') return MAKEINTRESOURCE(static_cast<WORD>(std::atoi(source.c_str() + 1)));
  return source.c_str();
}

}  // namespace

std::string ClassRecord(const WindowClass& cls) {
  const char* proc = ExportName(reinterpret_cast<FARPROC>(cls.proc));
  if (!proc) return "";
  std::ostringstream out;
  out << "name " << Hex(cls.name) << "\nproc " << proc << "\nstyle " << cls.style << "\nwndextra " << cls.window_extra
      << "\nicon " << Hex(ImageSource(cls.icon.value, HandleKind::Icon)) << "\ncursor "
      << Hex(ImageSource(cls.cursor.value, HandleKind::Cursor)) << "\nmenuid " << cls.menu_id << "\nmenu "
      << Hex(cls.menu_name) << "\n";
  // Without a brush the line is left out, and the class read back keeps its default background.
  if (const Brush* b = TheGdi().BrushOf(cls.background)) {
    out << "background " << (b->hollow ? "hollow" : std::to_string(b->colour)) << "\n";
  }
  return out.str();
}

std::shared_ptr<WindowClass> ClassFromRecord(const std::string& record, HINSTANCE instance) {
  std::map<std::string, std::string> fields;
  std::istringstream in(record);
  for (std::string line; std::getline(in, line);) {
    // Split at the first blank only, so a value may hold blanks; a line without one is skipped,
    // and a repeated key keeps its last value.
    const std::size_t blank = line.find(' ');
    if (blank != std::string::npos) fields[line.substr(0, blank)] = line.substr(blank + 1);
  }
  // A missing field decodes to an empty string, a damaged one to nullopt; only for the name do
  // both refuse the record.
  auto hex = [&](const char* k) { return Unhex(fields.count(k) ? fields[k] : ""); };
  const auto name = hex("name");
  const FARPROC proc = ExportByName(fields["proc"]);
  if (!name || name->empty() || !proc) return nullptr;
  auto cls = std::make_shared<WindowClass>();
  cls->name = *name;
  cls->proc = reinterpret_cast<WINDOWPROC>(proc);
  cls->instance = instance;
  cls->style = static_cast<UINT>(std::strtoul(fields["style"].c_str(), nullptr, 10));
  // The record is outside text, so the size is held to 0 to 1024: 5000 becomes 1024 and -1 becomes
  // 0.
  cls->window_extra = std::clamp(std::atoi(fields["wndextra"].c_str()), 0, 1024);
  cls->menu_id = static_cast<WORD>(std::atoi(fields["menuid"].c_str()));
  if (auto menu = hex("menu")) cls->menu_name = *menu;
  if (auto icon = hex("icon"); icon && !icon->empty()) cls->icon = LoadIcon(instance, ResourceName(*icon));
  if (auto cursor = hex("cursor"); cursor && !cursor->empty())
    cls->cursor = LoadCursor(instance, ResourceName(*cursor));
  if (const std::string& bg = fields["background"]; !bg.empty()) {
    cls->background = bg == "hollow" ? HBRUSH(GetStockObject(NULL_BRUSH).value)
                                     : CreateSolidBrush(static_cast<COLORREF>(std::strtoul(bg.c_str(), nullptr, 10)));
  }
  return cls;
}

}  // namespace plat
