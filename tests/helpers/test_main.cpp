// The main of every test binary: GoogleTest's, with the program's data
// folder ($XDG_DATA_HOME) made the process's own, so that no test writes
// into the home folder of whoever runs the suite and no two tests share a
// history of saved files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  namespace fs = std::filesystem;
  const fs::path data = fs::temp_directory_path() / ("tamrod_test_data_" + std::to_string(getpid()));
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  const int status = RUN_ALL_TESTS();
  std::error_code ec;
  fs::remove_all(data, ec);
  return status;
}
