// The main of every test binary: GoogleTest's, with one temporary folder
// for the whole process (TestRoot). The program's data folder
// ($XDG_DATA_HOME) and every fixture folder lie in it, so that no test
// writes into the home folder of whoever runs the suite, no two tests share
// a history of saved files, and a run leaves nothing behind in /tmp.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testhelpers {

std::filesystem::path TestRoot() {
  static const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("tamrod_test_" + std::to_string(getpid()));
  return root;
}

}  // namespace testhelpers

namespace {

bool g_passed = false;

// Runs after the destructors of the layers' statics made during the tests
// (it is registered before them): the DOS layer writes its book of names
// into the data folder as it goes away. A failed run's folder stays, to be
// looked at.
void RemoveTestRoot() {
  if (!g_passed) return;
  std::error_code ec;
  std::filesystem::remove_all(testhelpers::TestRoot(), ec);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const std::filesystem::path data = testhelpers::TestRoot() / "data";
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  std::atexit(RemoveTestRoot);
  const int status = RUN_ALL_TESTS();
  g_passed = status == 0;
  return status;
}
