// The platform's main: host paths on mapped drives reach WinMain as DOS
// paths, other words as they stand, the show state from WinExec, and the
// result of WinMain is the exit status.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/helpers/fixture.h"

namespace {

namespace fs = std::filesystem;

TEST(Entry, ArgumentsBecomeTheCommandTail) {
  const fs::path root = testhelpers::FreshDirectory("entry_test");
  fs::create_directories(root / "c/Some Dir");
  std::ofstream(root / "c/Some Dir/result.tmd") << "x";
  const std::string out = (root / "out.txt").string();
  const std::string cmd = "TAIL_OUT=" + out + " TAMROD_SHOW=2 TAMROD_DRIVES='C=" + (root / "c").string() + "' " +
                          TAIL_MAIN + " '" + (root / "c/Some Dir/result.tmd").string() + "' /I 'two words' " +
                          (root / "c/none.tmd").string();
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7) << "WinMain's result";
  std::ifstream in(out);
  std::string tail, show, previous;
  std::getline(in, tail);
  std::getline(in, show);
  std::getline(in, previous);
  EXPECT_EQ(tail.rfind("C:\\SOME~", 0), 0u) << tail;
  EXPECT_NE(tail.find("\\RESULT.TMD /I two words " + (root / "c/none.tmd").string()), std::string::npos) << tail;
  EXPECT_EQ(show, "2");
  fs::remove_all(root);
}

// Only "--help" (-h) and "--version" (-V) alone are answered, before anything else
// (no display, no WinMain); any other word is the program's.
TEST(Entry, HelpAndVersionAloneAreAnsweredOnStandardOutput) {
  const fs::path root = testhelpers::FreshDirectory("entry_usage");
  const std::string out = (root / "out.txt").string(), printed = (root / "printed.txt").string();
  auto run = [&](const std::string& words) {
    fs::remove(out);
    const int status =
        std::system(("env -u DISPLAY TAIL_OUT=" + out + " " + TAIL_MAIN + " " + words + " > " + printed).c_str());
    std::ifstream in(printed);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, text);
  };
  const auto help = run("--help");
  EXPECT_EQ(help.first, 0);
  EXPECT_EQ(help.second.rfind("Usage: tamrod [FILE.TMD | /I]\n", 0), 0u) << help.second;
  for (const char* mentioned : {"TAMROD_DRIVES", "TAMROD_EXTENSIONS", "TAMROD.DAT"}) {
    EXPECT_NE(help.second.find(mentioned), std::string::npos) << mentioned;
  }
  EXPECT_FALSE(fs::exists(out)) << "WinMain never ran";
  for (const char* words : {"--version", "-V"}) {
    const auto version = run(words);
    EXPECT_EQ(version.first, 0) << words;
    EXPECT_EQ(version.second, "tamrod 1.2\n") << words;
  }
  EXPECT_EQ(run("-h"), help) << "the short form";
  for (const char* words : {"--help x", "--helpme", "-H", "-v"}) {
    EXPECT_EQ(run(words).first, 7) << words << ": the program's own";
  }
  fs::remove_all(root);
}

}  // namespace
