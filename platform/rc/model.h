// The resource compiler's in-memory script: what the parser builds from the
// RC text and the emitter writes out as rcdata (rc/rcdata.h). Texts here are
// already Shift-JIS.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace rc {

// A statement the compiler cannot take: where it stands and why.
class CompileError : public std::runtime_error {
 public:
  CompileError(std::string file, int line, const std::string& reason)
      : std::runtime_error(file + ":" + std::to_string(line) + ": " + reason), file_(std::move(file)), line_(line) {}
  const std::string& file() const { return file_; }
  int line() const { return line_; }

 private:
  std::string file_;
  int line_;
};

struct Name {
  std::string text;  // empty when the resource is named by number
  std::uint16_t id = 0;
};

struct StringEntry {
  std::uint16_t id;
  std::string text;
};

struct MenuItem {
  std::uint16_t flags = 0;  // rcdata::kMenu* bits
  std::uint16_t id = 0;
  std::string text;
};

struct Menu {
  Name name;
  std::vector<MenuItem> items;  // template order, kMenuEnd on each level's last item
};

struct Accel {
  std::uint8_t flags;
  std::uint16_t key;
  std::uint16_t command;
};

struct AccelTable {
  Name name;
  std::vector<Accel> entries;
};

struct DialogItem {
  std::string class_name;
  std::string text;
  std::uint16_t id = 0;
  std::uint32_t style = 0;
  std::uint32_t ex_style = 0;
  std::int16_t x = 0, y = 0, cx = 0, cy = 0;
};

struct Dialog {
  Name name;
  std::uint32_t style = 0;
  std::int16_t x = 0, y = 0, cx = 0, cy = 0;
  std::string caption;
  std::uint16_t font_size = 0;
  std::string font_face;
  std::vector<DialogItem> items;
};

struct Image {
  Name name;
  std::uint16_t width = 0, height = 0;
  std::uint16_t hot_x = 0, hot_y = 0;
  std::vector<std::uint32_t> pixels;  // 0xAARRGGBB
};

struct Script {
  std::vector<StringEntry> strings;
  std::vector<Menu> menus;
  std::vector<AccelTable> accelerators;
  std::vector<Dialog> dialogs;
  std::vector<Image> icons;
  std::vector<Image> cursors;
  std::vector<std::string> files_read;  // the script, its includes and images: for the depfile
};

}  // namespace rc
