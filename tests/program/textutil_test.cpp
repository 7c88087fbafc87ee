// The program's fixed-buffer copies: truncation on character boundaries,
// always terminated, never a byte beyond the buffer.
#include "search/textutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Copies into the first `size` bytes of a larger guarded array.
std::string Copy(int size, const char* src, const char* before = "") {
  char buf[32];
  std::memset(buf, '#', sizeof buf);
  std::strcpy(buf, before);
  if (*before) AppendText(buf, size, src);
  else CopyText(buf, size, src);
  for (int i = size; i < (int)sizeof buf; ++i) EXPECT_EQ(buf[i], '#') << "byte " << i << " written";
  return buf;
}

TEST(CopyText, NeverSplitsADoubleByteCharacter) {
  const char* hyo = "\x95\x5C";  // 表, whose trail byte is a backslash
  EXPECT_EQ(Copy(3, hyo), hyo);
  EXPECT_EQ(Copy(2, hyo), "");  // only its lead byte would fit
  EXPECT_EQ(Copy(3, "A\x95\x5C"), "A");
  EXPECT_EQ(Copy(4,
                 "A\x95\x5C"
                 "B"),
            "A\x95\x5C");
  EXPECT_EQ(Copy(1, "ABC"), "");
  EXPECT_EQ(Copy(8, "C:\\\x95\x5C\\A"), "C:\\\x95\x5C\\A");
}

TEST(CopyText, TruncatesAndTerminates) {
  EXPECT_EQ(Copy(4, "ABCDEF"), "ABC");
  EXPECT_EQ(Copy(7, "DEF", "ABC"), "ABCDEF");
  EXPECT_EQ(Copy(6, "D\x95\x5C", "ABC"), "ABCD");
  EXPECT_EQ(Copy(5, "A\x95"), "A\x95");  // a lead byte at the end is a byte of its own
}

TEST(IsSingleByteAt, LeadFollowedByTrailIsDoubleByte) {
  EXPECT_FALSE(IsSingleByteAt("\x95\x5C", 0));
  EXPECT_TRUE(IsSingleByteAt("\x95", 0));      // the lead byte is the last byte
  EXPECT_TRUE(IsSingleByteAt("\x95 ", 0));     // no trail byte after it
  EXPECT_TRUE(IsSingleByteAt("\xB1\x5C", 0));  // half-width katakana stands alone
  EXPECT_TRUE(IsSingleByteAt("A", 0));
  EXPECT_TRUE(IsSingleByteAt("", 0));
}

}  // namespace
