// Shift-JIS classes and conversions at the platform's edges.
#include "text/sjis.h"

#include <gtest/gtest.h>

namespace {

using plat::sjis::FromUtf8;
using plat::sjis::ToUtf8;

// The rows sit on both sides of each class edge, so a range that is off by one fails: 0x80/0x81,
// 0x9F/0xA0, 0xDF/0xE0 and 0xFC/0xFD for lead bytes, 0x3F/0x40 and 0xFC/0xFD for trail bytes, with
// the hole at 0x7F between 0x7E and 0x80.
TEST(Sjis, ByteClassesFollowCodePage932) {
  struct Case {
    unsigned char byte;
    bool lead, trail;
  } cases[] = {
      {0x40, false, true}, {0x5C, false, true}, {0x7E, false, true},  {0x7F, false, false}, {0x80, false, true},
      {0x81, true, true},  {0x9F, true, true},  {0xA0, false, true},  {0xB1, false, true},  {0xDF, false, true},
      {0xE0, true, true},  {0xFC, true, true},  {0xFD, false, false}, {0x20, false, false}, {0x3F, false, false},
  };
  for (const Case& c : cases) {
    // The cast makes a failure print the byte as a number instead of a raw character.
    EXPECT_EQ(plat::sjis::IsLeadByte(c.byte), c.lead) << int(c.byte);
    EXPECT_EQ(plat::sjis::IsTrailByte(c.byte), c.trail) << int(c.byte);
  }
}

TEST(Sjis, ConvertsBothWays) {
  EXPECT_EQ(FromUtf8(u8"表").value(), "\x95\x5C");
  EXPECT_EQ(FromUtf8(u8"ｻｲｽﾞ").value(), "\xBB\xB2\xBD\xDE");
  EXPECT_EQ(FromUtf8("C:\\~A").value(), "C:\\~A");  // ASCII, backslash and tilde stay themselves
  const char8_t* text = u8"検索終了 ｻｲｽﾞ[1.5KB] 表\\";
  const std::string utf8(reinterpret_cast<const char*>(text));
  const auto sjis = FromUtf8(utf8);
  ASSERT_TRUE(sjis);
  // Four kanji at two bytes, a blank, four halfwidth kana at one byte each, seven ASCII
  // characters, a blank, 表 and the backslash: 24 bytes.
  EXPECT_EQ(sjis->size(), 4 * 2 + 1 + 4 + 7 + 1 + 2 + 1u);
  EXPECT_EQ(ToUtf8(*sjis).value(), utf8);
}

TEST(Sjis, RefusesTextWithoutAFormInTheOtherSet) {
  EXPECT_FALSE(FromUtf8("caf\xC3\xA9"));       // é
  EXPECT_FALSE(FromUtf8("\xF0\x9F\x98\x80"));  // an emoji
  EXPECT_FALSE(FromUtf8("\xC3"));              // broken UTF-8
  EXPECT_FALSE(ToUtf8("A\x95"));               // a lead byte without its trail byte
  EXPECT_FALSE(ToUtf8("\x81\x20"));            // a lead byte before a blank
}

TEST(Sjis, FitPrefixNeverSplitsACharacter) {
  // The literal is split because B is a hex digit: written in one piece, \x5CB would be read as a
  // single escape.
  const std::string t =
      "A\x95\x5C"
      "B";  // A表B
  EXPECT_EQ(plat::sjis::FitPrefix(t, 0), 0u);
  EXPECT_EQ(plat::sjis::FitPrefix(t, 1), 1u);
  // Two bytes would end between 0x95 and 0x5C, so the fit falls back to the A alone.
  EXPECT_EQ(plat::sjis::FitPrefix(t, 2), 1u);
  EXPECT_EQ(plat::sjis::FitPrefix(t, 3), 3u);
  EXPECT_EQ(plat::sjis::FitPrefix(t, 9), 4u);
}

}  // namespace

namespace {

TEST(SjisPaths, ABackslashIsACharacterOfItsOwnNeverATrailByte) {
  using plat::sjis::EndsWithChar;
  using plat::sjis::HasChar;
  const struct {
    const char* text;
    bool has_backslash, ends_with_backslash;
  } cases[] = {
      {"\x95\x5C.TXT", false, false},  // 表.TXT
      {"C:\\\x95\x5C", true, false},   // C:\表
      {"C:\\\x95\x5C\\", true, true},
      {"X\x83\x5CY", false, false},  // XソY
      {"\\", true, true},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HasChar(c.text, "\\"), c.has_backslash) << c.text;
    EXPECT_EQ(EndsWithChar(c.text, '\\'), c.ends_with_backslash) << c.text;
  }
  // The second argument is a set of characters, and one of them is enough: here the colon matches
  // and the backslash does not.
  EXPECT_TRUE(HasChar("A:B", "\\:"));
}

}  // namespace
