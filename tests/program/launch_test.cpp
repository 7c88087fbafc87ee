// Opening and launching files from the running program. The programs it
// starts are a helper that writes its directory, arguments and show state
// to a file, reached as C:\BIN\ECHO.EXE.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/globals.h"
#include "listfile/resultfile.h"
#include "platform/testing/driver.h"
#include "res/resource.h"
#include "tests/helpers/boxes.h"
#include "tests/helpers/fixture.h"
#include "win16/kernel.h"

namespace {

namespace fs = std::filesystem;
using plat::testing::Driver;

class Launch : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testhelpers::FreshDirectory("launch");
    fs::create_directories(root / "c" / "BIN");
    fs::create_directories(root / "c" / "DOC");
    fs::create_symlink(ECHO_ARGS, root / "c" / "BIN" / "ECHO.EXE");
    for (const char* f : {"A.TXT", "B.TXT", "C.TXT", "D.XYZ"}) std::ofstream(root / "c" / "DOC" / f) << "x";
    out = root / "echo.out";
    setenv("TAMROD_EXTENSIONS", "TXT=C:\\BIN\\ECHO.EXE", 1);
    setenv("XDG_DATA_HOME", (root / "nothing").c_str(), 1);  // no desktop association for .XYZ
    setenv("XDG_DATA_DIRS", (root / "nothing").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "nothing").c_str(), 1);
    setenv("ECHO_ARGS_OUT", out.c_str(), 1);
    setenv("ECHO_ARGS_APPEND", "1", 1);
    testhelpers::MapDrives("C=" + (root / "c").string());
    driver.Start(WinMain);
    list = ChildControlTable[6].window;
    testhelpers::AnswerMessageBoxes(driver, messages, IDOK, "Tamrod");
  }
  void TearDown() override { fs::remove_all(root); }

  std::string Host(const char* rel) { return (root / "c" / rel).string(); }
  void Add(const std::vector<std::string>& lines) {
    for (const std::string& l : lines) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(l.c_str()));
    driver.RunUntilIdle();
  }
  void SetSlot(int slot, const char* command, const char* dir, short show, short join) {
    std::strcpy(AppSlots[slot].commandLine, command);
    std::strcpy(AppSlots[slot].workDir, dir);
    AppSlots[slot].showCmd = show;
    AppSlots[slot].joinFiles = join;
  }
  // The starts the helper recorded, each its lines; waits for `n` of them.
  std::vector<std::vector<std::string>> Starts(std::size_t n) {
    std::vector<std::vector<std::string>> starts;
    for (int i = 0; i < 300; ++i) {
      starts.clear();
      std::ifstream in(out);
      for (std::string line; std::getline(in, line);) {
        if (line == "---") starts.emplace_back();
        else if (!starts.empty()) starts.back().push_back(line);
      }
      const bool whole = !starts.empty() && !starts.back().empty() && starts.back().back().rfind("show=", 0) == 0;
      if (starts.size() >= n && whole) break;
      usleep(10000);
    }
    return starts;
  }
  void Command(WORD id) {
    PostMessage(MainWindow, WM_COMMAND, id, 0);
    driver.RunUntilIdle();
  }

  fs::path root, out;
  Driver driver;
  HWND list;
  std::vector<std::string> messages;
};

TEST_F(Launch, ADoubleClickStartsAProgramOrOpensADocumentWithItsProgram) {
  Add({"C:\\BIN\\ECHO.EXE", "C:\\DOC\\A.TXT"});
  driver.DoubleClick(list, 20, 8);
  driver.display().Advance(600);
  auto starts = Starts(1);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].back(), "show=1") << "a program itself, in a normal window";
  EXPECT_EQ(starts[0].size(), 2u) << "no arguments";

  driver.DoubleClick(list, 20, 24);
  starts = Starts(2);
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[1], (std::vector<std::string>{starts[1][0], Host("DOC/A.TXT"), "show=1"}))
      << "its associated program";
  EXPECT_TRUE(messages.empty());
}

