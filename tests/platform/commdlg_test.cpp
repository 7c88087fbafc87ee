// The open and save dialogs as a person uses them on a fixture drive: the
// chosen file type filters the list, directories and drives are entered,
// names typed end the dialog with the full DOS path, an existing file is
// asked about, a missing directory is reported, Cancel changes nothing, a
// result too long for the caller's buffer fails the call.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/helpers/fixture.h"
#include "testing/driver.h"
#include "win16/commdlg.h"
#include "win16/dos.h"

namespace {

namespace fs = std::filesystem;
using plat::testing::Driver;

// What the program asked for and got back.
struct Call {
  bool save = false;
  std::string file;  // lpstrFile before the call
  std::string initial_dir;
  DWORD flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
  DWORD max_file = 256;
  // Neither TRUE nor FALSE, so a call that has not returned can't pass for either answer.
  BOOL answer = -1;
  DWORD error = 0;
  char path[256] = {};
  char title[256] = {};
  WORD offset = 0, extension = 0;
  std::string cwd_after;
  bool owned = false;  // over an owner at the program's main window place
};
// DialogMain has the fixed signature of a WinMain and takes no context, so it finds its Call here.
// Open sets it before the driver starts the program.
Call* g_call;

// The filter as the program loads it: every "|" of its string a NUL.
const char kFilter[] = "全ﾌｧｲﾙ(*.*)\0*.*\0ﾌｧｲﾙ(*.TMD)\0*.TMD\0";

// Plays the program: it fills the structure from the Call, runs one dialog and copies the results
// back. It returns only when the dialog has ended, so a test reads the results after
// driver.finished().
int DialogMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  Call& c = *g_call;
  std::strcpy(c.path, c.file.c_str());
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFilter = kFilter;
  // Counts from 1 and by pairs of name and pattern: 2 is the *.TMD pair.
  ofn.nFilterIndex = 2;
  // The buffer lies in the Call, not on this stack, so the test can still read it after the
  // return.
  ofn.lpstrFile = c.path;
  // The size the dialog is told. A test may lower it, but never above the 256 bytes that path
  // really has.
  ofn.nMaxFile = c.max_file;
  ofn.lpstrFileTitle = c.title;
  ofn.nMaxFileTitle = sizeof c.title;
  ofn.lpstrInitialDir = c.initial_dir.empty() ? nullptr : c.initial_dir.c_str();
  ofn.lpstrTitle = c.save ? "ファイルの保存" : "ファイルを開く";
  ofn.Flags = c.flags;
  if (c.owned) {
    ofn.hwndOwner = CreateWindow("STATIC", "owner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 24, 24, 360, 172, HWND(),
                                 HMENU(), HINSTANCE(), nullptr);
  }
  c.answer = c.save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn);
  // Read straight after the dialog: both Cancel and a failure answer FALSE, and only this code
  // tells them apart.
  c.error = CommDlgExtendedError();
  c.offset = ofn.nFileOffset;
  c.extension = ofn.nFileExtension;
  char cwd[256];
  c.cwd_after = _getcwd(cwd, sizeof cwd) ? cwd : "";
  return 0;
}

