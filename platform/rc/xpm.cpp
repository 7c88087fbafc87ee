// XPM reader: see xpm.h.
#include "rc/xpm.h"

#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace rc {
namespace {

// The C string literals of the file, in order, each with its line.
std::vector<std::pair<std::string, int>> Literals(const std::string& file, const std::string& text) {
  std::vector<std::pair<std::string, int>> out;
  int line = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') ++line;
    else if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      // The search starts two characters on, so the star that opens the comment cannot also close
      // it. Skipping the comment whole keeps a quote inside it from opening a literal.
      const auto end = text.find("*/", i + 2);
      if (end == std::string::npos) throw CompileError(file, line, "unterminated comment");
      // The jump below passes over these characters, so their newlines are counted here to keep
      // later error lines right.
      for (std::size_t j = i; j < end; ++j) line += text[j] == '\n';
      i = end + 1;
    } else if (text[i] == '"') {
      const auto end = text.find('"', i + 1);
      if (end == std::string::npos) throw CompileError(file, line, "unterminated string");
      out.emplace_back(text.substr(i + 1, end - i - 1), line);
      // Stop on the closing quote; the loop's own step passes it, or it would open another
      // literal.
      i = end;
    }
  }
  return out;
}

bool ParseColour(std::string spec, std::uint32_t& argb) {
  for (auto& c : spec) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (spec == "none" || spec == "transparent") {
    argb = 0;
    return true;
  }
  if (spec == "black") {
    argb = 0xFF000000u;
    return true;
  }
  if (spec == "white") {
    argb = 0xFFFFFFFFu;
    return true;
  }
  // With n digits per channel the length is 3n + 1, so #RGB has 4 characters and #RRGGBB has 7.
  if (spec.size() < 4 || spec[0] != '#' || (spec.size() - 1) % 3 != 0) return false;
  const std::size_t n = (spec.size() - 1) / 3;  // hex digits per channel
  if (n > 4) return false;
  std::uint32_t rgb = 0;
  for (int ch = 0; ch < 3; ++ch) {
    const std::string digits = spec.substr(1 + ch * n, n);
    // Checked first because stoul would throw its own exception on text without digits, and would
    // accept a sign or a 0x prefix.
    if (digits.find_first_not_of("0123456789abcdef") != std::string::npos) return false;
    unsigned v = static_cast<unsigned>(std::stoul(digits, nullptr, 16));
    // Scale to 8 bits: one digit doubles (#F00 is #FF0000), more are cut.
    if (n == 1) v = v * 17;
    else v >>= 4 * (n - 2);
    rgb = (rgb << 8) | (v & 0xFF);
  }
  argb = 0xFF000000u | rgb;
  return true;
}

}  // namespace

// Literals are taken by position: the header, then the colours, then the rows. `image` stays
// untouched until the palette is read, but a bad row throws after some of it has been filled.
void ReadXpm(const std::string& file, Image& image) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw CompileError(file, 0, "cannot open the image");
  std::ostringstream all;
  all << in.rdbuf();
  const auto lits = Literals(file, all.str());
  if (lits.empty()) throw CompileError(file, 0, "no XPM data");

  std::istringstream head(lits[0].first);
  int w = 0, h = 0, colours = 0, cpp = 0;
  if (!(head >> w >> h >> colours >> cpp) || w <= 0 || h <= 0 || w > 256 || h > 256 || colours <= 0 || cpp <= 0 ||
      cpp > 4) {
    throw CompileError(file, lits[0].second, "malformed XPM header");
  }
  int hx = 0, hy = 0;
  // Without a fifth number the hot spot stays 0,0; an x without a y is an error.
  if (head >> hx) {
    if (!(head >> hy) || hx < 0 || hy < 0 || hx >= w || hy >= h) {
      throw CompileError(file, lits[0].second, "hot spot outside the image");
    }
  }
  // This makes the indexing below valid: 2 colours and 16 rows need 19 literals. Extra ones are
  // ignored.
  if (static_cast<int>(lits.size()) < 1 + colours + h) {
    throw CompileError(file, lits.back().second, "XPM data ends early");
  }

  std::map<std::string, std::uint32_t> palette;
  for (int i = 1; i <= colours; ++i) {
    const auto& [text, line] = lits[i];
    if (static_cast<int>(text.size()) < cpp) throw CompileError(file, line, "malformed colour");
    // The key is cut off by position, not by spaces, since a space can itself be a key character.
    std::istringstream keys(text.substr(cpp));
    std::string key, value;
    bool found = false;
    std::uint32_t argb = 0;
    while (keys >> key >> value) {
      // Values for other keys are read and passed over; if 'c' occurs twice, the last one counts.
      if (key == "c") {
        if (!ParseColour(value, argb)) throw CompileError(file, line, "unknown colour '" + value + "'");
        found = true;
      }
    }
    if (!found) throw CompileError(file, line, "colour without a 'c' value");
    palette[text.substr(0, cpp)] = argb;
  }

  image.width = static_cast<std::uint16_t>(w);
  image.height = static_cast<std::uint16_t>(h);
  image.hot_x = static_cast<std::uint16_t>(hx);
  image.hot_y = static_cast<std::uint16_t>(hy);
  image.pixels.clear();
  image.pixels.reserve(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const auto& [row, line] = lits[1 + colours + y];
    // An exact length keeps each substr below whole: 32 pixels at 2 characters each need 64.
    if (static_cast<int>(row.size()) != w * cpp) throw CompileError(file, line, "row of the wrong width");
    for (int x = 0; x < w; ++x) {
      const auto it = palette.find(row.substr(static_cast<std::size_t>(x) * cpp, cpp));
      if (it == palette.end()) throw CompileError(file, line, "pixel of no colour");
      image.pixels.push_back(it->second);
    }
  }
}

}  // namespace rc