TEST_F(Launch, WithoutAnAssociationTheFileGoesToSlotOne) {
  Add({"D.XYZ       \tC:\\DOC"});  // in name form: opened as its path
  ResultOrder = 2;
  driver.Click(list, 20, 8);
  driver.Key(VK_RETURN);
  EXPECT_EQ(messages, std::vector<std::string>{"Tamrod|関連アプリケイションを登録して下さい。"}) << "slot 1 is empty";

  SetSlot(0, "C:\\BIN\\ECHO.EXE", "C:\\BIN", SW_SHOWMAXIMIZED, 0);
  driver.Key(VK_RETURN);
  const auto starts = Starts(1);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0], (std::vector<std::string>{Host("BIN"), Host("DOC/D.XYZ"), "show=3"}))
      << "in slot 1's directory, maximized";
  char cwd[256];
  EXPECT_STREQ(_getcwd(cwd, sizeof cwd), "C:\\BIN") << "the change of directory stays";
}

TEST_F(Launch, ASlotStartsOncePerFileOrOnceForAll) {
  Add({"C:\\DOC\\A.TXT", "C:\\DOC\\B.TXT", "C:\\DOC\\C.TXT"});
  SendMessage(list, LB_SETSEL, TRUE, -1);
  SetSlot(1, "C:\\BIN\\ECHO.EXE", "", SW_SHOWNORMAL, 0);
  Command(IDC_SLOT2);
  auto starts = Starts(3);
  ASSERT_EQ(starts.size(), 3u);
  // The three run side by side: which writes first is theirs to settle.
  std::vector<std::string> files;
  files.reserve(starts.size());
  for (const auto& start : starts) files.push_back(start.size() == 3 ? start[1] : "?");
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{Host("DOC/A.TXT"), Host("DOC/B.TXT"), Host("DOC/C.TXT")}));

  fs::remove(out);
  AppSlots[1].joinFiles = 1;
  Command(IDC_SLOT2);
  starts = Starts(1);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0], (std::vector<std::string>{starts[0][0], Host("DOC/A.TXT"), Host("DOC/B.TXT"), Host("DOC/C.TXT"),
                                                 "show=1"}));
  EXPECT_EQ(CurrentControl, 6);
}

TEST_F(Launch, AStartThatFailsSaysSoAndStopsTheRest) {
  Add({"C:\\DOC\\A.TXT", "C:\\DOC\\B.TXT"});
  SendMessage(list, LB_SETSEL, TRUE, -1);
  SetSlot(2, "C:\\BIN\\NONE.EXE", "", SW_SHOWNORMAL, 0);
  Command(IDC_SLOT3);
  EXPECT_EQ(messages, std::vector<std::string>{"Tamrod|アプリケイション起動異常 ERRCODE : 2"})
      << "once, not once a file";
}

// Lines that no search finds, as a crafted or damaged result file holds
// them: split at their blanks they would start a program with arguments of
// the file's choosing.
const char* const kCrafted[] = {
    "C:\\BIN\\ECHO.EXE --output=/tmp/x.EXE",  // a "program" with an option
    "C:\\DOC\\A.TXT --output=/tmp/x",         // a document handed to its program with one
    "C:\\BIN\\ECHO.EXE\t-x.EXE",              // a control byte for a blank
    "C:\\DOC\\*.TXT",                         // a wildcard
    "C:\\DOC\\..\\..\\ECHO.EXE",              // out of the folders
    "C:\\BIN\\ECHO.EXE.EXE",                  // no 8.3 name
    "C:\\BIN\\TOOLONGNAME.EXE",
};

TEST_F(Launch, ALineThatIsNoPathIsNeverStarted) {
  SetSlot(0, "C:\\BIN\\ECHO.EXE", "", SW_SHOWNORMAL, 0);
  for (const char* line : kCrafted) {
    SCOPED_TRACE(line);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    Add({line});
    messages.clear();
    SendMessage(list, LB_SETCURSEL, 0, 0);
    driver.Click(list, 20, 8);
    driver.Key(VK_RETURN);
    EXPECT_EQ(messages, std::vector<std::string>{"Tamrod|アプリケイション起動異常 ERRCODE : 2"});
  }
  // A well-formed line still opens, and it is the only start there was.
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  Add({"C:\\DOC\\A.TXT"});
  driver.Click(list, 20, 8);
  driver.Key(VK_RETURN);
  const auto starts = Starts(1);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0], (std::vector<std::string>{starts[0][0], Host("DOC/A.TXT"), "show=1"}));
}

