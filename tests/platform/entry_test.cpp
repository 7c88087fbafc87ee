// The platform's main: host paths on mapped drives reach WinMain as DOS
// paths, other words as they stand, the show state from WinExec, and the
// result of WinMain is the exit status.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(Entry, ArgumentsBecomeTheCommandTail) {
  const fs::path root = fs::temp_directory_path() / ("entry_test_" + std::to_string(getpid()));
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

}  // namespace
