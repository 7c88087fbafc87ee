// The program started as people start it, from four kinds of folder: at a
// drive's root, inside a drive (under an aliased name), outside every drive,
// and with the default drive map from the home folder (a terminal just
// opened). In each, a search of C: finds the files, a result file named on
// the command line opens, and the open dialog starts in the folder the
// program was started in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/helpers/fixture.h"
#include "tests/helpers/program.h"
#include "tests/helpers/xvfb.h"

namespace {

namespace fs = std::filesystem;
using testhelpers::InJson;
using testhelpers::Program;
using testhelpers::Shell;

struct Start {
  const char* name;
  const char* folder;     // where it starts, below the fixture's home ("" is the home itself)
  bool default_map;       // no TAMROD_DRIVES: C: is $HOME
  const char* directory;  // what the open dialog shows first (an alias is shown by its start)
};

void PrintTo(const Start& s, std::ostream* out) { *out << s.name; }

class ProgramStarts : public ::testing::TestWithParam<Start> {};

TEST_P(ProgramStarts, ASearchAResultFileAndTheStartDirectoryWork) {
  const Start& s = GetParam();
  const fs::path root = testhelpers::FreshDirectory(std::string("app_starts_") + s.name);
  const fs::path home = root / "home";
  fs::create_directories(home / "My Docs" / "SUB");
  fs::create_directories(root / "elsewhere");
  fs::create_directories(root / "outside");
  std::ofstream(home / "A.TXT") << "a";
  std::ofstream(home / "My Docs" / "SUB" / "B.TXT") << "b";
  std::string tmd = "Tamrod Ver1.1\r\n*.DOC\r\n1\r\n";
  for (int i = 0; i < 10; ++i) tmd += "\r\n";
  for (int slot = 0; slot < 3; ++slot) tmd += "\r\n\r\n\r\n0\r\n0\r\n0\r\n\r\n\r\n";
  std::ofstream(home / "LIST.TMD", std::ios::binary) << tmd << "C:\\A.TXT\r\n";

  testhelpers::Xvfb xvfb("1024x768x24");
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  testhelpers::UsePrivateRegistry(std::string("app_starts_") + s.name);
  unsetenv("TAMROD_DISPLAY");
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  if (s.default_map) {
    unsetenv("TAMROD_DRIVES");
  } else {
    setenv("TAMROD_DRIVES", ("C=" + home.string() + ";D=" + (root / "elsewhere").string()).c_str(), 1);
  }
  const fs::path folder = s.folder[0] == '/' ? root / (s.folder + 1) : home / s.folder;

  {  // A search of C:, started with /I as the new-search command starts one.
    Program p(TAMROD_EXE, {"/I"}, folder, root / "inspect1");
    // (Shown one after the other: the dialog may come a moment after the main window.)
    ASSERT_TRUE(testhelpers::WaitUntil([&] { return p.Windows().size() == 2; }))
        << "the main window and the search dialog; " << p.Errors();
    ASSERT_TRUE(p.Search("*.txt", 1)) << p.json();
    EXPECT_NE(p.json().find("\"items\":[\"C:\\\\A.TXT\",\"C:\\\\MYDO~"), std::string::npos) << p.json();
    EXPECT_NE(p.json().find("\\\\SUB\\\\B.TXT\"]"), std::string::npos) << p.json();
  }
  {  // A result file named by its host path, as a file manager or a shell names it.
    Program p(TAMROD_EXE, {(home / "LIST.TMD").string()}, folder, root / "inspect2");
    ASSERT_FALSE(p.Windows().empty()) << p.Errors();
    EXPECT_TRUE(p.Shows("\"text\":\"Tamrod : (*.DOC) (LIST.TMD)\"")) << p.json();
    EXPECT_NE(p.json().find("\"items\":[\"C:\\\\A.TXT\"]"), std::string::npos) << p.json();
    EXPECT_EQ(p.json().find("#32770"), std::string::npos) << "no message: " << p.json();

    // The open dialog starts in the folder the program started in.
    Shell("xdotool key alt+f o");
    EXPECT_TRUE(p.Shows("\"id\":1088,\"text\":\"" + InJson(s.directory))) << p.json();
  }
  fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(FromEveryKindOfFolder, ProgramStarts,
                         ::testing::Values(Start{"AtADrivesRoot", "", false, "C:\\"},
                                           Start{"InsideADrive", "My Docs/SUB", false, "C:\\MYDO~"},
                                           Start{"OutsideEveryDrive", "/outside", false, "C:\\"},
                                           Start{"FromHomeWithTheDefaultMap", "", true, "C:\\"}),
                         [](const ::testing::TestParamInfo<Start>& start) { return std::string(start.param.name); });

}  // namespace