TEST_F(Launch, ASlotIsHandedOnlyTheLinesThatArePaths) {
  SetSlot(1, "C:\\BIN\\ECHO.EXE -k", "", SW_SHOWNORMAL, 1);
  // Only lines that are no paths: nothing starts, and the start failure says so.
  Add({kCrafted[0], kCrafted[1]});
  SendMessage(list, LB_SETSEL, TRUE, -1);
  Command(IDC_SLOT2);
  EXPECT_EQ(messages, std::vector<std::string>{"Tamrod|アプリケイション起動異常 ERRCODE : 2"});
  AppSlots[1].joinFiles = 0;
  Command(IDC_SLOT2);
  EXPECT_EQ(messages.size(), 2u) << "one start a file: the same";

  // With paths among them, those go, and the slot's own arguments stay.
  messages.clear();
  Add({"C:\\DOC\\A.TXT", "C:\\DOC\\B.TXT"});
  SendMessage(list, LB_SETSEL, TRUE, -1);
  AppSlots[1].joinFiles = 1;
  Command(IDC_SLOT2);
  const auto starts = Starts(1);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0], (std::vector<std::string>{starts[0][0], "-k", Host("DOC/A.TXT"), Host("DOC/B.TXT"), "show=1"}));
  EXPECT_TRUE(messages.empty());
}

TEST_F(Launch, AnUnregisteredSlotOrTheRightButtonOpensTheRegistration) {
  int registrations = 0;
  driver.When({"", "", "D_APP"}, [&](HWND dialog) {
    ++registrations;
    PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  Command(IDC_SLOT1);
  EXPECT_EQ(registrations, 1) << "unregistered";
  SetSlot(0, "C:\\BIN\\ECHO.EXE", "", SW_SHOWNORMAL, 0);
  driver.Click(ChildControlTable[0].window, -1, -1, 1);
  EXPECT_EQ(registrations, 2) << "the right button";
  Command(IDM_REGISTERSLOT1);
  EXPECT_EQ(registrations, 3);
  EXPECT_FALSE(fs::exists(out)) << "nothing started";
}

// A result file carries slot records, and a line with no program of its
// own goes to slot 1: a file from somebody else starts its program only
// once the user has seen the command line and the file and said yes; a
// "no" leaves the slot shown but unused. A file the user saved, with the
// same slots, starts at once; one whose slot was changed since asks.
class SlotsFromFiles : public Launch {
 protected:
  void SetUp() override {
    Launch::SetUp();
    // The question before a slot's program starts (other boxes, such as the
    // registration's 326 for a program without icons, are answered by Launch).
    driver.When({"#32770", "Tamrod", ""}, [this](HWND box) {
      const std::string text = testhelpers::MessageBoxText(driver, box);
      if (text.find("起動してよろしいですか？") == std::string::npos) return;
      asked.push_back(text);
      PostMessage(box, WM_COMMAND, static_cast<WPARAM>(answer), 0);
    });
    Add({"C:\\DOC\\D.XYZ"});
    driver.Click(list, 20, 8);
  }
  // A version 1.1 result file with slot 1 set to `program`.
  void Write(const char* name, const std::string& program) {
    std::string f = "Tamrod Ver1.1\r\n*.*\r\n1\r\n";
    for (int i = 0; i < 10; ++i) f += "\r\n";
    f += program + "\r\nC:\\BIN\r\n" + program + "\r\n0\r\n1\r\n0\r\n\r\n\r\n";
    for (int slot = 1; slot < 3; ++slot) f += "\r\n\r\n\r\n0\r\n0\r\n0\r\n\r\n\r\n";
    std::ofstream(root / "c" / "DOC" / name, std::ios::binary) << f << "C:\\DOC\\D.XYZ\r\n";
  }
  void Open(const char* dos) {
    std::strcpy(CurrentResultPath, dos);
    std::strcpy(CurrentResultName, std::strrchr(dos, '\\') + 1);
    ASSERT_EQ(OpenResultFile(MainWindow, 1), 0);
    driver.Click(list, 20, 8);
  }
  std::size_t Started() {
    std::ifstream in(out);
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);) n += line == "---";
    return n;
  }
  int answer = IDNO;
  std::vector<std::string> asked;
};

