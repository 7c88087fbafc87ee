// FindExecutable with a fixture association list and fixture XDG folders,
// never the host's: the list wins, the MIME default is found, an unknown
// type has none, and a path that does not fit is no answer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/helpers/fixture.h"
#include "win16/dos.h"
#include "win16/shell.h"

namespace {

namespace fs = std::filesystem;

class Associations : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testhelpers::FreshTestDirectory("assoc_test");
    fs::create_directories(root / "c/DOC");
    fs::create_directories(root / "c/BIN");
    fs::create_directories(root / "data/mime");
    fs::create_directories(root / "data/applications");
    std::ofstream(root / "c/DOC/readme.txt") << "x";
    std::ofstream(root / "c/DOC/DATA.XYZ") << "x";
    std::ofstream(root / "c/BIN/VIEWER") << "#!/bin/sh\n";
    fs::permissions(root / "c/BIN/VIEWER", fs::perms::owner_all);
    std::ofstream(root / "data/mime/globs2") << "# glob file\n50:text/plain:*.txt\n10:text/x-other:*.t?t\n";
    std::ofstream(root / "data/applications/mimeapps.list") << "[Added Associations]\ntext/plain=other.desktop\n"
                                                               "[Default Applications]\ntext/plain=viewer.desktop;\n";
    std::ofstream(root / "data/applications/viewer.desktop")
        << "[Desktop Entry]\nName=Viewer\nExec=" << (root / "c/BIN/VIEWER").string() << " %F\n";
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_DATA_DIRS", (root / "nowhere").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "nowhere").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (root / "nowhere").c_str(), 1);
    unsetenv("TAMROD_EXTENSIONS");
    testhelpers::MapDrives("C=" + (root / "c").string());
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path root;
};

TEST_F(Associations, TheDesktopDefaultForTheType) {
  char result[100];
  EXPECT_GT(FindExecutable("README.TXT", "C:\\DOC", result, sizeof result), 32u);
  EXPECT_STREQ(result, "C:\\BIN\\VIEWER");
}

// Names whose double-byte characters end in 0x5C (表 ソ 能) hold no backslash.
TEST_F(Associations, NamesWithA5CTrailByteAreNamesNotPaths) {
  for (const char8_t* name : {u8"表.txt", u8"ソ.txt", u8"能.txt", u8"X表Y.txt", u8"日本.txt"}) {
    std::ofstream(root / "c/DOC" / name) << "x";
  }
  fs::create_directories(root / u8"c/表");
  std::ofstream(root / u8"c/表/能.txt") << "x";
  const char* names[] = {"\x95\x5C.TXT", "\x83\x5C.TXT", "\x94\x5C.TXT", "X\x95\x5CY.TXT", "\x93\xFA\x96\x7B.TXT"};
  for (const char* name : names) {
    char result[100] = {};
    EXPECT_GT(FindExecutable(name, "C:\\DOC", result, sizeof result), 32u) << name;
    EXPECT_STREQ(result, "C:\\BIN\\VIEWER") << name;
  }
  // A directory whose last character ends in 0x5C still needs its backslash.
  char result[100] = {};
  EXPECT_GT(FindExecutable("\x94\x5C.TXT", "C:\\\x95\x5C", result, sizeof result), 32u);
  EXPECT_STREQ(result, "C:\\BIN\\VIEWER");
}

// The default application lies where no drive reaches: its bare name, which
// WinExec finds along PATH; one PATH does not find is no answer.
TEST_F(Associations, AProgramNoDriveReachesIsAnsweredByItsNameOnThePath) {
  fs::create_directories(root / "outside/bin");
  std::ofstream(root / "outside/bin/viewer") << "#!/bin/sh\n";
  fs::permissions(root / "outside/bin/viewer", fs::perms::owner_all);
  std::ofstream(root / "data/applications/viewer.desktop") << "[Desktop Entry]\nName=Viewer\nExec=viewer %F\n";
  const std::string path = std::getenv("PATH");
  setenv("PATH", ((root / "outside/bin").string() + ":" + path).c_str(), 1);
  char result[100];
  EXPECT_GT(FindExecutable("README.TXT", "C:\\DOC", result, sizeof result), 32u);
  EXPECT_STREQ(result, "viewer");
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(FindExecutable("README.TXT", "C:\\DOC", result, sizeof result), 31u) << "not on PATH";
}

TEST_F(Associations, ThePlatformsListWins) {
  setenv("TAMROD_EXTENSIONS", "XYZ=C:\\BIN\\VIEWER;txt=Z:\\USR\\BIN\\MOUSEPAD", 1);
  char result[100];
  EXPECT_GT(FindExecutable("C:\\DOC\\README.TXT", nullptr, result, sizeof result), 32u);
  EXPECT_STREQ(result, "Z:\\USR\\BIN\\MOUSEPAD") << "extensions compare without case";
  EXPECT_GT(FindExecutable("DATA.XYZ", "C:\\DOC", result, sizeof result), 32u);
  EXPECT_STREQ(result, "C:\\BIN\\VIEWER");
}

TEST_F(Associations, NoneNoFileAndNoRoom) {
  char result[100];
  EXPECT_EQ(FindExecutable("DATA.XYZ", "C:\\DOC", result, sizeof result), 31u);
  EXPECT_EQ(FindExecutable("NONE.TXT", "C:\\DOC", result, sizeof result), 2u);
  setenv("TAMROD_EXTENSIONS", ("TXT=C:\\" + std::string(120, 'A')).c_str(), 1);
  EXPECT_EQ(FindExecutable("README.TXT", "C:\\DOC", result, sizeof result), 31u) << "no room: no answer, no cut path";
  EXPECT_STREQ(result, "");
}

}  // namespace
