// The search as a person runs it: the criteria dialog, the progress dialog
// and the result list, over fixture drives made in a temporary folder; and
// the walk itself, watched from inside through its two static controls.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/globals.h"
#include "dos/dos.h"
#include "platform/testing/driver.h"
#include "res/resource.h"
#include "search/dirget.h"
#include "search/searchrun.h"
#include "tests/helpers/fixture.h"
#include "tests/helpers/lists.h"
#include "tests/helpers/host.h"
#include "win16/dos.h"
#include "win16/kernel.h"

namespace {

namespace fs = std::filesystem;
using plat::testing::Driver;
using plat::testing::kAlt;

// Gives each test a fresh pair of folders that act as drives C and D, and a driver that plays the
// user. The criteria list then has three entries, and those are the numbers passed to Run: 0 for
// all drives, 1 for C, 2 for D.
class Search : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testhelpers::FreshDirectory("search_run");
    fs::create_directories(root / "c");
    fs::create_directories(root / "d");
    Map("C=" + (root / "c").string() + ";D=" + (root / "d").string());
  }
  void TearDown() override { fs::remove_all(root); }

  void Map(const std::string& drives) { testhelpers::MapDrives(drives); }
  // Creates missing parent folders first, so a test can name a deep file without preparing the
  // tree. The default size of 0 makes a file that counts as a hit but adds no bytes.
  void File(const fs::path& rel, std::size_t size = 0) {
    fs::create_directories((root / rel).parent_path());
    std::ofstream(root / rel) << std::string(size, 'x');
  }
  // The DOS path the program sees for a host file of the fixture.
  std::string Dos(const fs::path& rel) {
    // A host path with no DOS form becomes "?", so the test fails on a readable comparison instead
    // of dereferencing an empty result.
    auto p = plat::dos::TheDos().FromHost((root / rel).string());
    return p ? *p : "?";
  }

  HWND FindDialog(const std::string& name) { return driver.FindDialog(name); }
  std::string ItemText(HWND dialog, int id) {
    char text[256];
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
  }
  // Entry 6 of the control table is the main window's result list. The lines come back in list
  // order, so comparisons also check the sorting.
  std::vector<std::string> Results() { return testhelpers::ListItems(ChildControlTable[6].window); }

  // Opens the criteria dialog with Alt+K and answers it; the progress
  // dialog is left open, finished.
  HWND Criteria() {
    driver.Key('K', kAlt);
    return FindDialog("D_KENSAKU");
  }
  // Fills in an open criteria dialog and presses OK. LB_SETSEL adds to the selection, so entries
  // selected earlier stay selected unless the test clears them. When the dialog refuses its input
  // no run starts, and such tests ignore the returned handle.
  HWND RunFrom(HWND criteria, const std::string& pattern, const std::vector<int>& entries) {
    SetDlgItemText(criteria, IDC_PATTERN, pattern.c_str());
    HWND drives = GetDlgItem(criteria, IDC_DRIVELIST);
    for (int k : entries) SendMessage(drives, LB_SETSEL, TRUE, k);
    driver.Click(GetDlgItem(criteria, IDOK));
    return FindDialog("D_KENSAKUCYU");
  }
  HWND Run(const std::string& pattern, const std::vector<int>& entries) {
    return RunFrom(Criteria(), pattern, entries);
  }

  fs::path root;
  Driver driver;
};

