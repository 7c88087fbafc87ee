// text/uri-list as drag sources send it and targets read it: file URIs of
// this machine become host paths, everything else is left out; host paths
// go out percent-encoded, CR LF after each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "user/urilist.h"

namespace {

using Paths = std::vector<std::string>;

TEST(UriList, FileUrisOfThisMachineAreTakenAndTheRestLeftOut) {
  const struct {
    const char* list;
    Paths paths;
  } cases[] = {
      {"file:///home/me/a.txt\r\n", {"/home/me/a.txt"}},
      {"file:///a\nfile:///b", {"/a", "/b"}},  // LF alone, and no end on the last line
      {"file://localhost/a\r\nfile://THISHOST/b\r\nfile://other/c\r\n", {"/a", "/b"}},
      {"FILE:/x\r\n", {"/x"}},  // one slash and capitals are still file URIs
      {"# a comment\r\n\r\nfile:///a\r\n", {"/a"}},
      {"file:///My%20Report.final.pdf\r\n", {"/My Report.final.pdf"}},
      {"file:///%E8%A1%A8.TXT\r\n", {"/\xE8\xA1\xA8.TXT"}},  // 表, as UTF-8 bytes
      {"https://example.com/a.txt\r\n", {}},
      {"file:///a%00b\r\nfile:///ok\r\n", {"/ok"}},  // an escaped NUL names no file
      {"file:///a%2Fb\r\n", {}},                     // nor does an escaped slash
      {"file:///a%2\r\nfile:///a%zz\r\n", {}},       // broken escapes
      {"file://\r\nfile:relative\r\nfile:///a?q\r\nfile:///a#f\r\n", {}},
  };
  for (const auto& c : cases) {
    const auto got = plat::urilist::Read(c.list, "thishost");
    ASSERT_TRUE(got) << c.list;
    EXPECT_EQ(*got, c.paths) << c.list;
  }
  const auto nul = plat::urilist::Read(std::string("file:///a\0b\r\n", 13), "");
  ASSERT_TRUE(nul);
  EXPECT_TRUE(nul->empty()) << "a raw NUL inside a URI";
}

TEST(UriList, AListThatIsNotUtf8IsRefusedWhole) {
  for (const char* list :
       {"file:///\x95\x5C.TXT\r\n", "file:///a\xC0\xAF\r\n", "file:///\xED\xA0\x80\r\n", "file:///\xE8\xA1"}) {
    EXPECT_FALSE(plat::urilist::Read(list, "")) << list;
  }
}

TEST(UriList, WrittenPathsArePercentEncodedAndReadBackTheSame) {
  const Paths paths = {"/home/me/My Report.final.pdf", "/tmp/\xE8\xA1\xA8 100%.TXT", "/a?b#c\r\n"};
  const std::string list = plat::urilist::Write(paths);
  EXPECT_EQ(list,
            "file:///home/me/My%20Report.final.pdf\r\n"
            "file:///tmp/%E8%A1%A8%20100%25.TXT\r\n"
            "file:///a%3Fb%23c%0D%0A\r\n");
  EXPECT_EQ(plat::urilist::Read(list, ""), paths);
}

}  // namespace
