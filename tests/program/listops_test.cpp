// The list operations on the running program: the two sort orders through
// their temporary file, removing the selected lines, and deleting the
// selected files after the question.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/globals.h"
#include "platform/testing/driver.h"
#include "listfile/filedlg.h"
#include "res/resource.h"
#include "tests/helpers/boxes.h"
#include "tests/helpers/fixture.h"
#include "tests/helpers/lists.h"
#include "win16/commdlg.h"
#include "win16/kernel.h"

namespace {

namespace fs = std::filesystem;
using plat::testing::Driver;

// Every test runs WinMain on a fresh directory with two mapped drives, works on the program's own
// list box, and reads the result from that list, the disk and the program's globals.
class ListOps : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testhelpers::FreshDirectory("listops");
    fs::create_directories(root / "c" / "DOS");
    fs::create_directories(root / "c" / "TEMP");
    fs::create_directories(root / "d" / "DOS");
    // The temporary folder lies in the test's own directory, so a test can prove that a sort
    // cleaned up after itself by finding this folder empty. It is set before Start, so the program
    // never runs without it.
    setenv("TAMROD_TEMP", (root / "c" / "TEMP").c_str(), 1);
    testhelpers::MapDrives("C=" + (root / "c").string() + ";D=" + (root / "d").string());
    driver.Start(WinMain);
    // The list window is read from the table only after Start, when the program has made its
    // windows.
    list = ChildControlTable[6].window;
  }
  void TearDown() override { fs::remove_all(root); }

  // The lines go straight to the list box and not through the program, so ListModified stays as it
  // was. A test that finds it at 1 afterwards knows that the command under test set it.
  void Add(const std::vector<std::string>& lines) {
    for (const std::string& l : lines) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(l.c_str()));
    driver.RunUntilIdle();
  }
  // The command is posted as from the menu and the queue is run until idle. Any message box opens
  // and closes inside that run, so its answer must be registered before this is called.
  void Command(WORD id) {
    PostMessage(MainWindow, WM_COMMAND, id, 0);
    driver.RunUntilIdle();
  }
  // C:\DOS\EDIT.COM and C:\KEEP.TXT exist, GONE.TXT does not; the first
  // two lines, in name form, are selected.
  void NameFormListWithTwoSelected() {
    std::ofstream(root / "c" / "DOS" / "EDIT.COM") << "x";
    std::ofstream(root / "c" / "KEEP.TXT") << "x";
    // The name form is the file name filled with blanks to 12, a tab, then the folder without a
    // closing backslash. A file in the root therefore has just "C:" behind the tab.
    Add({"EDIT.COM    \tC:\\DOS", "GONE.TXT    \tC:", "KEEP.TXT    \tC:"});
    // The order is set by hand because the lines already have the name form. Without it the
    // program would take them for paths when it looks for their files.
    ResultOrder = 2;
    SendMessage(list, LB_SETSEL, TRUE, 0);
    SendMessage(list, LB_SETSEL, TRUE, 1);
  }
  bool Checked(WORD id) { return GetMenuState(GetMenu(MainWindow), id, MF_BYCOMMAND) & MF_CHECKED; }
  // Answers every message box with `answer`, keeping its caption and text.
  void Answer(int answer) { testhelpers::AnswerMessageBoxes(driver, boxes, answer); }

  fs::path root;
  Driver driver;
  HWND list;
  std::vector<std::string> boxes;
};