TEST_F(Search, FindsThePatternThroughTheTreeAsTheWalkSeesIt) {
  File("c/A.TXT", 512);
  File("c/README", 7);
  File("c/.hidden.txt", 3);             // hidden, found under its alias
  File("c/Long Report.txt", 5);         // found under its 8.3 alias
  File(fs::path(u8"c/日本語.txt"), 4);  // a valid 8.3 name in Shift-JIS (the host name is UTF-8)
  File("c/SUB/B.TXT", 1024);
  File("c/SUB/NOTE.DOC", 9);
  File("c/SUB/DEEP/C.TXT");
  File("c/OLD.TXT/IN.TXT", 2);                                                // a plain directory: entered, not listed
  File("c/.old.txt/INSIDE.TXT", 2);                                           // a hidden directory: listed, not entered
  fs::create_directory_symlink(root / "c" / "SUB", root / "c" / "link.txt");  // listed, never entered
  driver.Start(WinMain);
  HWND progress = Run("*.txt", {1});
  ASSERT_TRUE(progress);

  std::vector<std::string> want = {
      Dos("c/A.TXT"),     Dos("c/.hidden.txt"),    Dos("c/Long Report.txt"), Dos(fs::path(u8"c/日本語.txt")),
      Dos("c/SUB/B.TXT"), Dos("c/SUB/DEEP/C.TXT"), Dos("c/OLD.TXT/IN.TXT"),  Dos("c/.old.txt"),
      Dos("c/link.txt")};
  // The expected paths come from the fixture's own host-to-DOS mapping, so two of them are pinned
  // to literals. The indexes hold only until the sort below.
  EXPECT_EQ(want[3], "C:\\日本語.TXT");
  EXPECT_EQ(want[6], "C:\\OLD.TXT\\IN.TXT");
  // The unsigned comparison matters for the Japanese name: where char is signed, its bytes from
  // 0x80 up would sort before ASCII.
  std::sort(want.begin(), want.end(), [](const std::string& a, const std::string& b) {
    // The list box's order: bytes unsigned, a-z folded to A-Z (no lower case here).
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return (unsigned char)x < (unsigned char)y; });
  });
  EXPECT_EQ(Results(), want);
  EXPECT_EQ(ItemText(progress, IDC_RUNCOUNT), "9");
  EXPECT_EQ(ItemText(progress, IDC_RUNLABEL), "検索終了");
  EXPECT_EQ(ItemText(progress, IDC_RUNPATH), "ファイルは見つかりました。ｻｲｽﾞ[1.5KB]");  // 1,536 + 17 bytes
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(progress, IDOK)));

  driver.Key(VK_ESCAPE);
  EXPECT_TRUE(IsWindow(progress)) << "Esc does nothing on the finished dialog";
  // Enter closes the finished dialog, and only then are the main window's caption, focus, layout
  // and menu read. The caption keeps the pattern as typed, in lower case, although the names found
  // are in upper case.
  driver.Key(VK_RETURN);
  EXPECT_FALSE(IsWindow(progress));
  EXPECT_FALSE(FindDialog("D_KENSAKU"));
  char caption[64];
  GetWindowText(MainWindow, caption, sizeof caption);
  EXPECT_STREQ(caption, "Tamrod : (*.txt) ()");
  EXPECT_EQ(GetFocus(), ChildControlTable[6].window);
  EXPECT_EQ(ListModified, 1);
  EXPECT_EQ(HistoryShown, 0);
  EXPECT_EQ(WindowLayout.lineCount, 9) << "the list fitted to its lines";
  EXPECT_TRUE(GetMenuState(GetMenu(MainWindow), IDM_SORTPATH, MF_BYCOMMAND) & MF_CHECKED);
}

// 512 + 1024 + 0 bytes is 1536, exactly 1.5 KB, while the empty C.TXT still raises the count to 3.
TEST_F(Search, TheSummaryCountsKilobytesAndNoHitSaysSo) {
  File("d/A.TXT", 512);
  File("d/SUB/B.TXT", 1024);
  File("d/SUB/C.TXT", 0);
  driver.Start(WinMain);
  HWND progress = Run("*.TXT", {2});
  EXPECT_EQ(ItemText(progress, IDC_RUNPATH), "ファイルは見つかりました。ｻｲｽﾞ[1.5KB]");
  EXPECT_EQ(ItemText(progress, IDC_RUNCOUNT), "3");
  EXPECT_EQ(Results(), (std::vector<std::string>{"D:\\A.TXT", "D:\\SUB\\B.TXT", "D:\\SUB\\C.TXT"}));
  driver.Key(VK_RETURN);

  // This run starts with the first run's three lines in the list, so the empty list at the end
  // shows that they were removed and not merely that nothing was added.
  progress = Run("*.NO", {2});
  EXPECT_EQ(ItemText(progress, IDC_RUNPATH), "ファイルは見つかりませんでした。");
  EXPECT_EQ(ItemText(progress, IDC_RUNCOUNT), "0");
  driver.Key(VK_RETURN);
  EXPECT_TRUE(Results().empty()) << "the list was cleared before the run";
  EXPECT_EQ(ListModified, 1) << "also after a run without hits";
}

