// Result files and the program data file on the running program: what a
// save writes byte for byte, what an open restores from both versions, the
// failures, and the history of saved files beside the executable.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/globals.h"
#include "core/platform.h"
#include "listfile/datafile.h"
#include "listfile/resultfile.h"
#include "platform/testing/driver.h"
#include "res/resource.h"
#include "tests/helpers/boxes.h"
#include "tests/helpers/fixture.h"
#include "tests/helpers/lists.h"
#include "win16/kernel.h"

namespace {

namespace fs = std::filesystem;
using plat::testing::Driver;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// A version 1.1 file: head, then the three slot blocks, then the lines.
std::string Version11(const std::string& pattern, const std::string& order, const std::vector<std::string>& slot_lines,
                      const std::vector<std::string>& lines, const char* eol = "\r\n") {
  std::string f = "Tamrod Ver1.1" + std::string(eol) + pattern + eol + order + eol;
  for (int i = 0; i < 10; ++i) f += eol;
  for (const std::string& l : slot_lines) f += l + eol;
  for (const std::string& l : lines) f += l + eol;
  return f;
}

class ResultFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testhelpers::FreshDirectory("resultfile");
    fs::create_directories(root / "PROG");
    fs::create_directories(root / "OUT");
    setenv("TAMROD_DRIVES", ("C=" + root.string()).c_str(), 1);
    plat::Platform::Get().ResetDosForTesting();
    testhelpers::AnswerMessageBoxes(driver, boxes, IDOK, "Tamrod");
    driver.Start(WinMain, "C:\\OUT\\NONE.TMD");  // not the history: the data file is the test's
    boxes.clear();
    std::strcpy(ModulePath, "C:\\PROG\\TAMROD.EXE");
    list = ChildControlTable[6].window;
  }
  void TearDown() override { fs::remove_all(root); }

  void Add(std::vector<std::string> lines) {
    for (const std::string& l : lines) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(l.c_str()));
  }
  short Open(const char* dos) {
    std::strcpy(CurrentResultPath, dos);
    std::strcpy(CurrentResultName, std::strrchr(dos, '\\') + 1);
    return OpenResultFile(MainWindow, 1);
  }
  std::string Caption() {
    char text[256];
    GetWindowText(MainWindow, text, sizeof text);
    return text;
  }
  bool Checked(WORD id) { return GetMenuState(GetMenu(MainWindow), id, MF_BYCOMMAND) & MF_CHECKED; }

  fs::path root;
  Driver driver;
  HWND list;
  std::vector<std::string> boxes;
};

TEST_F(ResultFiles, ASaveWritesTheVersionOneOneFileAndRecordsIt) {
  std::strcpy(SearchPattern, "*.TXT");
  std::strcpy(AppSlots[1].commandLine, "C:\\DOS\\EDIT.COM");
  std::strcpy(AppSlots[1].workDir, "C:\\DOS");
  std::strcpy(AppSlots[1].iconFile, "C:\\DOS\\EDIT.COM");
  AppSlots[1].iconIndex = -3;
  AppSlots[1].showCmd = 3;
  AppSlots[1].joinFiles = 1;
  Add({"C:\\B.TXT", "C:\\A.TXT"});
  ListModified = 1;
  std::strcpy(CurrentResultPath, "C:\\OUT\\a.tmd");
  std::strcpy(CurrentResultName, "a.tmd");
  PostMessage(MainWindow, WM_COMMAND, IDM_SAVE, 0);
  driver.RunUntilIdle();
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(Slurp(root / "OUT" / "A.TMD"),  // DOS names are upper case on disk too
            Version11("*.TXT", "1", {"", "", "", "0", "0", "0", "", "", "C:\\DOS\\EDIT.COM", "C:\\DOS", "C:\\DOS\\EDIT.COM",
                                     "-3", "3", "1", "", "", "", "", "", "0", "0", "0", "", ""},
                      {"C:\\A.TXT", "C:\\B.TXT"}))
      << "39 lines, each with CR LF";
  EXPECT_STREQ(CurrentResultPath, "C:\\OUT\\A.TMD") << "upper-cased when recorded";
  EXPECT_STREQ(CurrentResultName, "a.tmd");
  EXPECT_EQ(Caption(), "Tamrod : (*.TXT) (a.tmd)");
  EXPECT_EQ(ListModified, 0);
  EXPECT_EQ(Slurp(root / "PROG" / "TAMROD.DAT"), "C:\\OUT\\A.TMD\r\n");

  // Opened again, everything comes back.
  std::memset(AppSlots, 0, sizeof AppSlots);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(Open("C:\\OUT\\A.TMD"), 0);
  EXPECT_EQ(testhelpers::ListItems(list), (std::vector<std::string>{"C:\\A.TXT", "C:\\B.TXT"}));
  EXPECT_STREQ(AppSlots[1].workDir, "C:\\DOS");
  EXPECT_EQ(AppSlots[1].iconIndex, -3);
  EXPECT_EQ(AppSlots[1].showCmd, 3);
  EXPECT_EQ(AppSlots[1].joinFiles, 1);
}

