// Dragging the selected files out of the result list: the dropped-files
// block byte for byte, the cursors on the way, a drop on one of the
// program's own slot buttons, and on another window of the process.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/globals.h"
#include "display/headless/headless.h"
#include "gdi/gdi.h"
#include "platform/testing/driver.h"
#include "res/resource.h"
#include "slots/dragout.h"
#include "tests/helpers/fixture.h"
#include "win16/kernel.h"
#include "win16/shell.h"

namespace {

using plat::testing::Driver;

std::vector<BYTE> Bytes(HGLOBAL block) {
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(block));
  std::vector<BYTE> out(p, p + GlobalSize(block));
  GlobalUnlock(block);
  return out;
}

TEST(DropBlock, IsTheDroppedFilesFormByteForByte) {
  HGLOBAL block = CreateDropBlock({10, 20}, FALSE);
  ASSERT_TRUE(block);
  EXPECT_EQ(Bytes(block), (std::vector<BYTE>{8, 0, 10, 0, 20, 0, 0, 0, 0})) << "a new block: 9 bytes";
  block = AppendDropFile(block, "C:\\A.TXT");
  ASSERT_TRUE(block);
  EXPECT_EQ(Bytes(block), (std::vector<BYTE>{0x08, 0x00, 0x0A, 0x00, 0x14, 0x00, 0x00, 0x00, 0x43, 0x3A, 0x5C, 0x41,
                                             0x2E, 0x54, 0x58, 0x54, 0x00, 0x00}));
  block = AppendDropFile(block, "C:\\\x95\x5C.TXT");
  char path[256];
  EXPECT_EQ(DragQueryFile(block, 0xFFFF, nullptr, 0), 2u) << "the platform reads what the program built";
  DragQueryFile(block, 1, path, sizeof path);
  EXPECT_STREQ(path, "C:\\\x95\x5C.TXT");
  GlobalFree(block);

  HGLOBAL negative = CreateDropBlock({-3, -20}, TRUE);
  EXPECT_EQ(Bytes(negative), (std::vector<BYTE>{8, 0, 0xFD, 0xFF, 0xEC, 0xFF, 1, 0, 0}));
  // Never past 64 KB: the append that would pass it fails and leaves the block.
  const std::string long_path(250, 'X');
  int appended = 0;
  for (HGLOBAL grown; (grown = AppendDropFile(negative, long_path.c_str())) != nullptr; negative = grown) ++appended;
  EXPECT_EQ(appended, (0xFFFF - 9) / 251);
  EXPECT_LE(GlobalSize(negative), 0xFFFFu);
  EXPECT_EQ(DragQueryFile(negative, 0xFFFF, nullptr, 0), static_cast<UINT>(appended));
  GlobalFree(negative);
}

// Another program's kind of window in this process: a top level that
// takes files, with a child, recording what is dropped on it.
std::vector<std::string> g_received;
POINT g_point;
BOOL g_in_client;

LRESULT Receiver(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DROPFILES) {
    HDROP drop = HDROP(static_cast<WORD>(wParam));
    const UINT n = DragQueryFile(drop, 0xFFFF, nullptr, 0);
    for (UINT i = 0; i < n; ++i) {
      char path[256];
      DragQueryFile(drop, i, path, sizeof path);
      g_received.emplace_back(path);
    }
    g_in_client = DragQueryPoint(drop, &g_point);
    DragFinish(drop);
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

class DragOut : public ::testing::Test {
 protected:
  void SetUp() override {
    g_received.clear();
    driver.Start(WinMain);
    list = ChildControlTable[6].window;
    for (const char* l : {"B.TXT       \tC:\\DOC", "A.TXT       \tC:\\DOC", "C.TXT       \tC:\\DOC"}) {
      SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(l));
    }
    ResultOrder = 2;
    driver.RunUntilIdle();
  }
  std::string Cursor() {
    const plat::Image* c = driver.display().cursor();
    return c ? c->name : "";
  }
  // Ctrl+press on list line `line` (adding it to the selection, as a person
  // does to drag several), then a one-pixel move: the drag begins.
  void StartAt(int line) {
    const POINT at = driver.ScreenPoint(list, 30, 16 * line + 8);
    driver.display().Advance(600);
    driver.MoveTo(at);
    driver.KeyDown(VK_CONTROL);
    driver.Press();
    driver.KeyUp(VK_CONTROL);
    Over({at.x + 1, at.y});
  }
  // The pointer to `at`, and one more pass of the drag's loop, which sets
  // the cursor for the new place.
  void Over(POINT at) {
    driver.MoveTo(at);
    driver.RunUntilIdle();
  }
  Driver driver;
  HWND list;
};