TEST_F(Search, AllDrivesSearchesEveryMappedDriveFromItsEntry) {
  File("c/A.TXT");
  File("c/SUB/B.TXT");
  File("d/D.TXT");
  driver.Start(WinMain);
  HWND criteria = Criteria();
  HWND drives = GetDlgItem(criteria, IDC_DRIVELIST);
  ASSERT_EQ(SendMessage(drives, LB_GETCOUNT, 0, 0), 3);
  char entry[64];
  SendMessage(drives, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(entry));
  EXPECT_STREQ(entry, "全ドライブ");
  SendMessage(drives, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(entry));
  EXPECT_STREQ(entry, "D:\\");
  // C's start directory chosen in the chooser: a double click on its entry.
  driver.When({"#32770", "ディレクトリ指定", ""}, [&](HWND chooser) {
    HWND list = GetDlgItem(chooser, IDC_DIRLIST);
    // Starting at -1 searches the list from its top.
    const LRESULT sub = SendMessage(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("[SUB]"));
    SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(sub), 0);
    SendMessage(chooser, WM_COMMAND, IDOK, 0);  // Enter: opens the entry, does not close
    char label[64];
    GetDlgItemText(chooser, IDC_DIRPATH, label, sizeof label);
    EXPECT_STREQ(label, "C:\\SUB\\");
    SendMessage(chooser, WM_COMMAND, IDC_DIROK, 0);
  });
  // The hook must be registered before this call, because the chooser opens during the double
  // click. Rows are 16 pixels high, so y = 16 + 8 is the middle of the second row, entry 1, which
  // is drive C.
  driver.DoubleClick(drives, 20, 16 + 8);
  SendMessage(drives, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(entry));
  EXPECT_STREQ(entry, "C:\\SUB\\");
  EXPECT_EQ(SendMessage(drives, LB_GETSEL, 1, 0), 1) << "the accepted entry is selected";
  // Undoes the selection made by the chooser, so the run's selection is the one RunFrom makes.
  SendMessage(drives, LB_SETSEL, FALSE, 1);

  // Entry 0 brings in D although D's own entry is not selected, and selecting C as well does not
  // list its file twice. C is walked from C:\SUB\, so C:\A.TXT is not among the results.
  RunFrom(criteria, "*.TXT", {0, 1});
  EXPECT_EQ(Results(), (std::vector<std::string>{"C:\\SUB\\B.TXT", "D:\\D.TXT"}));
  driver.Key(VK_RETURN);

  // The next opening shows what the last one left.
  criteria = Criteria();
  drives = GetDlgItem(criteria, IDC_DRIVELIST);
  SendMessage(drives, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(entry));
  EXPECT_STREQ(entry, "C:\\SUB\\");
  EXPECT_EQ(ItemText(criteria, IDC_PATTERN), "*.TXT");
  // Entries 0 and 1 come back selected, and D stays unselected although the run searched it: the
  // dialog keeps the selection itself, not the drives it led to.
  EXPECT_EQ(SendMessage(drives, LB_GETSEL, 0, 0), 1);
  EXPECT_EQ(SendMessage(drives, LB_GETSEL, 1, 0), 1);
  EXPECT_EQ(SendMessage(drives, LB_GETSEL, 2, 0), 0);
  EXPECT_EQ(IsDlgButtonChecked(criteria, IDC_CLEARLIST), 1u);
  EXPECT_EQ(IsDlgButtonChecked(criteria, IDC_KEEPLIST), 0u);
}