TEST_F(ResultFiles, SavingWithoutAFileOrWithAnEmptyList) {
  CurrentResultPath[0] = '\0';
  const int bells = driver.display().bells();
  PostMessage(MainWindow, WM_COMMAND, IDM_SAVE, 0);
  driver.RunUntilIdle();
  EXPECT_EQ(boxes, std::vector<std::string>{"Tamrod|ファイルが指定されていません。"});
  EXPECT_GT(driver.display().bells(), bells) << "after the error beep";

  ListModified = 1;
  std::strcpy(CurrentResultPath, "C:\\OUT\\EMPTY.TMD");
  EXPECT_EQ(SaveResultFile(MainWindow, 1), 0);
  std::string text = Slurp(root / "OUT" / "EMPTY.TMD");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 37);
  EXPECT_EQ(ListModified, 1) << "an empty list changes nothing else";
  EXPECT_FALSE(fs::exists(root / "PROG" / "TAMROD.DAT"));
}

TEST_F(ResultFiles, OpeningRestoresTheNameFormAndTheSlots) {
  std::ofstream(root / "OUT" / "N.TMD", std::ios::binary)
      << Version11("*.COM", "2", {"C:\\A.EXE", "C:\\", "C:\\A.EXE", "  -3abc", "x", "7", "", "", "", "", "", "0", "1", "0",
                                  "", "", "", "", "", "0", "1", "0", "", ""},
                   {"EDIT.COM    \tC:\\DOS", std::string(300, 'L')}, "\n");  // bare LF ends read alike
  ListModified = 1;
  HistoryShown = 1;
  EXPECT_EQ(Open("C:\\OUT\\N.TMD"), 0);
  EXPECT_EQ(ResultOrder, 2);
  EXPECT_TRUE(Checked(IDM_SORTNAME));
  EXPECT_EQ(AppSlots[0].iconIndex, -3);
  EXPECT_EQ(AppSlots[0].showCmd, 0) << "a letter alone reads as 0";
  EXPECT_EQ(AppSlots[0].joinFiles, 7);
  EXPECT_EQ(testhelpers::ListItems(list),
            (std::vector<std::string>{"EDIT.COM    \tC:\\DOS", std::string(45, 'L'), std::string(255, 'L')}))
      << "a 300-byte line reads as two (the list sorts them)";
  EXPECT_EQ(Caption(), "Tamrod : (*.COM) (N.TMD)");
  EXPECT_EQ(ListModified, 0);
  EXPECT_EQ(HistoryShown, 0);
  EXPECT_EQ(WindowLayout.lineCount, 5);
}

TEST_F(ResultFiles, VersionOneZeroFillsEachSlotFromItsCommandLine) {
  std::ofstream(root / "OUT" / "OLD.TMD", std::ios::binary)
      << "Tamrod Ver1.0\r\n*.EXE\r\nC:\\TOOLS\\EDIT.EXE\r\n\r\n X\r\nC:\\TOOLS\\EDIT.EXE\r\n";
  ResultOrder = 2;
  EXPECT_EQ(Open("C:\\OUT\\OLD.TMD"), 0);
  EXPECT_STREQ(AppSlots[0].commandLine, "C:\\TOOLS\\EDIT.EXE");
  EXPECT_STREQ(AppSlots[0].workDir, "C:\\TOOLS");
  EXPECT_STREQ(AppSlots[0].iconFile, "C:\\TOOLS\\EDIT.EXE");
  EXPECT_EQ(AppSlots[0].showCmd, 1);
  EXPECT_STREQ(AppSlots[1].commandLine, "") << "unregistered";
  EXPECT_STREQ(AppSlots[2].commandLine, " X");
  EXPECT_STREQ(AppSlots[2].iconFile, "");
  EXPECT_EQ(AppSlots[2].showCmd, 0);
  EXPECT_EQ(ResultOrder, 1);
  EXPECT_TRUE(Checked(IDM_SORTPATH));
  EXPECT_EQ(testhelpers::ListItems(list), std::vector<std::string>{"C:\\TOOLS\\EDIT.EXE"});
}

