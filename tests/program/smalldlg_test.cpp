// The small dialogs, the save question and the new search on the running
// program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/aboutdlg.h"
#include "app/confirm.h"
#include "app/optiondlg.h"
#include "platform/testing/driver.h"
#include "res/resource.h"
#include "tests/helpers/boxes.h"
#include "tests/helpers/fixture.h"
#include "win16/kernel.h"

namespace {

namespace fs = std::filesystem;
using plat::testing::Driver;

// Runs the whole program through WinMain under a scripted driver and checks its save question,
// options and version dialogs, and new search. A handler answers message boxes titled Tamrod with
// the fixture's current reply and logs their text, so a test sets the program's globals and the
// reply, posts a command, lets the driver go idle, and then compares the log, the windows and the
// files on the mapped C: drive.
class SmallDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testhelpers::FreshDirectory("smalldlg");
    fs::create_directories(root / "OUT");
    fs::create_directories(root / "BIN");
    testhelpers::MapDrives("C=" + root.string());
    // Registered before the program starts, so a box raised during start-up is answered too. The
    // reply is read when a box appears, so a test can change it between two closes.
    driver.When({"#32770", "Tamrod", ""}, [this](HWND box) {
      asked.push_back(testhelpers::MessageBoxText(driver, box));
      PostMessage(box, WM_COMMAND, static_cast<WPARAM>(answer), 0);
    });
    driver.Start(WinMain);
    // One known entry; a later count of 1 shows that the list survived.
    SendMessage(ChildControlTable[6].window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("C:\\A.TXT"));
  }
  void TearDown() override { fs::remove_all(root); }
  void Close() {
    // Posted, so the close runs inside the driver's loop, where the handlers can answer the boxes
    // it raises.
    PostMessage(MainWindow, WM_CLOSE, 0, 0);
    driver.RunUntilIdle();
  }

  fs::path root;
  Driver driver;
  int answer = IDCANCEL;
  std::vector<std::string> asked;
};

const char kQuestion[] = "データが変更されています\n保存しますか？";

TEST_F(SmallDialogs, AnUnchangedListOrTheHistoryClosesWithoutAQuestion) {
  // A modified list alone would raise the question; the shown history suppresses it. The direct
  // call leaves the window open for the second case.
  HistoryShown = 1;
  ListModified = 1;
  EXPECT_EQ(ConfirmSaveChanges(MainWindow), 0);
  HistoryShown = 0;
  ListModified = 0;
  Close();
  EXPECT_TRUE(asked.empty());
  EXPECT_TRUE(driver.finished());
}

TEST_F(SmallDialogs, CancelKeepsTheWindowAndNoLetsItGo) {
  ListModified = 1;
  HistoryShown = 0;
  Close();
  // Comparing the whole log also proves that the question came only once.
  EXPECT_EQ(asked, std::vector<std::string>{kQuestion});
  EXPECT_TRUE(IsWindow(MainWindow)) << "Cancel";
  EXPECT_EQ(SendMessage(ChildControlTable[6].window, LB_GETCOUNT, 0, 0), 1);
  answer = IDNO;
  Close();
  EXPECT_TRUE(driver.finished());
  EXPECT_EQ(driver.exit_code(), 0);
}

TEST_F(SmallDialogs, YesSavesUnderTheCurrentFileOrAsksForAName) {
  ListModified = 1;
  HistoryShown = 0;
  answer = IDYES;
  // C: is mapped to the test directory, so this is OUT/KEEP.TMD below it, in a folder SetUp
  // created.
  std::strcpy(CurrentResultPath, "C:\\OUT\\KEEP.TMD");
  std::strcpy(CurrentResultName, "KEEP.TMD");
  // Leaves through the menu command, where the other tests post WM_CLOSE.
  PostMessage(MainWindow, WM_COMMAND, IDM_EXIT, 0);
  driver.RunUntilIdle();
  EXPECT_TRUE(fs::exists(root / "OUT" / "KEEP.TMD"));
  EXPECT_TRUE(driver.finished()) << "saved, then closed";
}

TEST_F(SmallDialogs, YesWithoutAFileOffersTheSaveDialog) {
  ListModified = 1;
  HistoryShown = 0;
  answer = IDYES;
  int dialogs = 0;
  driver.When({"#32770", "ファイルの保存", ""}, [&](HWND save) {
    ++dialogs;
    PostMessage(save, WM_COMMAND, IDCANCEL, 0);
  });
  Close();
  EXPECT_EQ(dialogs, 1);
  EXPECT_TRUE(driver.finished()) << "a cancelled name dialog still closes, as designed";
}