// A test changes fields of `call` first, then calls Open, works the dialog through its controls
// and keys, and reads `call` again once the program has finished.
class FileDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testhelpers::FreshDirectory("commdlg_test");
    fs::create_directories(root / "c/WORK/SUB");
    fs::create_directories(root / "d/DATA");
    // Each directory holds different names, so a list shows by its items alone which directory and
    // which filter are in force.
    for (const char* f : {"c/A.TXT", "c/B.TMD", "c/RESULT1.TMD", "c/WORK/C.TMD", "c/WORK/NOTES.TXT", "d/D.TMD"}) {
      std::ofstream(root / f) << "x";
    }
    testhelpers::MapDrives("C=" + (root / "c").string() + ";D=" + (root / "d").string());
    unsigned count;
    _dos_setdrive(3, &count);
    _chdir("C:\\");
  }
  void TearDown() override { fs::remove_all(root); }

  // DialogMain reads the Call once, at its start, so flags, sizes and directories must be set
  // before this. It returns void because ASSERT_TRUE needs that.
  void Open(bool save, std::string file = "") {
    call.save = save;
    call.file = std::move(file);
    g_call = &call;
    driver.Start(DialogMain);
    // Looked up by class and caption together, so the owner window of the last test is not taken
    // for it.
    dialog = driver.FindTopLevel("#32770", save ? "ファイルの保存" : "ファイルを開く");
    ASSERT_TRUE(dialog);
  }
  std::vector<std::string> Items(int id) {
    std::vector<std::string> out;
    const HWND list = GetDlgItem(dialog, id);
    for (LRESULT i = 0, n = SendMessage(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
      char text[256];
      SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      out.emplace_back(text);
    }
    return out;
  }
  std::string Text(int id) { return driver.Text(GetDlgItem(dialog, id)); }
  // The text of the selected line, or an empty string when nothing is selected (the index is then
  // negative).
  std::string Chosen(int combo) {
    const LRESULT i = SendDlgItemMessage(dialog, combo, CB_GETCURSEL, 0, 0);
    char text[256] = {};
    if (i >= 0) SendDlgItemMessage(dialog, combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    return text;
  }
  // Types into the name field and presses Enter.
  void Enter(const std::string& name) {
    // Replaces the whole field without typing; only the Enter after it goes through the keyboard.
    SetDlgItemText(dialog, edt1, name.c_str());
    driver.Key(VK_RETURN);
  }
  // A message box over the dialog, when one is up.
  HWND Box() {
    const HWND active = GetActiveWindow();
    return active && active != dialog ? active : nullptr;
  }

  fs::path root;
  Call call;  // before the driver: the program writes to it until the driver has ended it
  Driver driver;
  HWND dialog;
};

TEST_F(FileDialogs, TheChosenTypeFiltersAndTheNameStartsEmpty) {
  Open(false);
  EXPECT_EQ(Items(lst1), std::vector<std::string>({"B.TMD", "RESULT1.TMD"}));
  EXPECT_EQ(Chosen(cmb1), "ﾌｧｲﾙ(*.TMD)");
  EXPECT_EQ(Text(edt1), "");
  EXPECT_EQ(Text(stc1), "C:\\");
  // The list holds the path from the root down, then the subdirectories, each level two spaces
  // further in.
  EXPECT_EQ(Items(lst2), std::vector<std::string>({"C:\\", "  WORK"}));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, chx1))) << "OFN_HIDEREADONLY";
  if (const char* dir = std::getenv("TAMROD_SCREENSHOTS")) driver.Screenshot(std::string(dir) + "/open_dialog.png");
  // A pattern typed and entered filters the list instead.
  Enter("*.TXT");
  EXPECT_EQ(Items(lst1), std::vector<std::string>({"A.TXT"}));
  EXPECT_TRUE(IsWindow(dialog));
}

TEST_F(FileDialogs, DirectoriesAndDrivesAreEntered) {
  Open(false);
  // Rows are 16 high, so y 24 is the middle of the second one.
  driver.DoubleClick(GetDlgItem(dialog, lst2), 20, 16 + 8);  // "  WORK"
  EXPECT_EQ(Text(stc1), "C:\\WORK");
  EXPECT_EQ(Items(lst1), std::vector<std::string>({"C.TMD"}));
  EXPECT_EQ(Items(lst2), std::vector<std::string>({"C:\\", "  WORK", "    SUB"}));
  Enter("D:");
  EXPECT_EQ(Text(stc1), "D:\\");
  EXPECT_EQ(Items(lst1), std::vector<std::string>({"D.TMD"}));
  EXPECT_EQ(Chosen(cmb2), "D:");
  Enter("C:");
  EXPECT_EQ(Text(stc1), "C:\\WORK") << "a drive is entered at its own current directory";
  // Choosing D: in the drive list, by its mnemonic and the arrow key.
  driver.Key('V', plat::testing::kAlt);
  // The arrow alone enters the drive; no Enter is needed.
  driver.Key(VK_DOWN);
  EXPECT_EQ(Chosen(cmb2), "D:");
  EXPECT_EQ(Text(stc1), "D:\\");
}

TEST_F(FileDialogs, ANameTypedEndsTheDialogWithItsFullPath) {
  Open(true);
  Enter("RESULT");
  ASSERT_TRUE(driver.finished());
  EXPECT_EQ(call.answer, TRUE);
  EXPECT_STREQ(call.path, "C:\\RESULT") << "no extension added";
  EXPECT_STREQ(call.title, "RESULT");
  // "C:\" takes indexes 0 to 2, so the name begins at 3.
  EXPECT_EQ(call.offset, 3);
  EXPECT_EQ(call.extension, std::strlen(call.path)) << "no extension: the terminating NUL";
}

