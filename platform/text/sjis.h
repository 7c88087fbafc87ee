// Shift-JIS (code page 932), the text of the program and the API: the
// double-byte classes and the conversion to and from UTF-8 at the edges
// (host file names, window titles, input method, argv and environment).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/api.h"

namespace plat::sjis {

constexpr bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
constexpr bool IsTrailByte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// Length of the character at `pos`: 2 for a lead byte followed by a trail
// byte, else 1.
constexpr std::size_t CharLength(std::string_view text, std::size_t pos) {
  return pos + 1 < text.size() && IsLeadByte(static_cast<unsigned char>(text[pos])) &&
                 IsTrailByte(static_cast<unsigned char>(text[pos + 1]))
             ? 2
             : 1;
}

// Whether `text` holds one of the single-byte characters `chars` as a
// character of its own: a trail byte 0x5C of a double-byte character (表 is
// 0x95 0x5C) is no backslash.
constexpr bool HasChar(std::string_view text, std::string_view chars) {
  for (std::size_t i = 0; i < text.size(); i += CharLength(text, i)) {
    if (CharLength(text, i) == 1 && chars.find(text[i]) != std::string_view::npos) return true;
  }
  return false;
}
// Whether the last character of `text` is the single byte `c`.
constexpr bool EndsWithChar(std::string_view text, char c) {
  std::size_t last = std::string_view::npos;
  for (std::size_t i = 0; i < text.size(); i += CharLength(text, i)) last = i;
  return last != std::string_view::npos && last + 1 == text.size() && text[last] == c;
}

// The longest prefix of `text` of at most `limit` bytes that ends on a
// character boundary.
TAMROD_API std::size_t FitPrefix(std::string_view text, std::size_t limit);

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
TAMROD_API bool IsUtf8(std::string_view text);
// Whether every byte is below 0x80 (the same text in UTF-8 and Shift-JIS).
TAMROD_API bool IsAscii(std::string_view text);

// Conversions answer nothing when the text has no form in the other set:
// no byte is ever invented or dropped.
TAMROD_API std::optional<std::string> ToUtf8(std::string_view sjis);
TAMROD_API std::optional<std::string> FromUtf8(std::string_view utf8);
inline std::optional<std::string> FromUtf8(std::u8string_view utf8) {
  return FromUtf8(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}

}  // namespace plat::sjis