TEST_F(Search, TheChecksKeepTheDialogOpenAndCancelKeepsTheOptions) {
  driver.Start(WinMain);
  HWND criteria = Criteria();
  std::vector<std::string> boxes;
  // The length test skips short labels, such as that of an OK button, and leaves the message. IDOK
  // is posted, so the box handles it from its message loop after this hook has returned.
  driver.When({"#32770", "Tamrod", ""}, [&](HWND box) {
    for (HWND h : driver.Children(box)) {
      const std::string t = driver.Text(h);
      if (t.size() > 4) boxes.push_back(t);
    }
    PostMessage(box, WM_COMMAND, IDOK, 0);
  });
  // Entry 1 is selected for both refused names, so the drive check has nothing to object to and
  // the message must come from the name: a leading space first, then an empty pattern.
  RunFrom(criteria, " A", {1});
  RunFrom(criteria, "", {1});
  // Index -1 applies to the whole list, so no drive is selected. "A B" passes the name check,
  // which lets the run get as far as the drive message.
  SendMessage(GetDlgItem(criteria, IDC_DRIVELIST), LB_SETSEL, FALSE, -1);
  RunFrom(criteria, "A B", {});
  EXPECT_EQ(boxes, (std::vector<std::string>{"検索ファイル名が異常です。", "検索ファイル名が異常です。",
                                             "ドライブを指定して下さい。(複数可)"}));
  EXPECT_TRUE(IsWindow(criteria));
  // The pattern is stored even though the drive check then refused the run.
  EXPECT_STREQ(SearchPattern, "A B") << "the pattern changes at every OK";

  // Both options are changed and the dialog is then cancelled. The globals keep the new values,
  // and the next opening sets its buttons from them, with the keep and clear choices as opposites.
  driver.Click(GetDlgItem(criteria, IDC_FASTMODE));
  driver.Click(GetDlgItem(criteria, IDC_KEEPLIST));
  driver.Click(GetDlgItem(criteria, IDCANCEL));
  EXPECT_FALSE(IsWindow(criteria));
  EXPECT_EQ(FastMode, 1);
  EXPECT_EQ(KeepList, 1);
  criteria = Criteria();
  EXPECT_EQ(IsDlgButtonChecked(criteria, IDC_FASTMODE), 1u);
  EXPECT_EQ(IsDlgButtonChecked(criteria, IDC_KEEPLIST), 1u);
  EXPECT_EQ(IsDlgButtonChecked(criteria, IDC_CLEARLIST), 0u);
  char caption[64];
  GetWindowText(MainWindow, caption, sizeof caption);
  EXPECT_STREQ(caption, "Tamrod") << "a cancelled dialog changes nothing";
}