TEST_F(SlotsFromFiles, AProgramFromSomebodyElsesFileStartsOnlyWhenTheUserSaysYes) {
  Write("GOT.TMD", "C:\\BIN\\ECHO.EXE");
  Open("C:\\DOC\\GOT.TMD");
  driver.Key(VK_RETURN);
  ASSERT_EQ(asked.size(), 1u) << "asked before anything starts";
  EXPECT_NE(asked[0].find("C:\\DOC\\GOT.TMD"), std::string::npos) << asked[0];
  EXPECT_NE(asked[0].find("\nC:\\BIN\\ECHO.EXE\n"), std::string::npos) << asked[0];
  driver.Key(VK_RETURN);
  driver.Click(ChildControlTable[0].window, 5, 5);
  EXPECT_EQ(asked.size(), 1u) << "asked once: the no stands";
  EXPECT_EQ(Started(), 0u) << "nothing started";
  EXPECT_STREQ(AppSlots[0].commandLine, "C:\\BIN\\ECHO.EXE") << "the slot is still shown";

  Open("C:\\DOC\\GOT.TMD");  // the same file again: asked again, and yes
  answer = IDYES;
  driver.Key(VK_RETURN);
  EXPECT_EQ(asked.size(), 2u);
  ASSERT_EQ(Starts(1).size(), 1u) << "started once agreed";
  driver.Key(VK_RETURN);
  EXPECT_EQ(Starts(2).size(), 2u);
  EXPECT_EQ(asked.size(), 2u) << "not asked again";
}

TEST_F(SlotsFromFiles, TheUsersOwnSlotsStartAtOnceAndAChangedOneAsks) {
  // A slot registered by the user, then saved with the list: the user's own.
  Write("MINE.TMD", "");
  Open("C:\\DOC\\MINE.TMD");
  driver.When({"", "", "D_APP"}, [](HWND dialog) {
    SetDlgItemText(dialog, IDC_APPCOMMAND, "C:\\BIN\\ECHO.EXE");
    SetDlgItemText(dialog, IDC_APPWORKDIR, "C:\\BIN");
    SetDlgItemText(dialog, IDC_APPICONFILE, "C:\\BIN\\ECHO.EXE");
    PostMessage(dialog, WM_COMMAND, IDOK, 0);  // a new icon file: its icons first
    PostMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  Command(IDC_SLOT1);  // unregistered: the registration
  ASSERT_STREQ(AppSlots[0].commandLine, "C:\\BIN\\ECHO.EXE");
  driver.Click(list, 20, 8);
  driver.Key(VK_RETURN);
  EXPECT_TRUE(asked.empty()) << "registered by the user";
  ASSERT_EQ(Starts(1).size(), 1u);
  ASSERT_EQ(SaveResultFile(MainWindow, 1), 0);

  Open("C:\\DOC\\MINE.TMD");
  driver.Key(VK_RETURN);
  EXPECT_TRUE(asked.empty()) << "saved by the user with it";
  EXPECT_EQ(Starts(2).size(), 2u);

  Write("MINE.TMD", "C:\\BIN\\ECHO.EXE /EVIL");  // changed since by somebody else
  Open("C:\\DOC\\MINE.TMD");
  driver.Key(VK_RETURN);
  EXPECT_EQ(asked.size(), 1u) << "its program is not the one the user saved";
  EXPECT_EQ(Started(), 2u);
}

}  // namespace