TEST_F(DragOut, OntoASlotButtonTheFirstFileIsOfferedForThatSlot) {
  SendMessage(list, LB_SETSEL, TRUE, 2);
  std::string offered;
  driver.When({"", "", "D_APP"}, [&](HWND dialog) {
    char text[256];
    GetDlgItemText(dialog, IDC_APPCOMMAND, text, sizeof text);
    offered = text;
    PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  StartAt(0);
  EXPECT_EQ(GetCapture(), MainWindow) << "the drag holds the mouse";
  EXPECT_EQ(Cursor(), "DRPFIL_NOTALLOWED") << "over the program's own list";
  Over(driver.ScreenPoint(ChildControlTable[3].window));
  EXPECT_EQ(Cursor(), "DRPFIL_NOTALLOWED") << "over a push button";
  Over(driver.ScreenPoint(ChildControlTable[1].window));
  EXPECT_EQ(Cursor(), "DRPFIL_MULTIPLE") << "over slot 2, two files";
  driver.Release();
  EXPECT_EQ(GetCapture(), HWND());
  EXPECT_EQ(offered, "C:\\DOC\\A.TXT") << "the first selected file, as a full path";
}

TEST_F(DragOut, OntoAnotherWindowTheFilesGoToItsTopLevel) {
  WNDCLASS wc{};
  wc.lpfnWndProc = Receiver;
  wc.lpszClassName = "Receiver";
  RegisterClass(&wc);
  HWND other = CreateWindowEx(WS_EX_ACCEPTFILES, "Receiver", "Other", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 400, 250,
                              200, 150, HWND(), HMENU(), HINSTANCE(), nullptr);
  HWND child =
      CreateWindow("STATIC", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 50, other, HMENU(1), HINSTANCE(), nullptr);
  driver.RunUntilIdle();

  StartAt(1);
  Over(driver.ScreenPoint(child, 5, 5));
  EXPECT_EQ(Cursor(), "DRPFIL_SINGLE") << "one file, a top level that takes files";
  driver.Release();
  EXPECT_EQ(g_received, std::vector<std::string>{"C:\\DOC\\B.TXT"});
  EXPECT_EQ(g_point.x, 15);
  EXPECT_EQ(g_point.y, 15) << "in the top level's client coordinates";
  EXPECT_TRUE(g_in_client);

  // On its caption: outside the client area, above it.
  g_received.clear();
  SendMessage(list, LB_SETSEL, FALSE, -1);
  SendMessage(list, LB_SETSEL, TRUE, 0);
  SendMessage(list, LB_SETSEL, TRUE, 2);
  StartAt(1);
  RECT r;
  GetWindowRect(other, &r);
  Over({r.left + 60, r.top + 10});
  driver.Release();
  EXPECT_EQ(g_received, (std::vector<std::string>{"C:\\DOC\\A.TXT", "C:\\DOC\\B.TXT", "C:\\DOC\\C.TXT"}));
  EXPECT_FALSE(g_in_client);
  EXPECT_LT(g_point.y, 0);

  // A top level that does not take files refuses, whatever its child does.
  g_received.clear();
  SetWindowLong(other, GWL_EXSTYLE, 0);
  SetWindowLong(child, GWL_EXSTYLE, WS_EX_ACCEPTFILES);
  SendMessage(list, LB_SETSEL, FALSE, -1);
  StartAt(1);
  Over(driver.ScreenPoint(child, 5, 5));
  EXPECT_EQ(Cursor(), "DRPFIL_NOTALLOWED");
  driver.Release();
  EXPECT_TRUE(g_received.empty());
}

TEST_F(DragOut, WithNothingSelectedNoDragStarts) {
  SendMessage(list, LB_SETSEL, FALSE, -1);
  const POINT at = driver.ScreenPoint(list, 30, 200);  // below the lines: the press selects nothing
  driver.MoveTo(at);
  driver.Press();
  driver.MoveTo({at.x + 1, at.y});
  EXPECT_EQ(GetCapture(), HWND()) << "no capture";
  driver.Release();
}

// Another program's windows, as the headless desktop has them: files
// dragged there go to the desktop with their host paths, the real names
// behind the 8.3 aliases.
class DragToTheDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testhelpers::FreshDirectory("dragout_desktop");
    std::filesystem::create_directories(root / "DOC");
    for (const char8_t* f : {u8"DOC/A.TXT", u8"DOC/My Report.final.pdf", u8"DOC/表計算ファイル名.TXT"})
      std::ofstream(root / f) << "x";
    testhelpers::MapDrives("C=" + root.string());
    driver.Start(WinMain);
    list = ChildControlTable[6].window;
    ResultOrder = 1;
    for (const char8_t* f : {u8"DOC/A.TXT", u8"DOC/My Report.final.pdf", u8"DOC/表計算ファイル名.TXT"}) {
      const std::string dos = *plat::dos::TheDos().FromHost((root / f).string());
      SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(dos.c_str()));
      lines.push_back(dos);
    }
    // Two programs' windows right of the main window: one takes files, one does not.
    driver.display().SetForeignWindows({{77, {400, 50, 600, 200}, true}, {88, {400, 250, 600, 400}, false}});
    driver.RunUntilIdle();
  }
  void TearDown() override { std::filesystem::remove_all(root); }
  // Ctrl+press on the first line adds it to the selection; the drag goes to `to`.
  void DragTo(POINT to) {
    const POINT at = driver.ScreenPoint(list, 30, 8);
    driver.MoveTo(at);
    driver.KeyDown(VK_CONTROL);
    driver.Press();
    driver.KeyUp(VK_CONTROL);
    driver.MoveTo({at.x + 1, at.y});
    driver.MoveTo(to);
    driver.RunUntilIdle();
  }
  std::string Cursor() {
    const plat::Image* c = driver.display().cursor();
    return c ? c->name : "";
  }
  std::filesystem::path root;
  std::vector<std::string> lines;
  Driver driver;
  HWND list;
};

