// Result files and the program data file on the running program: what a
// save writes byte for byte, what an open restores from both versions, the
// failures, and the history of saved files beside the executable; and that
// no failure, full disk, second instance or kill loses or tears a file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/globals.h"
#include "listfile/datafile.h"
#include "listfile/resultfile.h"
#include "platform/testing/driver.h"
#include "res/resource.h"
#include "tests/helpers/boxes.h"
#include "tests/helpers/fixture.h"
#include "tests/helpers/lists.h"
#include "win16/commdlg.h"
#include "win16/kernel.h"

namespace {

namespace fs = std::filesystem;
using plat::testing::Driver;

// The bytes are read in binary, so CR LF ends stay visible. A missing file gives an empty string
// and no error, which is why tests for absence ask fs::exists instead.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// A version 1.1 file: head, then the three slot blocks, then the lines.
std::string Version11(const std::string& pattern, const std::string& order, const std::vector<std::string>& slot_lines,
                      const std::vector<std::string>& lines, const char* eol = "\r\n") {
  // Three head lines, ten empty lines and 24 slot lines make 37 before the first list line. The
  // caller passes all 24 slot lines, since nothing is filled up here.
  std::string f = "Tamrod Ver1.1" + std::string(eol) + pattern + eol + order + eol;
  for (int i = 0; i < 10; ++i) f += eol;
  for (const std::string& l : slot_lines) f += l + eol;
  for (const std::string& l : lines) f += l + eol;
  return f;
}

// The 24 lines of three unregistered slots.
std::vector<std::string> NoSlots() {
  std::vector<std::string> lines;
  // The eight lines of a slot are command line, working folder, icon file, icon position, show
  // state, join flag and two empty ones.
  for (int slot = 0; slot < 3; ++slot) lines.insert(lines.end(), {"", "", "", "0", "0", "0", "", ""});
  return lines;
}

// Every test runs the started program on one mapped drive: PROG stands for the folder of the
// executable with its data file, OUT for the user's result files.
class ResultFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testhelpers::FreshDirectory("resultfile");
    fs::create_directories(root / "PROG");
    fs::create_directories(root / "OUT");
    testhelpers::MapDrives("C=" + root.string());
    testhelpers::AnswerMessageBoxes(driver, boxes, IDOK, "Tamrod");
    // The named file does not exist, so the start shows a message box. Its answer has to be
    // registered before this line, and the box is cleared after it so that tests count only their
    // own.
    driver.Start(WinMain, "C:\\OUT\\NONE.TMD");  // not the history: the data file is the test's
    boxes.clear();
    // The data file is looked for beside this path. It is set after Start, so that the program's
    // own start cannot replace it, and the history then goes to PROG in the test's directory.
    std::strcpy(ModulePath, "C:\\PROG\\TAMROD.EXE");
    list = ChildControlTable[6].window;
  }
  void TearDown() override { fs::remove_all(root); }

  void Add(const std::vector<std::string>& lines) {
    for (const std::string& l : lines) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(l.c_str()));
  }
  // With 1 as second argument OpenResultFile takes the path from the globals and shows no dialog.
  // The path needs a backslash, because the name is what follows the last one. The answer is 0 for
  // an opened file and 1 for a failure.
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
  // A history of one saved file, C:\OUT\OLD.TMD, and C:\OUT\NEW.TMD there to
  // be recorded; the history's text.
  std::string OneSavedFile() {
    // Both files are really made, because recording a path drops entries whose file no longer
    // exists. Without OLD.TMD the old entry would vanish and the comparison with this text would
    // fail.
    std::string dat = "C:\\OUT\\OLD.TMD\r\n";
    std::ofstream(root / "OUT" / "OLD.TMD") << "x";
    std::ofstream(root / "OUT" / "NEW.TMD") << "x";
    std::ofstream(root / "PROG" / "TAMROD.DAT", std::ios::binary) << dat;
    return dat;
  }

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
  // A negative position shows that the sign survives the way to the file and back.
  AppSlots[1].iconIndex = -3;
  AppSlots[1].showCmd = 3;
  AppSlots[1].joinFiles = 1;
  // The lines are added in the wrong order. The list box sorts them, and the file must have them
  // in the list's order.
  Add({"C:\\B.TXT", "C:\\A.TXT"});
  // Add does not touch this flag, so it is set by hand; the 0 found later is then the work of the
  // save.
  ListModified = 1;
  std::strcpy(CurrentResultPath, "C:\\OUT\\a.tmd");
  std::strcpy(CurrentResultName, "a.tmd");
  PostMessage(MainWindow, WM_COMMAND, IDM_SAVE, 0);
  driver.RunUntilIdle();
  EXPECT_TRUE(boxes.empty());
  // The three slot records, eight lines each.
  // clang-format off
  EXPECT_EQ(Slurp(root / "OUT" / "A.TMD"),  // DOS names are upper case on disk too
            Version11("*.TXT", "1", {"", "", "", "0", "0", "0", "", "",
                                     "C:\\DOS\\EDIT.COM", "C:\\DOS", "C:\\DOS\\EDIT.COM", "-3", "3", "1", "", "",
                                     "", "", "", "0", "0", "0", "", ""},
                      {"C:\\A.TXT", "C:\\B.TXT"}))
      << "39 lines, each with CR LF";
  // clang-format on
  EXPECT_STREQ(CurrentResultPath, "C:\\OUT\\A.TMD") << "upper-cased when recorded";
  EXPECT_STREQ(CurrentResultName, "a.tmd");
  EXPECT_EQ(Caption(), "Tamrod : (*.TXT) (a.tmd)");
  EXPECT_EQ(ListModified, 0);
  EXPECT_EQ(Slurp(root / "PROG" / "TAMROD.DAT"), "C:\\OUT\\A.TMD\r\n");

  // Opened again, everything comes back.
  std::memset(AppSlots, 0, sizeof AppSlots);
  // The slots and the list are emptied first, so that what is found after the open can only come
  // from the file.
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
  // The display counts its bells, so the beep is checked against the count from before the
  // command.
  const int bells = driver.display().bells();
  PostMessage(MainWindow, WM_COMMAND, IDM_SAVE, 0);
  driver.RunUntilIdle();
  EXPECT_EQ(boxes, std::vector<std::string>{"Tamrod|ファイルが指定されていません。"});
  EXPECT_GT(driver.display().bells(), bells) << "after the error beep";

  ListModified = 1;
  std::strcpy(CurrentResultPath, "C:\\OUT\\EMPTY.TMD");
  EXPECT_EQ(SaveResultFile(MainWindow, 1), 0);
  std::string text = Slurp(root / "OUT" / "EMPTY.TMD");
  // With no list lines exactly the fixed part is left: 3 + 10 + 24 = 37 lines.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 37);
  EXPECT_EQ(ListModified, 1) << "an empty list changes nothing else";
  // A save of an empty list writes its file but does not enter it in the history.
  EXPECT_FALSE(fs::exists(root / "PROG" / "TAMROD.DAT"));
}