// Lines in name form cannot be sorted together with the paths of new hits, so the kept ones are
// converted first: "B.TXT", padding, tab, "D:\X" becomes D:\X\B.TXT. That line then comes before
// D:\Y\A.TXT, although A sorts first by name.
TEST_F(Search, KeepingANameOrderedListTurnsItIntoPathsFirst) {
  File("c/NEW.TXT");
  driver.Start(WinMain);
  HWND list = ChildControlTable[6].window;
  for (const char* line : {"B.TXT       \tD:\\X", "A.TXT       \tD:\\Y"})
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
  // The lines above were added straight to the list box, so the test itself has to record that
  // they are in name form, order 2. The run must bring the order back to 1 together with its menu
  // check.
  ResultOrder = 2;
  KeepList = 1;
  Run("*.TXT", {1});
  driver.Key(VK_RETURN);
  EXPECT_EQ(Results(), (std::vector<std::string>{"C:\\NEW.TXT", "D:\\X\\B.TXT", "D:\\Y\\A.TXT"}));
  EXPECT_EQ(ResultOrder, 1);
  EXPECT_TRUE(GetMenuState(GetMenu(MainWindow), IDM_SORTPATH, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_FALSE(GetMenuState(GetMenu(MainWindow), IDM_SORTNAME, MF_BYCOMMAND) & MF_CHECKED);
}

TEST_F(Search, FastModeShowsOnlyThatItSearches) {
  File("c/A.TXT");
  File("c/SUB/B.TXT");
  driver.Start(WinMain);
  // Fast mode changes what is shown during a run and not what is found, so the count and the list
  // must be the same as in a normal run.
  FastMode = 1;
  HWND progress = Run("*.TXT", {1});
  EXPECT_EQ(ItemText(progress, IDC_RUNCOUNT), "2");
  driver.Key(VK_RETURN);
  EXPECT_EQ(Results().size(), 2u);
}

TEST_F(Search, ADriveThatCannotBeSelectedStopsTheRun) {
  File("c/A.TXT");
  driver.Start(WinMain);
  HWND criteria = Criteria();
  Map("D=" + (root / "d").string());  // C: goes away while the dialog is open
  std::string box;
  driver.When({"#32770", "ファイル検索", ""}, [&](HWND b) {
    for (HWND h : driver.Children(b)) {
      if (driver.Text(h).size() > 4) box = driver.Text(h);
    }
    PostMessage(b, WM_COMMAND, IDOK, 0);
  });
  // The drive is read after the remapping and just before the run, so the comparison covers only
  // what the run does. Selecting C fails here, yet the run still finishes with the no-hit summary.
  unsigned before = 0, after = 0;
  _dos_getdrive(&before);
  HWND progress = RunFrom(criteria, "*.TXT", {1});
  EXPECT_EQ(box, "ドライブが異常です。");
  EXPECT_EQ(ItemText(progress, IDC_RUNPATH), "ファイルは見つかりませんでした。");
  _dos_getdrive(&after);
  EXPECT_EQ(after, before) << "the current drive is what it was";
}

// No Alt+K is sent, so the dialog can only come from the command line.
TEST_F(Search, SlashIStartsWithTheSearchDialog) {
  driver.Start(WinMain, "/I");
  HWND criteria = FindDialog("D_KENSAKU");
  ASSERT_TRUE(criteria) << "command 204 was posted and handled once the window was shown";
  EXPECT_TRUE(IsWindowVisible(MainWindow));
  EXPECT_EQ(GetWindowTextLength(GetDlgItem(criteria, IDC_PATTERN)), 0);
}

// The walk watched from inside: the path control is subclassed, so each
// text it gets during the run is recorded, with whether its pixels changed.
std::vector<std::string> g_paths;
// Texts of the count control in the order they were set, kept apart from those of the path
// control.
std::vector<std::string> g_counts;
// The window procedure the controls had before they were subclassed. One variable serves both
// because both are of class STATIC, and it must be set before WatchText receives its first
// message.
WINDOWPROC g_static_proc;

// Passes each message on first, so the control behaves as usual, then records the text by control
// ID. The text is copied into a string because the pointer in lParam belongs to the caller and its
// buffer may be reused.
LRESULT WatchText(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT r = CallWindowProc(g_static_proc, hwnd, message, wParam, lParam);
  if (message == WM_SETTEXT) {
    (GetDlgCtrlID(hwnd) == IDC_RUNPATH ? g_paths : g_counts).emplace_back(reinterpret_cast<const char*>(lParam));
  }
  return r;
}

TEST_F(Search, TheWalkShowsEachDirectoryAsItEntersIt) {
  File("c/A.TXT");
  File("c/B.TXT");
  File("c/SUB1/C.TXT");
  File("c/SUB1/D.TXT");
  File("c/SUB1/INNER/E.TXT");
  File("c/SUB2/F.TXT");
  File("c/SUB2/G.DOC");
  // The run is called directly with handmade controls, without WinMain or the dialogs, so
  // RunSearch has finished by the time the texts are checked.
  HWND host = testhost::MakeHost();
  HWND list = CreateWindow("LISTBOX", "", WS_CHILD | LBS_SORT, 0, 40, 400, 60, host, HMENU(206), HINSTANCE(), nullptr);
  HWND path =
      CreateWindow("STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 400, 16, host, HMENU(IDC_RUNPATH), HINSTANCE(), nullptr);
  HWND count = CreateWindow("STATIC", "0", WS_CHILD | WS_VISIBLE, 0, 20, 100, 16, host, HMENU(IDC_RUNCOUNT),
                            HINSTANCE(), nullptr);
  g_static_proc = reinterpret_cast<WINDOWPROC>(GetWindowLong(path, GWL_WNDPROC));
  SetWindowLong(path, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchText));
  SetWindowLong(count, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchText));
  driver.RunUntilIdle();

  // The block has one 256-byte slot for each drive letter, with A at 0, so C starts at 2 * 256.
  // Zero-filling leaves the other slots as empty strings. The block is moveable, so it has to be
  // locked to get a pointer to write through.
  StartDirBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 26 * 256);
  std::strcpy(static_cast<char*>(GlobalLock(StartDirBlock)) + 2 * 256, "C:\\");
  GlobalUnlock(StartDirBlock);
  // One byte for each drive, indexed like the slots above. Only C is marked, so the start
  // directory at slot 2 is the one used.
  BYTE marks[26] = {};
  marks[2] = 1;
  char before[256], after[256];
  // The walk changes the current directory, so it is saved here for the comparison after the run.
  ASSERT_TRUE(_getcwd(before, sizeof before));
  RunSearch(host, list, "*.txt", marks, path, count);

  EXPECT_EQ(g_paths, (std::vector<std::string>{"C:\\", "C:\\SUB1", "C:\\SUB1\\INNER", "C:\\SUB2",
                                               "ファイルは見つかりました。ｻｲｽﾞ[0.0KB]"}));
  // At most once a directory, at its first hit after the listing's first
  // entry (a root lists no "." first: its first hit A.TXT shows nothing),
  // then the final count.
  EXPECT_EQ(g_counts, (std::vector<std::string>{"2", "3", "5", "6", "6"}));
  // How the counts above arise: in the root, B.TXT is the second hit and shows 2. SUB1 shows 3 for
  // C.TXT and nothing for D.TXT, the fourth hit. INNER shows 5 for E.TXT, SUB2 shows 6 for F.TXT,
  // and the end of the run writes 6 once more.
  EXPECT_EQ(FoundCount, 6);
  EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 6);
  EXPECT_STREQ(_getcwd(after, sizeof after), before) << "the start directory is restored";

  // Fast mode: only that it searches, then the summary; the count once, at the end.
  g_paths.clear();
  g_counts.clear();
  FastMode = 1;
  // The same drive and start directory are used again, with the list left as it was. The count
  // starts over and ends at 6, while the list box grows to 6 + 6 = 12 lines.
  RunSearch(host, list, "*.TXT", marks, path, count);
  EXPECT_EQ(g_paths, (std::vector<std::string>{"検索中です。", "ファイルは見つかりました。ｻｲｽﾞ[0.0KB]"}));
  EXPECT_EQ(g_counts, (std::vector<std::string>{"6"}));
  EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 12) << "the run adds; it never removes";
}

