// A fixture folder for one test process: in the process's own temporary
// folder, named after the test, empty at the start.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "dos/dos.h"

namespace testhelpers {

// The test process's own temporary folder, removed when every test passed.
std::filesystem::path TestRoot();

inline std::filesystem::path FreshDirectory(const std::string& name) {
  std::filesystem::path root = TestRoot() / name;
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  return root;
}

// One for the test that runs now: `name` and the test's own name.
inline std::filesystem::path FreshTestDirectory(const std::string& name) {
  return FreshDirectory(name + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
}

// Maps the DOS layer's drives as `map` says (TAMROD_DRIVES:
// "C=/host/folder;D=...") and starts the layer anew on them, nothing cached
// from before.
inline void MapDrives(const std::string& map) {
  setenv("TAMROD_DRIVES", map.c_str(), 1);
  plat::dos::ResetDosForTesting();
}

// Instances started from here register in a folder of their own, so that no
// other instance running on the machine is their previous one.
inline void UsePrivateRegistry(const std::string& name) {
  const std::filesystem::path run = FreshDirectory(name + "_run");
  std::filesystem::permissions(run, std::filesystem::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
}

}  // namespace testhelpers