TEST_F(ResultFiles, OpeningRestoresTheNameFormAndTheSlots) {
  // The number fields hold odd text on purpose: "  -3abc" reads as -3, skipping blanks and
  // stopping at the first letter, "x" reads as 0, and 7 is kept although the program itself writes
  // 0 or 1 there.
  std::ofstream(root / "OUT" / "N.TMD", std::ios::binary)
      // clang-format off
      << Version11("*.COM", "2", {"C:\\A.EXE", "C:\\", "C:\\A.EXE", "  -3abc", "x", "7", "", "",
                                  "", "", "", "0", "1", "0", "", "",
                                  "", "", "", "0", "1", "0", "", ""},
                   {"EDIT.COM    \tC:\\DOS", std::string(300, 'L')}, "\n");  // bare LF ends read alike
  // clang-format on
  ListModified = 1;
  // The flag is set as if the history were on show, so the 0 below proves that opening a file ends
  // that state.
  HistoryShown = 1;
  EXPECT_EQ(Open("C:\\OUT\\N.TMD"), 0);
  EXPECT_EQ(ResultOrder, 2);
  EXPECT_TRUE(Checked(IDM_SORTNAME));
  EXPECT_EQ(AppSlots[0].iconIndex, -3);
  EXPECT_EQ(AppSlots[0].showCmd, 0) << "a letter alone reads as 0";
  EXPECT_EQ(AppSlots[0].joinFiles, 7);
  // A line is read in pieces of at most 255 bytes, so 300 becomes 255 and 45. The shorter piece
  // sorts first because it is the beginning of the longer one.
  EXPECT_EQ(testhelpers::ListItems(list),
            (std::vector<std::string>{"EDIT.COM    \tC:\\DOS", std::string(45, 'L'), std::string(255, 'L')}))
      << "a 300-byte line reads as two (the list sorts them)";
  EXPECT_EQ(Caption(), "Tamrod : (*.COM) (N.TMD)");
  EXPECT_EQ(ListModified, 0);
  EXPECT_EQ(HistoryShown, 0);
  EXPECT_EQ(WindowLayout.lineCount, 5);
}

TEST_F(ResultFiles, VersionOneZeroFillsEachSlotFromItsCommandLine) {
  // The older form has no order line and no slot records: after the pattern come three command
  // lines, and the list lines follow at once. The rest of each slot has to be worked out from its
  // command line.
  std::ofstream(root / "OUT" / "OLD.TMD", std::ios::binary)
      << "Tamrod Ver1.0\r\n*.EXE\r\nC:\\TOOLS\\EDIT.EXE\r\n\r\n X\r\nC:\\TOOLS\\EDIT.EXE\r\n";
  // The file names no order, so the open has to choose the path form itself. Starting from 2 shows
  // that it does.
  ResultOrder = 2;
  EXPECT_EQ(Open("C:\\OUT\\OLD.TMD"), 0);
  EXPECT_STREQ(AppSlots[0].commandLine, "C:\\TOOLS\\EDIT.EXE");
  EXPECT_STREQ(AppSlots[0].workDir, "C:\\TOOLS");
  EXPECT_STREQ(AppSlots[0].iconFile, "C:\\TOOLS\\EDIT.EXE");
  EXPECT_EQ(AppSlots[0].showCmd, 1);
  EXPECT_STREQ(AppSlots[1].commandLine, "") << "unregistered";
  // The leading blank is kept in the command line, but no program path is taken from it: the icon
  // file stays empty and the show state 0.
  EXPECT_STREQ(AppSlots[2].commandLine, " X");
  EXPECT_STREQ(AppSlots[2].iconFile, "");
  EXPECT_EQ(AppSlots[2].showCmd, 0);
  EXPECT_EQ(ResultOrder, 1);
  EXPECT_TRUE(Checked(IDM_SORTPATH));
  EXPECT_EQ(testhelpers::ListItems(list), std::vector<std::string>{"C:\\TOOLS\\EDIT.EXE"});
}