// The run by itself on the test's thread, over drive C.
class Walk : public Search {
 protected:
  // Hides the fixture's Run, which goes through the dialogs. This one builds the controls and
  // calls RunSearch itself, so on return the handles below can be read for the outcome.
  void Run(const char* pattern) {
    host = testhost::MakeHost();
    list = CreateWindow("LISTBOX", "", WS_CHILD | LBS_SORT, 0, 40, 400, 60, host, HMENU(206), HINSTANCE(), nullptr);
    path = CreateWindow("STATIC", "", WS_CHILD, 0, 0, 400, 16, host, HMENU(IDC_RUNPATH), HINSTANCE(), nullptr);
    count = CreateWindow("STATIC", "0", WS_CHILD, 0, 20, 100, 16, host, HMENU(IDC_RUNCOUNT), HINSTANCE(), nullptr);
    StartDirBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 26 * 256);
    std::strcpy(static_cast<char*>(GlobalLock(StartDirBlock)) + 2 * 256, "C:\\");
    GlobalUnlock(StartDirBlock);
    BYTE marks[26] = {};
    // Must name the same drive as the slot filled above: index 2 is C in both.
    marks[2] = 1;
    RunSearch(host, list, pattern, marks, path, count);
  }
  HWND host, list, path, count;
};

// 33,001 hits pass 32,767, the largest signed 16-bit number. The 33,000 small files are empty, so
// the bytes are those of BIG.TXT alone: 5 * 2^30 is 5,368,709,120, above the 32-bit limit of
// 4,294,967,295, and divided by 1024 it gives the 5242880.0 in the summary.
TEST_F(Walk, CountsAndSizesPastSixteenAndThirtyTwoBits) {
  fs::create_directories(root / "c" / "MANY");
  // The longest of these names, F32999.TXT, still fits 8.3, so none of them needs an alias.
  for (int i = 0; i < 33000; ++i) std::ofstream(root / "c" / "MANY" / ("F" + std::to_string(i) + ".TXT"));
  // A sparse file of 5 GB: its size passes 32 bits without taking the disk.
  std::ofstream(root / "c" / "BIG.TXT").close();
  fs::resize_file(root / "c" / "BIG.TXT", 5ull << 30);
  Run("*.TXT");
  EXPECT_EQ(FoundCount, 33001);
  EXPECT_EQ(FoundBytes, 5ull << 30);
  char text[256];
  GetWindowText(count, text, sizeof text);
  EXPECT_STREQ(text, "33001");
  GetWindowText(path, text, sizeof text);
  EXPECT_STREQ(text, "ファイルは見つかりました。ｻｲｽﾞ[5242880.0KB]");
  EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 33001);
}