TEST_F(SmallDialogs, ASaveThatFailsKeepsTheList) {
  ListModified = 1;
  HistoryShown = 0;
  answer = IDYES;
  // SetUp creates OUT and BIN but no NODIR, so the file cannot be opened.
  std::strcpy(CurrentResultPath, "C:\\NODIR\\A.TMD");
  Close();
  // The error box has the same title as the question, so one handler logs both in order.
  EXPECT_EQ(asked, (std::vector<std::string>{kQuestion, "ファイルがオープン出来ません。"}));
  EXPECT_TRUE(IsWindow(MainWindow)) << "closing now would lose the list";
}

TEST_F(SmallDialogs, TheOptionsDialogClosesBeforeItsCommandRuns) {
  std::vector<std::string> order;
  bool press_delete = true;
  driver.When({"", "", "D_OPTION"}, [&](HWND dialog) {
    order.emplace_back("options");
    if (press_delete) PostMessage(dialog, WM_COMMAND, IDM_DELETESELECTED, 0);
  });
  driver.When({"#32770", "ファイル削除", ""}, [&](HWND box) {
    // Looks for the options dialog while the question is up; if it were still there, the different
    // text would fail the comparison below.
    order.emplace_back(driver.FindTopLevel("#32770", "オプション") ? "question over the options" : "question");
    PostMessage(box, WM_COMMAND, IDCANCEL, 0);
  });
  driver.Key('O', plat::testing::kAlt);
  EXPECT_EQ(order, (std::vector<std::string>{"options", "question"}));
  EXPECT_EQ(GetFocus(), ChildControlTable[6].window);

  // The handler holds this flag by reference, so the second opening is logged but left on screen
  // for Esc.
  press_delete = false;
  driver.Click(ChildControlTable[3].window);
  HWND dialog = driver.FindTopLevel("#32770", "オプション");
  ASSERT_TRUE(dialog);
  driver.Key(VK_ESCAPE);
  EXPECT_FALSE(IsWindow(dialog)) << "Esc closes it without an action";
  // No second question follows, so Esc ran no command.
  EXPECT_EQ(order, (std::vector<std::string>{"options", "question", "options"}));
}

TEST_F(SmallDialogs, TheVersionDialogClosesOnlyThroughOk) {
  PostMessage(MainWindow, WM_COMMAND, IDM_ABOUT, 0);
  driver.RunUntilIdle();
  HWND about = driver.FindTopLevel("#32770", "Tamrodバージョン情報");
  ASSERT_TRUE(about);
  EXPECT_EQ(GetFocus(), GetDlgItem(about, IDOK));
  if (const char* dir = std::getenv("TAMROD_SCREENSHOTS")) driver.Screenshot(std::string(dir) + "/version.png");
  driver.Key(VK_ESCAPE);
  EXPECT_TRUE(IsWindow(about)) << "Esc does nothing";
  driver.Key(VK_RETURN);
  EXPECT_FALSE(IsWindow(about));
}

TEST_F(SmallDialogs, ANewSearchStartsTheProgramAgainWithSlashI) {
  // A helper that reports its arguments stands in for the program's own executable.
  fs::create_symlink(ECHO_ARGS, root / "BIN" / "TAMROD.EXE");
  setenv("ECHO_ARGS_OUT", (root / "echo.out").c_str(), 1);
  unsetenv("ECHO_ARGS_APPEND");
  std::strcpy(ModulePath, "C:\\BIN\\TAMROD.EXE");
  PostMessage(MainWindow, WM_COMMAND, IDM_NEWSEARCH, 0);
  driver.RunUntilIdle();
  std::string text;
  // The new program is a separate process that going idle does not wait for, so its output is
  // reread every 10 ms, at most 300 times, about 3 seconds.
  for (int i = 0; i < 300 && text.find("show=") == std::string::npos; ++i) {
    usleep(10000);
    std::ifstream in(root / "echo.out");
    std::stringstream all;
    all << in.rdbuf();
    text = all.str();
  }
  // The newlines on both sides make /I a complete line directly before the show value, not part of
  // a longer argument.
  EXPECT_NE(text.find("\n/I\nshow=1\n"), std::string::npos) << text;
  EXPECT_EQ(SendMessage(ChildControlTable[6].window, LB_GETCOUNT, 0, 0), 1) << "this window keeps its list";
  EXPECT_TRUE(asked.empty());

  // A program that cannot be started says so, whatever made it fail.
  for (const char* module : {"C:\\BIN\\GONE.EXE", ""}) {
    std::strcpy(ModulePath, module);
    PostMessage(MainWindow, WM_COMMAND, IDM_NEWSEARCH, 0);
    driver.RunUntilIdle();
  }
  // The log was empty before the loop, so each of the two failed starts gave exactly one message.
  EXPECT_EQ(asked, (std::vector<std::string>{"アプリケイション起動異常", "アプリケイション起動異常"}));
}

}  // namespace
