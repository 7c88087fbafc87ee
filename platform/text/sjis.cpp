// Shift-JIS classes and conversion: see sjis.h. The conversion is iconv's
// "CP932"; one converter per direction and thread is kept open, and pure
// ASCII, the common case for file names, is passed through untouched (the
// two sets agree on 0x00-0x7F).
#include "text/sjis.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace plat::sjis {
namespace {

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  std::optional<std::string> Run(std::string_view in) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    std::string out(in.size() * 3 + 4, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t src_left = in.size();
    char* dst = out.data();
    std::size_t dst_left = out.size();
    while (src_left > 0) {
      if (iconv(cd_, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1)) {
        if (errno != E2BIG) return std::nullopt;  // EILSEQ or EINVAL: no form there
        const std::size_t used = out.size() - dst_left;
        out.resize(out.size() * 2);
        dst = out.data() + used;
        dst_left = out.size() - used;
      }
    }
    out.resize(out.size() - dst_left);
    return out;
  }

 private:
  iconv_t cd_;
};

}  // namespace

bool IsAscii(std::string_view text) {
  // Eight bytes at a time: every host name of a directory passes here.
  std::uint64_t any = 0;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    any |= word;
  }
  for (; i < text.size(); ++i) any |= static_cast<unsigned char>(text[i]);
  return (any & 0x8080808080808080ull) == 0;
}

std::size_t FitPrefix(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();  // a text ends where its last character does
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t n = CharLength(text, pos);
    if (pos + n > limit) break;
    pos += n;
  }
  return pos;
}

bool IsUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n;
    unsigned cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      n = 1, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3, cp = c & 0x07;
    } else {
      return false;
    }
    if (s.size() - i <= n) return false;  // cut short
    for (std::size_t k = 1; k <= n; ++k) {
      const auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (t & 0x3F);
    }
    if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += n + 1;
  }
  return true;
}

std::optional<std::string> ToUtf8(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  thread_local Converter converter("UTF-8", "CP932");
  return converter.Run(text);
}

std::optional<std::string> FromUtf8(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  thread_local Converter converter("CP932", "UTF-8");
  return converter.Run(text);
}

}  // namespace plat::sjis
