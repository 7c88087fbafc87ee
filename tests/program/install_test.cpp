// The program installed like any other: `cmake --install` into a prefix of
// the test's own puts the executable, a desktop entry that
// desktop-file-validate accepts, the icon in the hicolor theme at 32, 48, 64,
// 128 and 256 pixels, the type of result files and the manual page in their places.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <algorithm>

#include "tests/helpers/fixture.h"
#include "tests/helpers/inspect.h"
#include "tests/helpers/xvfb.h"

namespace {

namespace fs = std::filesystem;

// Width and height from a PNG's header, 0 when it is none.
std::pair<std::uint32_t, std::uint32_t> PngSize(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char head[24] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  if (!in || head[1] != 'P' || head[2] != 'N' || head[3] != 'G') return {0, 0};
  auto word = [&](int at) {
    return std::uint32_t(head[at]) << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3];
  };
  return {word(16), word(20)};
}

TEST(Install, EverythingTheDesktopNeedsLandsInThePrefix) {
  const fs::path prefix = testhelpers::FreshDirectory("install_test");
  ASSERT_EQ(std::system(("cmake --install " BUILD_DIR " --prefix " + prefix.string() + " > /dev/null").c_str()), 0);
  EXPECT_EQ(testhelpers::Shell((prefix / "bin/tamrod").string() + " --version"), "tamrod 1.2\n");

  const fs::path entry = prefix / "share/applications/tamrod.desktop";
  ASSERT_TRUE(fs::exists(entry));
  EXPECT_EQ(testhelpers::Shell("desktop-file-validate " + entry.string() + " 2>&1; echo $?"), "0\n") << "no complaint";
  const std::string text = testhelpers::ReadFile(entry);
  for (const std::string& line : {std::string("Name=Tamrod\n"), "Exec=" + (prefix / "bin/tamrod").string() + " %f\n",
                                  std::string("Icon=tamrod\n"), std::string("Categories=Utility;FileTools;\n"),
                                  std::string("MimeType=application/x-tamrod-result;\n")}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  EXPECT_NE(text.find("Name[ja]="), std::string::npos);

  for (std::uint32_t size : {32u, 48u, 64u, 128u, 256u}) {
    const std::string theme = "share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size);
    for (const std::string& icon : {theme + "/apps/tamrod.png", theme + "/mimetypes/application-x-tamrod-result.png"}) {
      EXPECT_EQ(PngSize(prefix / icon), std::make_pair(size, size)) << icon;
    }
  }

  // The file type database made from the installed type knows the result files.
  ASSERT_EQ(std::system(("update-mime-database " + (prefix / "share/mime").string() + " > /dev/null 2>&1").c_str()), 0);
  EXPECT_NE(testhelpers::ReadFile(prefix / "share/mime/globs2").find("application/x-tamrod-result:*.tmd"),
            std::string::npos);
  EXPECT_EQ(testhelpers::ReadFile(prefix / "share/mime/icons"),
            "application/x-tamrod-result:application-x-tamrod-result\n")
      << "a result file shows its own icon";

  const std::string man = testhelpers::ReadFile(prefix / "share/man/man1/tamrod.1");
  EXPECT_EQ(man.rfind(".TH TAMROD 1", 0), 0u);
  EXPECT_NE(man.find("TAMROD_DRIVES"), std::string::npos);
  fs::remove_all(prefix);
}

// Every file under `dir`, as paths relative to it.
std::vector<std::string> Tree(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) out.push_back(fs::relative(e.path(), dir).string());
  std::sort(out.begin(), out.end());
  return out;
}

// scripts/install records what it adds; --uninstall takes exactly that away,
// twice-installed or not, and leaves what was there before.
TEST(Install, TheUninstallTakesAwayWhatTheInstallAddedAndNothingElse) {
  const fs::path root = testhelpers::FreshDirectory("install_script");
  const std::string script = std::string(SOURCE_DIR) + "/scripts/install";
  auto run = [&](const std::string& args) { return std::system((script + " " + args + " > /dev/null 2>&1").c_str()); };
  const fs::path fresh = root / "fresh";
  ASSERT_EQ(run("--tree " BUILD_DIR " " + fresh.string()), 0);
  ASSERT_EQ(run("--tree " BUILD_DIR " " + fresh.string()), 0) << "installed again over itself";
  EXPECT_TRUE(fs::exists(fresh / "bin/tamrod"));
  EXPECT_EQ(run("--uninstall " + fresh.string()), 0);
  EXPECT_FALSE(fs::exists(fresh)) << "the prefix it made goes too";

  const fs::path used = root / "used";  // a prefix with other programs in it
  fs::create_directories(used / "bin");
  fs::create_directories(used / "share/applications");
  std::ofstream(used / "bin/other") << "#!/bin/sh\n";
  std::ofstream(used / "share/applications/other.desktop")
      << "[Desktop Entry]\nType=Application\nName=Other\nExec=other\n";
  const auto before = Tree(used);
  ASSERT_EQ(run("--tree " BUILD_DIR " " + used.string()), 0);
  EXPECT_EQ(run("--uninstall " + used.string()), 0);
  auto after = Tree(used);
  after.erase(std::remove(after.begin(), after.end(), "share/applications/mimeinfo.cache"),
              after.end());  // made again from what is left
  EXPECT_EQ(after, before);
  EXPECT_NE(run("--uninstall " + used.string()), 0) << "nothing is recorded there any more";
  fs::remove_all(root);
}

}  // namespace