TEST_F(ResultFiles, FilesThatAreNoneOrEndEarly) {
  std::ofstream(root / "OUT" / "SP.TMD") << "Tamrod Ver1.1 \n";
  std::ofstream(root / "OUT" / "UP.TMD") << "TAMROD VER1.1\n";
  EXPECT_EQ(Open("C:\\OUT\\SP.TMD"), 1);
  EXPECT_EQ(Open("C:\\OUT\\UP.TMD"), 1);
  EXPECT_EQ(Open("C:\\OUT\\MISSING.TMD"), 1);
  EXPECT_EQ(boxes, (std::vector<std::string>{"Tamrod|検索用ファイルではありません。", "Tamrod|検索用ファイルではありません。",
                                             "Tamrod|ファイルがオープン出来ません。"}));

  // Ends after line 20, in slot 2's record, opened over a name-form list:
  // nothing the user sees changes, nor what the next save would write.
  boxes.clear();
  std::string whole = Version11("*.A", "1", {"C:\\ONE.EXE", "C:\\", "C:\\ONE.EXE", "0", "1", "0", "", "", "C:\\TWO.EXE",
                                             "C:\\", "C:\\TWO.EXE", "0", "1", "0", "", "", "", "", "", "0", "1", "0", "", ""},
                                {});
  std::size_t at = 0;
  for (int i = 0; i < 20; ++i) at = whole.find('\n', at) + 1;
  std::ofstream(root / "OUT" / "CUT.TMD", std::ios::binary) << whole.substr(0, at);
  std::strcpy(AppSlots[0].commandLine, "C:\\KEEP1.EXE");
  std::strcpy(AppSlots[1].commandLine, "C:\\KEEP2.EXE");
  std::strcpy(AppSlots[2].commandLine, "C:\\KEEP3.EXE");
  std::strcpy(SearchPattern, "*.OLD");
  SendMessage(MainWindow, WM_COMMAND, IDM_SORTNAME, 0);
  Add({"KEPT.TXT    \tC:\\"});
  const std::string caption = Caption();
  EXPECT_EQ(Open("C:\\OUT\\CUT.TMD"), 1);
  EXPECT_TRUE(boxes.empty()) << "no message";
  EXPECT_STREQ(AppSlots[0].commandLine, "C:\\KEEP1.EXE");
  EXPECT_STREQ(AppSlots[1].commandLine, "C:\\KEEP2.EXE");
  EXPECT_STREQ(AppSlots[2].commandLine, "C:\\KEEP3.EXE");
  EXPECT_STREQ(SearchPattern, "*.OLD");
  EXPECT_EQ(ResultOrder, 2);
  EXPECT_TRUE(Checked(IDM_SORTNAME));
  EXPECT_EQ(Caption(), caption);
  EXPECT_EQ(testhelpers::ListItems(list), std::vector<std::string>{"KEPT.TXT    \tC:\\"});
}

TEST_F(ResultFiles, TheDataFileKeepsEachSavedFileOnceInItsPlace) {
  for (const char* f : {"A.TMD", "B.TMD", "C.TMD", "D.TMD"}) std::ofstream(root / "OUT" / f) << "x";
  fs::create_directories(root / "\xE8\xA1\xA8");  // 表
  std::ofstream(root / "\xE8\xA1\xA8" / "E.TMD") << "x";
  char path[256];
  for (const char* p : {"c:\\out\\a.tmd", "C:\\OUT\\B.TMD", "C:\\OUT\\C.TMD"}) {
    std::strcpy(path, p);
    RecordSavedPath(path);
  }
  fs::remove(root / "OUT" / "B.TMD");
  std::strcpy(path, "c:\\out\\d.tmd");
  RecordSavedPath(path);
  std::strcpy(path, "C:\\out\\A.tmd");
  RecordSavedPath(path);
  std::strcpy(path, "c:\\\x95\x5C\\e.tmd");
  RecordSavedPath(path);
  EXPECT_STREQ(path, "C:\\\x95\x5C\\E.TMD") << "the double-byte character untouched";
  EXPECT_EQ(Slurp(root / "PROG" / "TAMROD.DAT"),
            "C:\\OUT\\A.TMD\r\nC:\\OUT\\C.TMD\r\nC:\\OUT\\D.TMD\r\nC:\\\x95\x5C\\E.TMD\r\n");
  EXPECT_FALSE(fs::exists(root / "PROG" / "TAMROD.TMP"));

  // The history: the files that exist, and slot 1 the program itself.
  fs::remove(root / "OUT" / "C.TMD");
  LoadSavedPathHistory(MainWindow);
  EXPECT_EQ(testhelpers::ListItems(list),
            (std::vector<std::string>{"C:\\OUT\\A.TMD", "C:\\OUT\\D.TMD", "C:\\\x95\x5C\\E.TMD"}));
  EXPECT_STREQ(AppSlots[0].commandLine, "C:\\PROG\\TAMROD.EXE");
  EXPECT_STREQ(AppSlots[0].workDir, "C:\\PROG");
  EXPECT_STREQ(AppSlots[0].iconFile, "C:\\PROG\\TAMROD.EXE");
  EXPECT_EQ(AppSlots[0].showCmd, 1);
  EXPECT_EQ(AppSlots[0].joinFiles, 0);
}

}  // namespace