TEST_F(ResultFiles, FilesThatAreNoneOrEndEarly) {
  // The first line must match exactly. One blank at its end or other capitals make the file a
  // foreign one.
  std::ofstream(root / "OUT" / "SP.TMD") << "Tamrod Ver1.1 \n";
  std::ofstream(root / "OUT" / "UP.TMD") << "TAMROD VER1.1\n";
  EXPECT_EQ(Open("C:\\OUT\\SP.TMD"), 1);
  EXPECT_EQ(Open("C:\\OUT\\UP.TMD"), 1);
  EXPECT_EQ(Open("C:\\OUT\\MISSING.TMD"), 1);
  EXPECT_EQ(boxes,
            (std::vector<std::string>{"Tamrod|検索用ファイルではありません。", "Tamrod|検索用ファイルではありません。",
                                      "Tamrod|ファイルがオープン出来ません。"}));

  // Ends after line 20, in slot 2's record, opened over a name-form list:
  // nothing the user sees changes, nor what the next save would write.
  boxes.clear();
  std::string whole = Version11("*.A", "1",
                                {"C:\\ONE.EXE",
                                 "C:\\",
                                 "C:\\ONE.EXE",
                                 "0",
                                 "1",
                                 "0",
                                 "",
                                 "",
                                 "C:\\TWO.EXE",
                                 "C:\\",
                                 "C:\\TWO.EXE",
                                 "0",
                                 "1",
                                 "0",
                                 "",
                                 "",
                                 "",
                                 "",
                                 "",
                                 "0",
                                 "1",
                                 "0",
                                 "",
                                 ""},
                                {});
  std::size_t at = 0;
  // Each round moves to the start of the next line. The head and the ten empty lines take 13, so
  // the cut leaves seven of the eight lines of the first record, and the list lines are never
  // reached.
  for (int i = 0; i < 20; ++i) at = whole.find('\n', at) + 1;
  std::ofstream(root / "OUT" / "CUT.TMD", std::ios::binary) << whole.substr(0, at);
  // All three slots and the pattern get values that the file does not have, so a record copied
  // before the file was read to its end would show.
  std::strcpy(AppSlots[0].commandLine, "C:\\KEEP1.EXE");
  std::strcpy(AppSlots[1].commandLine, "C:\\KEEP2.EXE");
  std::strcpy(AppSlots[2].commandLine, "C:\\KEEP3.EXE");
  std::strcpy(SearchPattern, "*.OLD");
  // The order is changed by the command and not by hand, so that the variable and the menu mark
  // agree before the failed open.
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
  // On disk the folder has its UTF-8 name, while the program's paths use the Shift-JIS bytes 95
  // 5C. The second of these is also the code of the backslash, so code that goes byte by byte
  // would see a separator inside the character.
  fs::create_directories(root / "\xE8\xA1\xA8");  // 表
  std::ofstream(root / "\xE8\xA1\xA8" / "E.TMD") << "x";
  // RecordSavedPath changes the text to upper case in place, so it gets a writable buffer and not
  // a literal.
  char path[256];
  for (const char* p : {"c:\\out\\a.tmd", "C:\\OUT\\B.TMD", "C:\\OUT\\C.TMD"}) {
    std::strcpy(path, p);
    RecordSavedPath(path);
  }
  // B.TMD goes before the next path is recorded, and that recording must drop its entry.
  fs::remove(root / "OUT" / "B.TMD");
  std::strcpy(path, "c:\\out\\d.tmd");
  RecordSavedPath(path);
  // This is A.TMD again in other capitals. It must be recognised as the first entry, which keeps
  // its place and is not written twice.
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
  // C.TMD is still in the data file but no longer on the disk, so loading has to leave it out of
  // the list.
  LoadSavedPathHistory(MainWindow);
  EXPECT_EQ(testhelpers::ListItems(list),
            (std::vector<std::string>{"C:\\OUT\\A.TMD", "C:\\OUT\\D.TMD", "C:\\\x95\x5C\\E.TMD"}));
  EXPECT_STREQ(AppSlots[0].commandLine, "C:\\PROG\\TAMROD.EXE");
  EXPECT_STREQ(AppSlots[0].workDir, "C:\\PROG");
  EXPECT_STREQ(AppSlots[0].iconFile, "C:\\PROG\\TAMROD.EXE");
  EXPECT_EQ(AppSlots[0].showCmd, 1);
  EXPECT_EQ(AppSlots[0].joinFiles, 0);
}