TEST_F(ListOps, SortingRewritesEveryLineIntoTheOtherForm) {
  // The four folder names make 3 + 4 * 60 + 3 = 246 bytes. With the tab, 255 - 246 - 1 = 8 bytes
  // are left for the name, where the usual 12 would give a line of 259.
  const std::string long_dir = "C:\\" + std::string(60, 'D') + "\\" + std::string(60, 'E') + "\\" +
                               std::string(60, 'F') + "\\" +
                               std::string(60, 'G');  // 246 bytes: the name form of A.B in it fills to 8, not 12
  // The set holds the edge cases of the conversion: the same name on two drives, files in a root,
  // a name of 13 characters that gets no filling, and two paths whose name form reaches 255 bytes.
  Add({"C:\\DOS\\EDIT.COM", "C:\\AUTOEXEC.BAT", "D:\\DOS\\EDIT.COM", "C:\\README.TXT", "C:\\ABCDEFGHIJKLM",
       long_dir + "\\A.B", long_dir + "\\ABCDE"});
  // One line is selected first, so that the count of 0 after the sort shows that the sort dropped
  // the selection.
  SendMessage(list, LB_SETSEL, TRUE, 1);
  Command(IDM_SORTNAME);
  EXPECT_EQ(ResultOrder, 2);
  EXPECT_TRUE(Checked(IDM_SORTNAME));
  EXPECT_FALSE(Checked(IDM_SORTPATH));
  // The 255-byte name-form lines survive the temporary file whole.
  EXPECT_EQ(testhelpers::ListItems(list),
            (std::vector<std::string>{"A.B     \t" + long_dir, "ABCDE   \t" + long_dir,
                                      "ABCDEFGHIJKLM\tC:", "AUTOEXEC.BAT\tC:", "EDIT.COM    \tC:\\DOS",
                                      "EDIT.COM    \tD:\\DOS", "README.TXT  \tC:"}));
  EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 0) << "no selection afterwards";
  EXPECT_EQ(ListModified, 1);
  EXPECT_TRUE(fs::is_empty(root / "c" / "TEMP")) << "the temporary file is gone";

  // Sorting back must undo the first conversion completely: the filling goes, "C:" becomes "C:\"
  // before the name, and the two lines of 255 bytes give their full paths again.
  Command(IDM_SORTPATH);
  EXPECT_EQ(ResultOrder, 1);
  EXPECT_TRUE(Checked(IDM_SORTPATH));
  EXPECT_EQ(testhelpers::ListItems(list),
            (std::vector<std::string>{"C:\\ABCDEFGHIJKLM", "C:\\AUTOEXEC.BAT", long_dir + "\\A.B", long_dir + "\\ABCDE",
                                      "C:\\DOS\\EDIT.COM", "C:\\README.TXT", "D:\\DOS\\EDIT.COM"}));
  EXPECT_TRUE(fs::is_empty(root / "c" / "TEMP"));
}

TEST_F(ListOps, TheOrderInForceOrAnEmptyListChangesOnlyTheMarks) {
  // Path order is in force from the start, so this command asks for what is already there and must
  // not mark the list as changed.
  Command(IDM_SORTPATH);
  EXPECT_EQ(ListModified, 0);
  // With no lines there is nothing to convert, yet the order and the menu mark still switch. Lines
  // added later are then taken to be in name form.
  Command(IDM_SORTNAME);
  EXPECT_EQ(ResultOrder, 2);
  EXPECT_TRUE(Checked(IDM_SORTNAME));
  EXPECT_EQ(ListModified, 0) << "an empty list";
  // The line is added in the form that order 2 expects. Converting it a second time would spoil
  // it, so the repeated command has to leave it alone.
  Add({"EDIT.COM    \tC:\\DOS"});
  Command(IDM_SORTNAME);
  EXPECT_EQ(ListModified, 0) << "the order in force";
  EXPECT_EQ(testhelpers::ListItems(list), std::vector<std::string>{"EDIT.COM    \tC:\\DOS"});
}

TEST_F(ListOps, ASortWithoutATemporaryFileSaysSoAndKeepsTheOrder) {
  // No temporary folder can be made at all: each would lie under a plain file.
  std::ofstream(root / "plain") << "x";
  // "plain" is a file, so no folder can be made below it. The two other variables get the same
  // treatment, since one usable place would be enough for the sort to succeed.
  setenv("TAMROD_TEMP", (root / "plain/x").c_str(), 1);
  setenv("TMPDIR", (root / "plain/y").c_str(), 1);
  setenv("XDG_CACHE_HOME", (root / "plain/z").c_str(), 1);
  // The reset follows the changes to the variables and comes before the sort, because the program
  // was already started with a working temporary folder in SetUp.
  plat::dos::ResetDosForTesting();
  Add({"C:\\DOS\\EDIT.COM"});
  Answer(IDOK);
  Command(IDM_SORTNAME);
  // Each recorded box is its caption, a bar and its text. Comparing the whole vector also shows
  // that the message came once and that no other box opened.
  EXPECT_EQ(boxes, std::vector<std::string>{"Tamrod|ファイルがオープン出来ません。"});
  EXPECT_EQ(testhelpers::ListItems(list), std::vector<std::string>{"C:\\DOS\\EDIT.COM"});
  EXPECT_EQ(ResultOrder, 1) << "the lines kept their form, and the order names it";
  EXPECT_TRUE(Checked(IDM_SORTPATH));
}

