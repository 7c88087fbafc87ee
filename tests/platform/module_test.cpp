// The program's module as the program sees it: beside the executable when
// that folder is the user's own and a drive reaches it, else a link in the
// user's data folder, on a mapped drive or on one of the platform's own;
// never empty, and always a folder the user can write.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dos/dos.h"
#include "tests/helpers/fixture.h"
#include "win16/dos.h"
#include "win16/kernel.h"

namespace {

namespace fs = std::filesystem;

std::string Module() {
  char buf[256] = "unchanged";
  const int n = GetModuleFileName(HINSTANCE(), buf, sizeof buf);
  EXPECT_EQ(n, static_cast<int>(std::string(buf).size()));
  return buf;
}

// The data file's folder takes a new file.
bool Writable(const std::string& module) {
  const std::string file = module.substr(0, module.rfind('\\') + 1) + "TAMROD.DAT";
  OFSTRUCT of;
  const HFILE h = OpenFile(file.c_str(), &of, OF_CREATE | OF_WRITE);
  if (h == HFILE_ERROR) return false;
  _lclose(h);
  return true;
}

TEST(Module, BesideAnExecutableInAFolderOfTheUsersOwn) {
  char exe[PATH_MAX];
  ASSERT_TRUE(realpath("/proc/self/exe", exe));
  struct stat st {};
  ASSERT_EQ(stat(fs::path(exe).parent_path().c_str(), &st), 0);
  if (st.st_uid != geteuid()) GTEST_SKIP() << "the build tree is not this user's";
  testhelpers::MapDrives("Z=/");
  EXPECT_EQ(Module(), plat::dos::TheDos().FromHost(exe).value());
}

TEST(Module, ALinkInTheDataFolderWhenNoDriveReachesTheExecutable) {
  const fs::path root = testhelpers::FreshDirectory("module_mapped");
  setenv("XDG_DATA_HOME", (root / "c/data").c_str(), 1);
  testhelpers::MapDrives("C=" + (root / "c").string());
  fs::create_directories(root / "c/data/tamrod");
  fs::create_symlink("/nowhere/an-older-install", root / "c/data/tamrod/tamrod");  // replaced
  EXPECT_EQ(Module(), "C:\\DATA\\TAMROD\\TAMROD");
  EXPECT_EQ(fs::read_symlink(root / "c/data/tamrod/tamrod"), fs::canonical("/proc/self/exe"));
  EXPECT_TRUE(Writable(Module()));
  fs::remove_all(root);
}

TEST(Module, ADriveOfThePlatformsOwnWhenNoneReachesTheDataFolder) {
  const fs::path root = testhelpers::FreshDirectory("module_own");
  fs::create_directories(root / "c");
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  testhelpers::MapDrives("C=" + (root / "c").string());
  const std::string module = Module();
  ASSERT_EQ(module.size(), 9u) << module;
  EXPECT_EQ(module.substr(1), ":\\TAMROD");
  EXPECT_EQ(GetDriveType(module[0] - 'A'), 0u) << "no drive list shows it";
  EXPECT_TRUE(Writable(module));
  EXPECT_TRUE(fs::exists(root / "data/tamrod/TAMROD.DAT"));
  fs::remove_all(root);
}

}  // namespace