TEST_F(FileDialogs, TheSaveDialogStartsInTheInitialDirectory) {
  call.initial_dir = "D:\\DATA";
  Open(true, "NEW.TMD");
  EXPECT_EQ(Text(stc1), "D:\\DATA");
  EXPECT_EQ(Text(edt1), "NEW.TMD");
  driver.Key(VK_RETURN);
  ASSERT_TRUE(driver.finished());
  EXPECT_STREQ(call.path, "D:\\DATA\\NEW.TMD");
  EXPECT_STREQ(call.title, "NEW.TMD");
}

TEST_F(FileDialogs, SavingOverAFileAsksAndNoKeepsTheDialog) {
  call.flags |= OFN_OVERWRITEPROMPT;
  Open(true);
  // The name need not match the *.TMD filter: that narrows the list, not what may be typed.
  Enter("A.TXT");
  HWND box = Box();
  ASSERT_TRUE(box) << "asked";
  EXPECT_NE(driver.Text(box).size(), 0u);
  driver.Key('N');
  EXPECT_FALSE(driver.finished()) << "No keeps the dialog";
  EXPECT_FALSE(Box());
  // The name is still in the field after No, so Enter alone asks again.
  driver.Key(VK_RETURN);
  ASSERT_TRUE(Box());
  driver.Key('Y');
  ASSERT_TRUE(driver.finished());
  EXPECT_EQ(call.answer, TRUE);
  EXPECT_STREQ(call.path, "C:\\A.TXT");
}

TEST_F(FileDialogs, ANameInAMissingDirectoryIsReportedAndKeepsTheDialog) {
  Open(true);
  Enter("NODIR\\X.TXT");
  HWND box = Box();
  ASSERT_TRUE(box);
  driver.Key(VK_RETURN);
  EXPECT_FALSE(driver.finished());
  EXPECT_TRUE(IsWindow(dialog));
}

TEST_F(FileDialogs, CancelAnswersZeroAndLeavesTheBufferAsItWas) {
  Open(true, "C:\\WORK\\C.TMD");
  if (const char* dir = std::getenv("TAMROD_SCREENSHOTS")) driver.Screenshot(std::string(dir) + "/save_dialog.png");
  EXPECT_EQ(Text(edt1), "C:\\WORK\\C.TMD") << "the path offered, as it was given";
  // The directory comes from the path offered; the current one is C:\.
  EXPECT_EQ(Text(stc1), "C:\\WORK");
  driver.Key(VK_ESCAPE);
  ASSERT_TRUE(driver.finished());
  EXPECT_EQ(call.answer, FALSE);
  // Zero marks a cancel, not a failure.
  EXPECT_EQ(call.error, 0u);
  EXPECT_STREQ(call.path, "C:\\WORK\\C.TMD");
}

TEST_F(FileDialogs, AfterOkTheCurrentDirectoryIsTheFiles) {
  Open(false);
  // Taken from the directory the dialog shows, C:\.
  Enter("WORK\\NOTES.TXT");
  ASSERT_TRUE(driver.finished());
  EXPECT_EQ(call.answer, TRUE);
  EXPECT_STREQ(call.path, "C:\\WORK\\NOTES.TXT");
  // The index just past the dot: 3 for "C:\", 5 for "WORK\" and 6 for "NOTES." make 14.
  EXPECT_EQ(call.extension, std::strlen("C:\\WORK\\NOTES."));
  EXPECT_EQ(call.cwd_after, "C:\\WORK");
}

TEST_F(FileDialogs, AResultLongerThanTheBufferFailsTheCall) {
  // "C:\RESULT1.TMD" needs 14 characters and a NUL, 15 bytes in all.
  call.max_file = 8;
  Open(false);
  Enter("RESULT1.TMD");
  ASSERT_TRUE(driver.finished());
  EXPECT_EQ(call.answer, FALSE);
  EXPECT_EQ(call.error, FNERR_BUFFERTOOSMALL);
}

TEST_F(FileDialogs, OverASmallOwnerTheDialogStaysWhollyOnTheScreen) {
  // The owner's middle is at (204, 110), so a dialog centred on it and taller than 220 would begin
  // above the screen.
  call.owned = true;
  Open(true);
  RECT r;
  GetWindowRect(dialog, &r);
  EXPECT_GE(r.left, 0);
  EXPECT_GE(r.top, 0) << "its caption on the screen";
  EXPECT_LE(r.right, 640);
  EXPECT_LE(r.bottom, 480);
  // Ends the call, so DialogMain returns before the fixture goes away.
  driver.Key(VK_ESCAPE);
}

}  // namespace