// Under a file-size limit the temporary file cannot be written whole: the
// write fails (its signal would end the program), the sort says so and the
// list stays as it was.
TEST_F(ListOps, ASortPastTheFileSizeLimitSaysSoAndKeepsTheList) {
  std::vector<std::string> lines;
  lines.reserve(400);
  // Each line has 22 bytes, so 400 of them make 8800 and cannot fit in the 4096 allowed below.
  // Counting from 10000 keeps the numbers equally long, so the list's sorted order is the order of
  // this vector and the two can be compared directly.
  for (int i = 0; i < 400; ++i) lines.push_back("C:\\DOS\\LONGER" + std::to_string(10000 + i) + ".TXT");
  Add(lines);
  Answer(IDOK);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again without special rights.
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  Command(IDM_SORTNAME);
  // The limit holds for the whole process, so it is lifted before the checks, which may have
  // output of their own to write.
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(boxes, std::vector<std::string>{"Tamrod|ファイルがオープン出来ません。"});
  EXPECT_EQ(testhelpers::ListItems(list), lines);
  EXPECT_EQ(ResultOrder, 1);
}

TEST_F(ListOps, ASortWorksWhenNoDriveReachesTheTemporaryFolder) {
  // This folder lies beside c and d, not below them, so neither C: nor D: leads to it and no DOS
  // path can name it.
  fs::create_directories(root / "elsewhere");
  setenv("TAMROD_TEMP", (root / "elsewhere").c_str(), 1);
  setenv("TMPDIR", (root / "elsewhere").c_str(), 1);
  setenv("XDG_CACHE_HOME", (root / "elsewhere").c_str(), 1);
  plat::dos::ResetDosForTesting();
  Add({"C:\\DOS\\EDIT.COM", "C:\\A.TXT"});
  Answer(IDOK);
  Command(IDM_SORTNAME);
  // The text after << is evaluated only when the check fails, and then boxes has a first element
  // to show.
  EXPECT_TRUE(boxes.empty()) << boxes[0];
  EXPECT_EQ(testhelpers::ListItems(list), (std::vector<std::string>{"A.TXT       \tC:", "EDIT.COM    \tC:\\DOS"}));
  // Drives count from A: as 0, so 2 and 3 are the mapped C: and D:. All others must answer 0,
  // which shows that the sort did not map a letter to reach the folder.
  for (int d = 0; d < 26; ++d) EXPECT_TRUE(d == 2 || d == 3 || GetDriveType(d) == 0) << "no drive shown for the folder";
}

TEST_F(ListOps, RemovingTakesExactlyTheSelectedLines) {
  Answer(IDOK);
  // Nothing is selected yet, so the command only tells the user to select files.
  Command(IDM_CLEARSELECTED);
  EXPECT_EQ(boxes, std::vector<std::string>{"Tamrod|ファイルを選択して下さい。"});
  std::vector<std::string> lines;
  lines.reserve(9);
  for (int i = 0; i < 9; ++i) lines.push_back("C:\\F" + std::to_string(i) + ".TXT");
  Add(lines);
  for (int i : {2, 5, 7}) SendMessage(list, LB_SETSEL, TRUE, i);
  Command(IDM_CLEARSELECTED);
  EXPECT_EQ(testhelpers::ListItems(list), (std::vector<std::string>{"C:\\F0.TXT", "C:\\F1.TXT", "C:\\F3.TXT",
                                                                    "C:\\F4.TXT", "C:\\F6.TXT", "C:\\F8.TXT"}));
  EXPECT_EQ(ListModified, 1);
  // The layout follows the list: 9 lines less 3 leaves 6. The second removal below leaves none,
  // and the layout stops at 5.
  EXPECT_EQ(WindowLayout.lineCount, 6);
  EXPECT_EQ(GetFocus(), list);

  // Index -1 selects all lines of a multiple-selection list box.
  SendMessage(list, LB_SETSEL, TRUE, -1);
  Command(IDM_CLEARSELECTED);
  EXPECT_TRUE(testhelpers::ListItems(list).empty());
  EXPECT_EQ(WindowLayout.lineCount, 5) << "the smallest the list allows";
}

TEST_F(ListOps, DeletingAsksThenDeletesTheFilesOfTheSelectedLines) {
  NameFormListWithTwoSelected();

  // Cancel must stop the command before anything is touched, so the list keeps its three lines and
  // the selected file stays on the disk.
  Answer(IDCANCEL);
  Command(IDM_DELETESELECTED);
  EXPECT_EQ(boxes, std::vector<std::string>{"ファイル削除|選択したファイルを削除してよろしいですか？"});
  EXPECT_EQ(testhelpers::ListItems(list).size(), 3u) << "Cancel changes nothing";
  EXPECT_TRUE(fs::exists(root / "c" / "DOS" / "EDIT.COM"));
}