TEST_F(Walk, PathsThatWouldPass255BytesAreNeitherListedNorEntered) {
  // 28 levels of 8-byte names: C:\ and 9 bytes a level reach 255 at level 28.
  fs::path dir = root / "c";
  std::string dos = "C:";
  std::vector<std::string> want;
  for (int level = 1; level <= 30; ++level) {
    char name[16];
    std::snprintf(name, sizeof name, "LEVEL%03d", level);
    dir /= name;
    dos += std::string("\\") + name;
    fs::create_directories(dir);
    std::ofstream touched(dir / "A.TXT");
    if (dos.size() + 6 <= 255) want.push_back(dos + "\\A.TXT");
  }
  ASSERT_EQ(want.size(), 27u);
  Run("*.TXT");
  // The expected lines need no sorting: at each level "A.TXT" comes before the next "LEVEL" name,
  // so the order of descent is already the list's order.
  EXPECT_EQ(testhelpers::ListItems(list), want) << "every line fits the program's 256-byte buffers";
  EXPECT_EQ(FoundCount, 27);
}

// The directory chooser on the test's own thread: hooks play the user.
class Chooser : public Search {
 protected:
  // The base set-up must come first, since it makes `root` and maps the drives. The hook is
  // registered once and answers each chooser the test opens, reading `steps` anew each time.
  void SetUp() override {
    Search::SetUp();
    fs::create_directories(root / "c" / "WINDOWS" / "SYSTEM");
    fs::create_directories(root / "c" / "DOS");
    File("c/AUTOEXEC.BAT");
    fs::create_directories(root / "d" / "TOOLS");
    owner = testhost::MakeHost();
    driver.RunUntilIdle();
    driver.When({"#32770", "ディレクトリ指定", ""}, [this](HWND chooser) {
      HWND list = GetDlgItem(chooser, IDC_DIRLIST);
      labels.push_back(ItemText(chooser, IDC_DIRPATH));
      // The entries are taken once, before the first step, so they show the list as the chooser
      // opened and not the directories visited later.
      entries.clear();
      for (LRESULT i = 0, n = SendMessage(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
        char buf[256];
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
        entries.emplace_back(buf);
      }
      for (const std::string& step : steps) {
        // Closing the dialog ends the play, so later steps would not run. A step list has to end
        // with one of these two, or nothing closes the chooser and ChooseDirectory does not
        // return.
        if (step.empty() || step == "-") {
          SendMessage(chooser, WM_COMMAND, step.empty() ? IDC_DIROK : IDCANCEL, 0);
          return;
        }
        const LRESULT at =
            SendMessage(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(step.c_str()));
        SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
        // Sends the notification a double click would cause, in the 16-bit layout with the list's
        // handle in the low word and the code in the high word. It carries no index, so the entry
        // must be made current first.
        SendMessage(chooser, WM_COMMAND, IDC_DIRLIST, MAKELONG(list.value, LBN_DBLCLK));
        labels.push_back(ItemText(chooser, IDC_DIRPATH));
      }
    });
  }
  // The next chooser plays `steps`: each opens the named entry (a double
  // click), "" accepts with OK, "-" cancels; each label seen is recorded.
  void Play(std::vector<std::string> next) {
    steps = std::move(next);
    // Starting with no labels lets each check cover one chooser: the label at opening, then one
    // for each entry opened.
    labels.clear();
  }
  // The caret on entry `i` of a list, as a click puts it.
  void Caret(HWND list, int i) {
    // Rows are 16 pixels high, so the click lands in the middle of row i. Moving the clock on by
    // 600 ms keeps a later click from being joined to this one as a double click.
    driver.Click(list, 20, i * 16 + 8);
    driver.display().Advance(600);
  }
  HWND owner;
  std::vector<std::string> steps, labels, entries;
};

TEST_F(Chooser, ListModeWalksDownAndUpAndWritesTheEntryBack) {
  HWND list = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_MULTIPLESEL, 0, 0, 200, 100, owner, HMENU(193),
                           HINSTANCE(), nullptr);
  for (const char* e : {"全ドライブ", "C:\\"}) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e));
  Caret(list, 1);
  // Takes away the selection the click made but leaves the caret. The chooser therefore has to
  // find its entry by the caret, and the selection seen after OK must come from the chooser.
  SendMessage(list, LB_SETSEL, FALSE, 1);
  Play({"[WINDOWS]", "[SYSTEM]", "[..]", ""});
  ChooseDirectory(owner, list, DIR_LISTMODE, nullptr);
  // Four labels for four steps: one at opening and one for each of the three entries opened. The
  // closing OK adds none.
  EXPECT_EQ(labels, (std::vector<std::string>{"C:\\", "C:\\WINDOWS\\", "C:\\WINDOWS\\SYSTEM\\", "C:\\WINDOWS\\"}));
  char entry[256];
  SendMessage(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(entry));
  EXPECT_STREQ(entry, "C:\\WINDOWS\\");
  EXPECT_EQ(SendMessage(list, LB_GETSEL, 1, 0), 1);

  // Cancel leaves the text and deselects the entry; at a root "[..]" is not offered.
  Caret(list, 1);  // the click deselects the entry; the double click's first half would
  // The entry is selected again so that finding it deselected after the cancel means something.
  SendMessage(list, LB_SETSEL, TRUE, 1);
  Play({"[..]", "-"});
  ChooseDirectory(owner, list, DIR_LISTMODE, nullptr);
  EXPECT_EQ(labels, (std::vector<std::string>{"C:\\WINDOWS\\", "C:\\"}));
  SendMessage(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(entry));
  EXPECT_STREQ(entry, "C:\\WINDOWS\\");
  EXPECT_EQ(SendMessage(list, LB_GETSEL, 1, 0), 0);

  // On "全ドライブ" the chooser lists nothing, and OK puts the same text back.
  Caret(list, 0);
  Play({""});
  ChooseDirectory(owner, list, DIR_LISTMODE, nullptr);
  // This entry is no directory, so the label shows its text unchanged, with no backslash added.
  EXPECT_EQ(labels, std::vector<std::string>{"全ドライブ"});
  EXPECT_TRUE(entries.empty());
  SendMessage(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(entry));
  EXPECT_STREQ(entry, "全ドライブ");
}