// The disk is full after `bytes` more bytes of any file this process writes
// (a file size limit), until the end of the scope. The limit's signal is
// the platform's to ignore: unignored, it ends the process.
class FullDiskAfter {
 public:
  explicit FullDiskAfter(rlim_t bytes) {
    // The old limit is kept to be put back at the end of the scope. Only the soft limit is lowered
    // below, as an ordinary process could not raise a lowered hard limit again.
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit small = saved_;
    // The limit concerns the size of each file and not a sum over all files. With 1024, a write
    // that starts at the limit fails, and one that crosses it is cut short.
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FullDiskAfter() { setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
};

// The names in a folder, hidden ones too (a twin left behind shows here).
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  // The iterator gives names in no fixed order, so they are sorted to make two listings
  // comparable.
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(ResultFiles, AFailedSaveKeepsTheOldFileTheUnsavedListAndTheHistory) {
  std::ofstream(root / "OUT" / "OLD.TMD", std::ios::binary) << Version11("*.OLD", "1", NoSlots(), {"C:\\OLD.TXT"});
  std::ofstream(root / "PROG" / "TAMROD.DAT", std::ios::binary) << "C:\\OUT\\OLD.TMD\r\n";
  // /dev/full opens like a file but every write to it fails for lack of space. The limit on file
  // sizes does not help with a device, so this case needs its own path.
  fs::create_symlink("/dev/full", root / "OUT" / "FULL.TMD");
  std::vector<std::string> many;
  many.reserve(200);
  // Each line has 20 bytes and its CR LF, so the 200 lines take 4400 bytes and cannot fit in the
  // 1024 allowed below.
  for (int i = 0; i < 200; ++i) many.push_back("C:\\MANY\\LINE" + std::to_string(1000 + i) + ".TXT");
  Add(many);
  std::strcpy(SearchPattern, "*.NEW");
  // The three cases are an old file to be replaced, a link to a device, and a name that does not
  // exist yet. For the last one, the listing of the folder shows that not even an empty file is
  // left.
  struct Case {
    const char* path;
    bool disk_full;  // else the name stands for a device that is always full
  } cases[] = {{"C:\\OUT\\OLD.TMD", true}, {"C:\\OUT\\FULL.TMD", false}, {"C:\\OUT\\NEW.TMD", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    boxes.clear();
    ListModified = 1;
    std::strcpy(CurrentResultPath, c.path);
    std::strcpy(CurrentResultName, std::strrchr(c.path, '\\') + 1);
    const std::string caption = Caption(), old = Slurp(root / "OUT" / "OLD.TMD");
    const auto before = Names(root / "OUT");
    short answer;
    {
      // The inner scope ends with the save, so the limit is gone before the checks run.
      FullDiskAfter full(c.disk_full ? 1024 : RLIM_INFINITY);
      answer = SaveResultFile(MainWindow, 1);
    }
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(boxes, std::vector<std::string>{"Tamrod|ファイルがオープン出来ません。"});
    EXPECT_EQ(ListModified, 1) << "the list is still unsaved, so leaving asks";
    EXPECT_EQ(Caption(), caption);
    EXPECT_EQ(Slurp(root / "OUT" / "OLD.TMD"), old) << "the old file whole";
    EXPECT_EQ(Names(root / "OUT"), before) << "no twin left behind";
    EXPECT_EQ(Slurp(root / "PROG" / "TAMROD.DAT"), "C:\\OUT\\OLD.TMD\r\n");
  }
  // A save that renamed its new file over the name would have put a plain file where the link was.
  EXPECT_TRUE(fs::is_symlink(root / "OUT" / "FULL.TMD"));
}

// 上書き保存 over a file the user may not write: 319, and nothing changes
// (the file, the caption, the unsaved list, the history).
TEST_F(ResultFiles, ASaveOverAReadOnlyFileSaysSoAndChangesNothing) {
  const std::string old = Version11("*.OLD", "1", NoSlots(), {"C:\\OLD.TXT"});
  std::ofstream(root / "OUT" / "RO.TMD", std::ios::binary) << old;
  // Replacing a file by renaming needs rights only on its folder, so this mode alone would not
  // stop such a save. The program has to look at the rights on the file itself.
  fs::permissions(root / "OUT" / "RO.TMD", fs::perms(0444));
  Add({"C:\\NEW.TXT"});
  ListModified = 1;
  std::strcpy(CurrentResultPath, "C:\\OUT\\RO.TMD");
  std::strcpy(CurrentResultName, "RO.TMD");
  const std::string caption = Caption();
  EXPECT_EQ(SaveResultFile(MainWindow, 1), 1);
  EXPECT_EQ(boxes, std::vector<std::string>{"Tamrod|ファイルがオープン出来ません。"});
  EXPECT_EQ(Slurp(root / "OUT" / "RO.TMD"), old);
  EXPECT_EQ(Caption(), caption);
  EXPECT_EQ(ListModified, 1);
  EXPECT_FALSE(fs::exists(root / "PROG" / "TAMROD.DAT"));
}

TEST_F(ResultFiles, ALinkedResultFileStaysALinkAndTheFileKeepsItsPermissions) {
  fs::create_directories(root / "KEEP");
  std::ofstream(root / "KEEP" / "REAL.TMD") << "old";
  fs::permissions(root / "KEEP" / "REAL.TMD", fs::perms(0640));
  // The target is relative and counts from the folder of the link, OUT, not from the current
  // folder of the program.
  fs::create_symlink("../KEEP/REAL.TMD", root / "OUT" / "LINK.TMD");
  Add({"C:\\A.TXT"});
  std::strcpy(SearchPattern, "*.TXT");
  std::strcpy(CurrentResultPath, "C:\\OUT\\LINK.TMD");
  EXPECT_EQ(SaveResultFile(MainWindow, 1), 0);
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(fs::is_symlink(root / "OUT" / "LINK.TMD"));
  // The first 15 bytes are the 13 of the version text with CR LF. Finding them in KEEP shows that
  // the save went through the link.
  EXPECT_EQ(Slurp(root / "KEEP" / "REAL.TMD").substr(0, 15), "Tamrod Ver1.1\r\n");
  struct stat st {};
  ASSERT_EQ(stat((root / "KEEP" / "REAL.TMD").c_str(), &st), 0);
  // The mask leaves the permission bits and drops the file type. A save that made a new file
  // without copying the mode could not be sure to end with 0640.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // The save must leave nothing beside the real file, in the folder the link leads to.
  EXPECT_EQ(Names(root / "KEEP"), std::vector<std::string>{"REAL.TMD"});
}

TEST_F(ResultFiles, AFileThatIsNoResultFileNeverBecomesTheListsFile) {
  fs::create_directories(root / "DOC");
  std::ofstream(root / "DOC" / "README.TXT") << "read me\n";
  std::ofstream(root / "OUT" / "MINE.TMD", std::ios::binary) << Version11("*.TXT", "1", NoSlots(), {"C:\\A.TXT"});
  // A proper file is opened first, so that there is a path and a name which the failed open has to
  // keep.
  ASSERT_EQ(Open("C:\\OUT\\MINE.TMD"), 0);
  // From the open dialog: README.TXT is chosen.
  driver.When({"#32770", "ファイルを開く", ""}, [](HWND dialog) {
    SetDlgItemText(dialog, edt1, "C:\\DOC\\README.TXT");
    PostMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  // With 0 as second argument the user is asked for the file, so the hook above must already be in
  // place.
  EXPECT_EQ(OpenResultFile(MainWindow, 0), 1);
  EXPECT_EQ(boxes, std::vector<std::string>{"Tamrod|検索用ファイルではありません。"});
  EXPECT_STREQ(CurrentResultPath, "C:\\OUT\\MINE.TMD");
  EXPECT_STREQ(CurrentResultName, "MINE.TMD");
  EXPECT_EQ(Caption(), "Tamrod : (*.TXT) (MINE.TMD)");
  // If the path of the rejected file had stayed in the globals, this save would write over
  // README.TXT.
  PostMessage(MainWindow, WM_COMMAND, IDM_SAVE, 0);
  driver.RunUntilIdle();
  EXPECT_EQ(Slurp(root / "DOC" / "README.TXT"), "read me\n");
  EXPECT_EQ(Slurp(root / "OUT" / "MINE.TMD").substr(0, 15), "Tamrod Ver1.1\r\n");
}

// This test goes without the fixture, because the file must be on the command line when the
// program starts and the fixture has started it already.
TEST(ResultFileOnTheCommandLine, OneThatIsNoResultFileIsNotSavedOver) {
  const fs::path root = testhelpers::FreshDirectory("resultfile_tail");
  fs::create_directories(root / "DOC");
  std::ofstream(root / "DOC" / "README.TXT") << "read me\n";
  testhelpers::MapDrives("C=" + root.string());
  Driver driver;
  std::vector<std::string> boxes;
  testhelpers::AnswerMessageBoxes(driver, boxes, IDOK, "Tamrod");
  driver.Start(WinMain, "C:\\DOC\\README.TXT");
  EXPECT_EQ(boxes, std::vector<std::string>{"Tamrod|検索用ファイルではありません。"});
  EXPECT_STREQ(CurrentResultPath, "");
  PostMessage(MainWindow, WM_COMMAND, IDM_SAVE, 0);
  driver.RunUntilIdle();
  // The save adds its own box after the one from the start, so the last entry is the one to look
  // at.
  EXPECT_EQ(boxes.back(), "Tamrod|ファイルが指定されていません。") << "a save has no file to go to";
  EXPECT_EQ(Slurp(root / "DOC" / "README.TXT"), "read me\n");
  fs::remove_all(root);
}

// A FIFO, a socket or a device where a result file or TAMROD.DAT should be:
// a file that cannot be opened, at once, never a program that waits.
TEST(SpecialFiles, AreResultFilesThatCannotBeOpenedAndAnEmptyHistory) {
  const fs::path root = testhelpers::FreshDirectory("resultfile_special");
  fs::create_directories(root / "PROG");
  testhelpers::MapDrives("C=" + root.string());
  for (const char* kind : {"fifo", "socket", "device"}) {
    SCOPED_TRACE(kind);
    for (const char* name : {"R.TMD", "PROG/TAMROD.DAT"}) {
      const fs::path p = root / name;
      // The names are used again for each kind, so what the round before left there is removed
      // first.
      fs::remove(p);
      if (std::string(kind) == "fifo") {
        // Opening a FIFO to read normally waits until someone opens it to write, and here nobody
        // does.
        ASSERT_EQ(mkfifo(p.c_str(), 0644), 0);
      } else if (std::string(kind) == "device") {
        // /dev/zero opens without trouble but never ends and has no line ends, so a program that
        // read it to the end would never finish.
        fs::create_symlink("/dev/zero", p);
      } else {
        const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // The path must fit in the fixed field of the address together with its null, which is why
        // the size has to be strictly less.
        ASSERT_LT(p.string().size(), sizeof addr.sun_path);
        std::strcpy(addr.sun_path, p.c_str());
        ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        // Closing the socket leaves its name in the folder, and that name is what the program
        // finds.
        close(sock);
      }
    }
    alarm(10);  // an open that waited would end the test here
    Driver driver;
    std::vector<std::string> boxes;
    testhelpers::AnswerMessageBoxes(driver, boxes, IDOK, "Tamrod");
    driver.Start(WinMain, "C:\\R.TMD");
    EXPECT_EQ(boxes, std::vector<std::string>{"Tamrod|ファイルがオープン出来ません。"});
    EXPECT_STREQ(CurrentResultPath, "");
    std::strcpy(ModulePath, "C:\\PROG\\TAMROD.EXE");
    LoadSavedPathHistory(MainWindow);
    EXPECT_EQ(SendMessage(ChildControlTable[6].window, LB_GETCOUNT, 0, 0), 0) << "an empty history";
    // The alarm is cancelled at the end of each round, so every kind gets its own ten seconds and
    // none is left running for later tests.
    alarm(0);
  }
  fs::remove_all(root);
}

TEST_F(ResultFiles, LinesAndFieldsOf255BytesComeBackAsTheyWereEverySaveAndOpen) {
  // Each string is 3 + 251 = 254 bytes, and 256 with its CR LF. If a piece of the line end were
  // left over and read as an empty line, all fields after the long command line would move down by
  // one.
  const std::string line = "C:\\" + std::string(251, 'L'), command = "C:\\" + std::string(251, 'C');
  std::strcpy(AppSlots[0].commandLine, command.c_str());
  std::strcpy(AppSlots[0].workDir, "C:\\WORK");
  std::strcpy(AppSlots[0].iconFile, "C:\\ICON.EXE");
  AppSlots[0].iconIndex = 2;
  AppSlots[0].showCmd = 3;
  std::strcpy(AppSlots[1].commandLine, "C:\\TWO.EXE");
  std::strcpy(SearchPattern, "*.*");
  Add({line, "C:\\SHORT.TXT"});
  std::strcpy(CurrentResultPath, "C:\\OUT\\LONG.TMD");
  ASSERT_EQ(SaveResultFile(MainWindow, 1), 0);
  const std::string first = Slurp(root / "OUT" / "LONG.TMD");
  // Three rounds are made because a small shift or loss could add up: each save writes what the
  // open before it has read.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // The slots are cleared so that an open that skipped a field could not pass with the value
    // from the round before.
    std::memset(AppSlots, 0, sizeof AppSlots);
    ASSERT_EQ(Open("C:\\OUT\\LONG.TMD"), 0);
    EXPECT_EQ(testhelpers::ListItems(list), (std::vector<std::string>{line, "C:\\SHORT.TXT"}));
    EXPECT_EQ(AppSlots[0].commandLine, command);
    EXPECT_STREQ(AppSlots[0].workDir, "C:\\WORK");
    EXPECT_EQ(AppSlots[0].iconIndex, 2);
    EXPECT_EQ(AppSlots[0].showCmd, 3);
    EXPECT_STREQ(AppSlots[1].commandLine, "C:\\TWO.EXE");
    ASSERT_EQ(SaveResultFile(MainWindow, 1), 0);
    EXPECT_EQ(Slurp(root / "OUT" / "LONG.TMD"), first) << "byte for byte";
  }
}

TEST_F(ResultFiles, AnOrderOtherThanTwoIsThePathForm) {
  for (const char* order : {"3", "0", "-2", "x"}) {
    SCOPED_TRACE(order);
    std::ofstream(root / "OUT" / "ODD.TMD", std::ios::binary) << Version11("*.TXT", order, NoSlots(), {"C:\\D\\X.TXT"});
    // The order starts as 2, so the 1 found after the open comes from the open.
    ResultOrder = 2;
    ASSERT_EQ(Open("C:\\OUT\\ODD.TMD"), 0);
    EXPECT_EQ(ResultOrder, 1);
    EXPECT_TRUE(Checked(IDM_SORTPATH));
    // Sorting by name has to convert the line, which shows that the program really treats it as a
    // path and did not just change the number.
    SendMessage(MainWindow, WM_COMMAND, IDM_SORTNAME, 0);
    EXPECT_EQ(testhelpers::ListItems(list), std::vector<std::string>{"X.TXT       \tC:\\D"});
    SendMessage(MainWindow, WM_COMMAND, IDM_SORTPATH, 0);
  }
}

TEST_F(ResultFiles, AFullDiskLeavesTheDataFileWhole) {
  std::string dat;
  for (int i = 0; i < 300; ++i) {
    const std::string name = "H" + std::to_string(10000 + i) + ".TMD";
    // The files must exist, or their entries would be dropped while recording and the new data
    // file would be small enough to fit.
    std::ofstream(root / "OUT" / name) << "x";
    // An entry such as C:\OUT\H10000.TMD takes 19 bytes with its CR LF, so 300 of them make 5700,
    // well over the 2048 allowed below.
    dat += "C:\\OUT\\" + name + "\r\n";
  }
  std::ofstream(root / "PROG" / "TAMROD.DAT", std::ios::binary) << dat;
  std::ofstream(root / "OUT" / "NEW.TMD") << "x";
  char path[256] = "C:\\OUT\\NEW.TMD";
  {
    FullDiskAfter full(2048);
    RecordSavedPath(path);
  }
  EXPECT_EQ(Slurp(root / "PROG" / "TAMROD.DAT"), dat);
  EXPECT_FALSE(fs::exists(root / "PROG" / "TAMROD.TMP")) << "no twin left behind";
  RecordSavedPath(path);
  EXPECT_EQ(Slurp(root / "PROG" / "TAMROD.DAT"), dat + "C:\\OUT\\NEW.TMD\r\n") << "with room, it is recorded";
}

// Without the lock another instance may be rewriting the data file: it is
// left as it is, whether another process holds TAMROD.LCK past the ten
// seconds of _LK_LOCK or the lock cannot be made (a folder holds its name).
TEST_F(ResultFiles, WithoutTheLockTheDataFileIsLeftAsItIs) {
  const std::string dat = OneSavedFile();
  std::ofstream(root / "OUT" / "NEXT.TMD") << "x";
  char path[256] = "C:\\OUT\\NEW.TMD";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // The lock is taken by another process, as a second instance of the program would do.
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    const int fd = open((root / "PROG" / "TAMROD.LCK").c_str(), O_RDWR | O_CREAT, 0600);
    // The byte goes through the pipe only after the lock is held. The parent waits for it, so it
    // cannot start to record too early.
    flock(fd, LOCK_EX);
    (void)!write(ready[1], "x", 1);
    // 13 seconds is longer than the ten of the wait, so the recording gives up while the lock is
    // still held.
    sleep(13);
    // _exit ends the child without destructors or exit handlers, so it does not go on with the
    // test or clean up what belongs to the parent.
    _exit(0);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  RecordSavedPath(path);
  EXPECT_EQ(Slurp(root / "PROG" / "TAMROD.DAT"), dat) << "the lock held by another process";
  EXPECT_FALSE(fs::exists(root / "PROG" / "TAMROD.TMP"));
  // The lock ends with the process that holds it. Waiting for the child makes sure of that before
  // the next try.
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  RecordSavedPath(path);
  EXPECT_EQ(Slurp(root / "PROG" / "TAMROD.DAT"), dat + "C:\\OUT\\NEW.TMD\r\n") << "with the lock, it is recorded";

  fs::remove(root / "PROG" / "TAMROD.LCK");
  // A folder cannot be opened for writing, so the lock file can be neither opened nor made, and
  // recording must leave the data file alone.
  fs::create_directories(root / "PROG" / "TAMROD.LCK");
  char next[256] = "C:\\OUT\\NEXT.TMD";
  RecordSavedPath(next);
  EXPECT_EQ(Slurp(root / "PROG" / "TAMROD.DAT"), dat + "C:\\OUT\\NEW.TMD\r\n") << "a folder named TAMROD.LCK";
}

// A data file that is there but cannot be read is never replaced by one
// that holds only the new path. (Root reads every file: the record is then
// made by an ordinary user's process.)
TEST_F(ResultFiles, ADataFileThatCannotBeReadIsLeftAlone) {
  const std::string dat = OneSavedFile();
  fs::permissions(root / "PROG" / "TAMROD.DAT", fs::perms::none);
  // The folder is opened to all, so the child could put a new file in place of the unreadable one.
  // Only the program's own refusal keeps the old one.
  fs::permissions(root / "PROG", fs::perms::all);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group is changed before the user, because after giving up root the process may no longer
    // change its group.
    if (geteuid() == 0 && (setresgid(53127, 53127, 53127) != 0 || setresuid(53127, 53127, 53127) != 0)) _exit(2);
    char path[256] = "C:\\OUT\\NEW.TMD";
    RecordSavedPath(path);
    _exit(0);
  }
  int status = -1;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // The rights come back before the comparison, since an unreadable file would give Slurp an empty
  // string.
  fs::permissions(root / "PROG" / "TAMROD.DAT", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Slurp(root / "PROG" / "TAMROD.DAT"), dat);
  EXPECT_FALSE(fs::exists(root / "PROG" / "TAMROD.TMP"));
}

TEST_F(ResultFiles, TwoInstancesRecordingAtOnceLoseNoEntry) {
  constexpr int kEach = 40;
  // All 80 files are made before either child starts. Recording drops entries whose file is
  // missing, and an entry lost that way would look like one lost between the two processes.
  for (int who = 0; who < 2; ++who) {
    for (int i = 0; i < kEach; ++i)
      std::ofstream(root / "OUT" / (std::string(1, char('A' + who)) + std::to_string(i) + ".TMD")) << "x";
  }
  pid_t children[2];
  for (int who = 0; who < 2; ++who) {
    // Both children are started before either is waited for, so their recordings overlap and
    // compete for the lock.
    children[who] = fork();
    ASSERT_GE(children[who], 0);
    if (children[who] == 0) {
      for (int i = 0; i < kEach; ++i) {
        char path[256];
        std::snprintf(path, sizeof path, "C:\\OUT\\%c%d.TMD", 'A' + who, i);
        RecordSavedPath(path);
      }
      _exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string dat = Slurp(root / "PROG" / "TAMROD.DAT");
  for (int who = 0; who < 2; ++who) {
    for (int i = 0; i < kEach; ++i) {
      const std::string entry = "C:\\OUT\\" + std::string(1, char('A' + who)) + std::to_string(i) + ".TMD\r\n";
      // The order of the entries depends on how the two took turns, so each is looked up by
      // itself. The name with its extension and line end keeps A1 from being found in A10.
      EXPECT_NE(dat.find(entry), std::string::npos) << entry;
    }
  }
  // Together with the search above, exactly 80 lines show that nothing was written twice or torn
  // in two.
  EXPECT_EQ(std::count(dat.begin(), dat.end(), '\n'), 2 * kEach);
}

// A save killed at any moment leaves the old file or the new one, never a
// torn one; the same for the data file. The child saves a list of 100,000
// lines over and over, each time under a new pattern, until it is killed.
TEST_F(ResultFiles, ASaveKilledAtAnyMomentLeavesTheOldFileOrTheNew) {
  constexpr int kLines = 100000, kKills = 200;
  // Drawing is off while the 100,000 lines go in, so the list box does not repaint for each of
  // them.
  SendMessage(list, WM_SETREDRAW, FALSE, 0);
  char line[64];
  for (int i = 0; i < kLines; ++i) {
    std::snprintf(line, sizeof line, "C:\\DIR%03d\\FILE%05d.TXT", i % 997, i);
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
  }
  SendMessage(list, WM_SETREDRAW, TRUE, 0);
  std::strcpy(CurrentResultPath, "C:\\OUT\\KILL.TMD");
  std::strcpy(SearchPattern, "*.0");
  ASSERT_EQ(SaveResultFile(MainWindow, 1), 0);
  const std::string reference = Slurp(root / "OUT" / "KILL.TMD");
  // Saves differ only in the pattern line, so the text after it is the same for every complete
  // file and can be kept once for comparison.
  const std::string head = "Tamrod Ver1.1\r\n*.0\r\n", rest = reference.substr(head.size());
  ASSERT_EQ(reference.substr(0, head.size()), head);
  // Every save records the same path again, so this text must stay the same however often the
  // child saves and whenever it is killed.
  const std::string dat = Slurp(root / "PROG" / "TAMROD.DAT");
  ASSERT_EQ(dat, "C:\\OUT\\KILL.TMD\r\n");

  // A fixed seed gives the same row of random numbers each run, though the delays still depend on
  // the measured time.
  std::mt19937 random(12345);
  // How long one save takes here, so that the kills fall all over it.
  auto now_us = [] {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000L + t.tv_nsec / 1000;
  };
  const long start = now_us();
  // The second save is measured and not the first, because now the file and its history entry
  // exist, just as they will for the child.
  ASSERT_EQ(SaveResultFile(MainWindow, 1), 0);
  const long save_us = now_us() - start;
  int torn = 0, seen_new = 0;
  for (int kill_no = 0; kill_no < kKills; ++kill_no) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      for (int k = 1;; ++k) {
        // The count starts at 1, so the child's patterns differ from the parent's "*.0" and a
        // finished new file can be told from the reference.
        std::snprintf(SearchPattern, sizeof SearchPattern, "*.%d", k);
        if (k == 1) {
          // The byte is sent just before the first save, so the parent's delay starts close to the
          // start of that save and not at the fork.
          const char c = 1;
          if (write(ready[1], &c, 1) != 1) _exit(2);
        }
        if (SaveResultFile(MainWindow, 1) != 0) _exit(1);
      }
    }
    // With its own write end closed, the parent's read returns 0 if the child dies before sending,
    // and the check fails where it would otherwise wait for ever.
    close(ready[1]);
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1) << "the child began";
    close(ready[0]);
    // Mostly inside the first save, now and then after it.
    usleep(static_cast<useconds_t>(std::uniform_int_distribution<long>(0, save_us * 3 / 2)(random)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // A child that met a failed save would have ended by itself with status 1, and this check
    // would catch it.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child saved without a failure until it was killed";
    const std::string now = Slurp(root / "OUT" / "KILL.TMD");
    // The search starts after the 15 bytes of the version line and so finds the end of the pattern
    // line. For "*.7" that is position 18, and the rest is compared from 20.
    const std::size_t pattern_end = now.find("\r\n", 15);
    const bool whole = now.compare(0, 15, head, 0, 15) == 0 && pattern_end != std::string::npos &&
                       now.compare(pattern_end + 2, std::string::npos, rest) == 0;
    if (!whole) ++torn;
    // The file is not put back between rounds. Once a save has finished, later rounds start from
    // that newer file and count here too, as long as it is whole.
    if (whole && now != reference) ++seen_new;
    // A twin the kill cut short is left beside the file, as after a crash.
    for (const std::string& name : Names(root / "OUT")) {
      // The name must begin with the prefix, so KILL.TMD itself stays. Removing the leftovers
      // keeps them from piling up over 200 rounds.
      if (name.rfind(".KILL.TMD.", 0) == 0) fs::remove(root / "OUT" / name);
    }
    EXPECT_EQ(Slurp(root / "PROG" / "TAMROD.DAT"), dat) << "kill " << kill_no;
  }
  EXPECT_EQ(torn, 0);
  EXPECT_GT(seen_new, 0) << "some kills came after a save had finished";
}

}  // namespace