TEST_F(DragToTheDesktop, TheSelectedFilesGoAsUrisTextAndTheBlockItself) {
  SendMessage(list, LB_SETSEL, TRUE, 1);
  SendMessage(list, LB_SETSEL, TRUE, 2);
  DragTo({500, 120});  // all three, in list order
  EXPECT_EQ(Cursor(), "DRPFIL_MULTIPLE") << "a window that takes files";
  driver.Release();
  ASSERT_EQ(driver.display().drops().size(), 1u);
  const auto& drop = driver.display().drops()[0];
  EXPECT_EQ(drop.target, 77u);
  const std::string dir = "file://" + (root / "DOC").string();
  EXPECT_EQ(drop.files.uri_list,
            dir + "/A.TXT\r\n" + dir + "/My%20Report.final.pdf\r\n" + dir +
                "/%E8%A1%A8%E8%A8%88%E7%AE%97%E3%83%95%E3%82%A1%E3%82%A4%E3%83%AB%E5%90%8D.TXT\r\n");
  const std::string host = (root / "DOC").string();
  EXPECT_EQ(drop.files.text, host + "/A.TXT\n" + host + "/My Report.final.pdf\n" + host +
                                 reinterpret_cast<const char*>(u8"/表計算ファイル名.TXT\n"));
  // The block as the program built it: the point in the target's own coordinates, the DOS paths.
  std::string block("\x08\x00\x64\x00\x46\x00\x00\x00", 8);
  for (const std::string& l : lines) block += l + '\0';
  EXPECT_EQ(drop.files.block, block + '\0');
}

TEST_F(DragToTheDesktop, AWindowThatTakesNoFilesIsLeftAndNothingIsDelivered) {
  DragTo({500, 300});
  EXPECT_EQ(Cursor(), "DRPFIL_NOTALLOWED");
  driver.Release();
  EXPECT_TRUE(driver.display().drops().empty());
  EXPECT_EQ(GetCapture(), HWND());
}

}  // namespace
