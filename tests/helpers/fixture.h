// A fixture folder for one test process: in the temporary folder, named
// after the test and the process, empty at the start.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace testhelpers {

inline std::filesystem::path FreshDirectory(const std::string& name) {
  const std::filesystem::path root = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  return root;
}

}  // namespace testhelpers