TEST_F(ListOps, DeletingRemovesTheLineAlsoWhenTheFileIsGone) {
  NameFormListWithTwoSelected();
  Answer(IDOK);
  // Of the two selected lines one has a file and one has none. Both lines must go without an error
  // box for the missing file, and the line and file of KEEP.TXT must stay.
  Command(IDM_DELETESELECTED);
  EXPECT_EQ(boxes, std::vector<std::string>{"ファイル削除|選択したファイルを削除してよろしいですか？"});
  EXPECT_FALSE(fs::exists(root / "c" / "DOS" / "EDIT.COM")) << "the name-form line named C:\\DOS\\EDIT.COM";
  EXPECT_TRUE(fs::exists(root / "c" / "KEEP.TXT"));
  EXPECT_EQ(testhelpers::ListItems(list), std::vector<std::string>{"KEEP.TXT    \tC:"});
  EXPECT_EQ(ListModified, 1);

  // The boxes are cleared so that the next comparison sees only the second command. Its selection
  // went away with the removed lines.
  boxes.clear();
  Command(IDM_DELETESELECTED);
  EXPECT_EQ(boxes, (std::vector<std::string>{"ファイル削除|選択したファイルを削除してよろしいですか？",
                                             "Tamrod|ファイルを選択して下さい。"}))
      << "with nothing selected the question comes first";
}

TEST_F(ListOps, FileDialogsTakeTheirTitlesAndFiltersFromTheStrings) {
  char filter[256];
  // The result 2 agrees with the two pairs of description and pattern that the buffer holds.
  EXPECT_EQ(LoadFilterText(HINSTANCE(), IDS_SAVEFILTER, filter), 2);
  std::vector<std::string> parts;
  // The filter is a row of strings, each with its own null, ended by an empty one. Each step goes
  // over one string and its null, and the loop stops where a string would start with a null.
  for (const char* p = filter; *p; p += std::strlen(p) + 1) parts.emplace_back(p);
  EXPECT_EQ(parts, (std::vector<std::string>{"全ﾌｧｲﾙ(*.*)", "*.*", "ﾌｧｲﾙ(*.TMD)", "*.TMD"}));

  // The save dialog offers the path it is given and returns the name as typed.
  std::string offered;
  // No list position is -1, so a hook that never ran would show in the check below.
  LRESULT type = -1;
  // The hook is registered first because the dialog call returns only when the dialog is closed,
  // and the hook is what closes it.
  driver.When({"#32770", "ファイルの保存", ""}, [&](HWND save) {
    char text[256];
    GetDlgItemText(save, edt1, text, sizeof text);
    offered = text;
    type = SendDlgItemMessage(save, cmb1, CB_GETCURSEL, 0, 0);
    SetDlgItemText(save, edt1, "RESULT");
    PostMessage(save, WM_COMMAND, IDOK, 0);
  });
  char path[256] = "C:\\DOS\\OLD.TMD", name[256] = "";
  EXPECT_EQ(ShowSaveFileDialog(HINSTANCE(), MainWindow, IDS_SAVETITLE, IDS_SAVEFILTER, path, name, "C:\\DOS"), 1);
  EXPECT_EQ(offered, "C:\\DOS\\OLD.TMD") << "the current file's path";
  EXPECT_EQ(type, 1) << "the TMD pair preselected";
  EXPECT_STREQ(path, "C:\\DOS\\RESULT") << "no extension added";
  EXPECT_STREQ(name, "RESULT");

  // The open dialog starts with an empty name, whatever the buffer held.
  driver.When({"#32770", "ファイルを開く", ""}, [&](HWND open) {
    char text[256];
    GetDlgItemText(open, edt1, text, sizeof text);
    offered = text;
    PostMessage(open, WM_COMMAND, IDCANCEL, 0);
  });
  // The path and name still hold the result of the save dialog. Neither may appear in the name
  // field, and Cancel gives 0 where OK gave 1.
  EXPECT_EQ(ShowOpenFileDialog(HINSTANCE(), MainWindow, IDS_OPENTITLE, IDS_OPENFILTER, path, name), 0);
  EXPECT_EQ(offered, "");
}

}  // namespace