TEST_F(Chooser, PathModeOffersDrivesAndReturnsThePathWithoutItsBackslash) {
  char path[256] = "";
  ASSERT_EQ(_chdir("C:\\DOS"), 0);
  unsigned drives;
  // Drives count from 1 here, so 3 is C. In DOS, changing C's directory does not make C the
  // current drive, so both calls are needed before an empty `path` can lead the chooser to C:\DOS.
  _dos_setdrive(3, &drives);
  Play({"[-d-]", ""});
  EXPECT_EQ(ChooseDirectory(owner, HWND(), DIR_PATHMODE, path), 0);
  EXPECT_EQ(labels, (std::vector<std::string>{"C:\\DOS\\", "D:\\"}));
  EXPECT_STREQ(path, "D:");
  // These are the entries seen at opening, in C:\DOS, which is why "[..]" is there although the
  // chooser ended in the root of D.
  for (const char* e : {"[..]", "[-c-]", "[-d-]"}) {
    EXPECT_NE(std::find(entries.begin(), entries.end(), e), entries.end()) << e;
  }

  // With a path in the buffer the chooser starts there and not in the current directory. Accepting
  // at once returns the same text, without the backslash the label shows.
  std::strcpy(path, "D:\\TOOLS");
  Play({""});
  EXPECT_EQ(ChooseDirectory(owner, HWND(), DIR_PATHMODE, path), 0);
  EXPECT_EQ(labels, std::vector<std::string>{"D:\\TOOLS\\"});
  EXPECT_STREQ(path, "D:\\TOOLS");

  // The label moves up to the root of D before the cancel, so the unchanged buffer shows that
  // steps are not written back until OK. The return value is 1 here and 0 after OK.
  Play({"[..]", "-"});
  EXPECT_EQ(ChooseDirectory(owner, HWND(), DIR_PATHMODE, path), 1);
  EXPECT_STREQ(path, "D:\\TOOLS") << "cancel leaves the buffer";
}

}  // namespace
