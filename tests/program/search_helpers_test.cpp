// The matcher and the path helpers of the search, with the cases that
// decide what a search finds and what a line reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "search/matcher.h"
#include "search/resultline.h"
#include "search/textutil.h"
#include "slots/appslot.h"

namespace {

// One row of the wildcard table. MatchFileName answers 0 for a match, so `matches` holds the
// reverse of its return value.
struct MatchCase {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(MatchFileName, FollowsTheEightThreeWildcardRules) {
  const MatchCase cases[] = {
      {"*.*", "README.TXT", true},
      {"*.*", "README", true},
      {"*.*", ".", true},
      {"*", "README", true},
      {"*", "README.TXT", false},
      {"A*", "A", true},
      {"A*", "ABCDEFGH", true},
      {"A*", "A.TXT", false},
      {"A*", "BA", false},
      {"AB??", "AB", true},
      {"AB??", "ABC", true},
      {"AB??", "ABCD", true},
      {"AB??", "ABCDE", false},
      {"ABC", "ABCD", false},
      {"ABCD", "ABC", false},
      {"A?C", "AC", false},
      {"A?C", "ABC", true},
      {"A*B.TXT", "AXYZ.TXT", true},
      {"A*B.TXT", "A.TXT", true},
      {"A*B.TXT", "B.TXT", false},
      {"????????.TXT", "AB.TXT", true},
      {"????????.TXT", "ABCDEFGH.TXT", true},
      {"????????.TXT", "AB.DOC", false},
      {"*.TXT", "README.TXT", true},
      {"*.TXT", "README.TX", false},
      {"*.TX?", "README.TX", true},
      {"*.T", "A.TXT", false},
      {"README.*", "README", true},
      // LONGFILENAME.TXT splits as LONGFILE, NAM and no dot: no 8.3 name has that.
      {"LONGFILENAME.TXT", "LONGFILE.NAM", false},
      {"LONGFILENAME.TXT", "LONGFILE", false},
      {"\x95\x5C*.TXT", "\x95\x5C\x8E\x86.TXT", true},  // 表*.TXT finds 表紙.TXT
      {"\x95\x5C*.TXT", "\x8E\x86.TXT", false},
      {"?\x8E\x86.TXT", "\x95\x5C\x8E\x86.TXT", false},  // ? is one byte, not one character
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(MatchFileName(c.pattern, c.name) == 0, c.matches) << c.pattern << " against " << c.name;
  }
  // The cached split follows a change of pattern.
  EXPECT_EQ(MatchFileName("*.DOC", "A.DOC"), 0);
  // The name is the one matched just above and only the pattern differs, so a split left over from
  // *.DOC would give 0 again. This also pins the no-match value at 1.
  EXPECT_EQ(MatchFileName("*.TXT", "A.DOC"), 1);
}

// The text is folded in place. A trail byte can have the value of a letter: folding the 0x61 in
// 0x88 0x61 would give 0x88 0x41, a different character.
TEST(UppercasePattern, TouchesOnlySingleByteLetters) {
  char text[32];
  std::strcpy(text, "*.txt");
  UppercasePattern(text);
  EXPECT_STREQ(text, "*.TXT");
  EXPECT_EQ(MatchFileName(text, "README.TXT"), 0) << "*.txt typed in lower case finds README.TXT";
  // ア is 0x83 0x41 and ｱ the single byte 0xB1: neither changes; a trail 'a' would be 0x61.
  std::strcpy(text,
              "a\x83\x41\xB1"
              "b\x88\x61");
  UppercasePattern(text);
  // The literals are broken before B because B is a hex digit and would otherwise be read as part
  // of the \xB1 escape.
  EXPECT_STREQ(text,
               "A\x83\x41\xB1"
               "B\x88\x61");
}

// The separator goes to neither half, so a file in a root gives "C:" and not "C:\". A.TXT and
// \A.TXT both give an empty directory and cannot be told apart afterwards.
TEST(SplitPath, SplitsAtTheLastRealBackslash) {
  struct Case {
    const char* path;
    const char* dir;
    const char* name;
  } cases[] = {
      {"C:\\A\\B.TXT", "C:\\A", "B.TXT"},
      {"C:\\B.TXT", "C:", "B.TXT"},
      {"C:\\RES\\", "C:\\RES", ""},
      {"A.TXT", "", "A.TXT"},
      {"\\A.TXT", "", "A.TXT"},
      {"C:\\\x95\x5C\\A.TXT", "C:\\\x95\x5C", "A.TXT"},  // 表's trail byte is no separator
      {"C:\\\x95\x5C", "C:", "\x95\x5C"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    char name[256], dir[256];
    // Filling both buffers with # makes a half that was not written, or not terminated, show up as
    // a mismatch, above all in the rows that expect an empty string.
    std::memset(name, '#', sizeof name);
    std::memset(dir, '#', sizeof dir);
    SplitPath(c.path, name, dir);
    EXPECT_STREQ(dir, c.dir) << c.path;
    EXPECT_STREQ(name, c.name) << c.path;
  }
}

// A tab marks the name form: the padding before it is dropped and the result is directory,
// backslash, name. A line without a tab is taken as a path and cut at its first space, so "A B"
// becomes "A".
TEST(ResultLineToPath, TurnsNameFormLinesBackIntoPaths) {
  struct Case {
    const char* line;
    const char* path;
  } cases[] = {
      {"AUTOEXEC.BAT\tC:", "C:\\AUTOEXEC.BAT"},
      {"EDIT.COM    \tC:\\DOS", "C:\\DOS\\EDIT.COM"},
      {"\tC:\\DOS", "C:\\DOS\\"},
      {"C:\\DOS\\EDIT.COM", "C:\\DOS\\EDIT.COM"},
      {"A B", "A"},
      {"\x95\x5C.TXT     \tC:\\\x95\x5C", "C:\\\x95\x5C\\\x95\x5C.TXT"},
  };
  for (const Case& c : cases) {
    char line[256];
    std::strcpy(line, c.line);
    ResultLineToPath(line);
    EXPECT_STREQ(line, c.path) << c.line;
  }
}

TEST(PathHelpers, TrailingCharactersAreReadWhole) {
  EXPECT_TRUE(EndsWithBackslash("C:\\"));
  EXPECT_TRUE(EndsWithBackslash("C:\\\x95\x5C\\"));
  EXPECT_FALSE(EndsWithBackslash("C:\\\x95\x5C"));  // ends with 表, whose trail byte is 0x5C
  EXPECT_FALSE(EndsWithBackslash(""));

  char line[8];
  std::strcpy(line, "A\r\n");
  // The return value is the length before trimming: "A\r\n" gives 3 and loses its line feed, and
  // the "A\r" that is left gives 2 and stays as it is.
  EXPECT_EQ(TrimNewline(line), 3);
  EXPECT_STREQ(line, "A\r");
  EXPECT_EQ(TrimNewline(line), 2);
  EXPECT_STREQ(line, "A\r") << "only a line feed is taken";
  line[0] = '\0';
  EXPECT_EQ(TrimNewline(line), 0);

  EXPECT_TRUE(IsSingleByteAt("A\x95", 1)) << "a lead byte at the end stands alone";
  EXPECT_FALSE(IsSingleByteAt("\x95\x5C", 0));
}

// The path needs a drive letter, a colon and a backslash, then at least one component of up to
// eight bytes with an optional extension of one to three. The limits are met from both sides:
// 12345678.123 passes, while 123456789 and A.1234 fail.
TEST(IsWellFormedPath, TakesWhatASearchFindsAndNothingElse) {
  const struct {
    const char* path;
    bool well_formed;
  } cases[] = {
      {"C:\\DOS\\EDIT.COM", true},
      {"C:\\\x95\x5C\\\x95\x5C\x8C\x76.TXT", true},  // 表\表計.TXT: trail bytes 0x5C are no backslashes
      {"D:\\\xB1\xB2.$$$", true},                    // half-width kana, and $ as DOS allows it
      {"C:\\A~1(2)\\X{Y}!.#_", true},
      {"C:\\12345678.123\\B", true},
      {"C:\\", false},
      {"C:DOS\\A", false},
      {"1:\\A", false},
      {"C:\\123456789", false},
      {"C:\\A.1234", false},
      {"C:\\A.B.C", false},
      {"C:\\A\\\\B", false},
      {"C:\\A\\", false},
      {"C:\\A.", false},
      {"C:\\.\\A", false},
      {"C:\\..\\A", false},
      {"C:\\A B", false},
      {"C:\\A\tB", false},
      {"C:\\A\x7F", false},
      {"C:\\A?", false},
      {"C:\\A;B", false},
      {"C:\\A|B", false},
      {"C:\\\"A\"", false},
      {"C:\\A/B", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsWellFormedPath(c.path) != 0, c.well_formed) << c.path;
}

// Leading spaces, tabs and line ends are skipped, and the text is cut in place at the next blank.
// Text of blanks alone becomes empty.
TEST(TrimToFirstWord, KeepsTheFirstWord) {
  struct Case {
    const char* text;
    const char* word;
  } cases[] = {
      {"  C:\\WIN  ", "C:\\WIN"},
      {"\t\r\nC:\\A B", "C:\\A"},
      {"C:\\\x95\x5C\\A.TMD", "C:\\\x95\x5C\\A.TMD"},
      {"   ", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    char text[256];
    std::strcpy(text, c.text);
    TrimToFirstWord(text);
    EXPECT_STREQ(text, c.word) << c.text;
  }
}

}  // namespace
