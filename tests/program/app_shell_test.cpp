// The application shell run whole on the headless display: the start states
// of the command line, the controls and their layout, the keyboard and mouse
// handling of the subclass procedure, the sizing rules and dropped files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/controls.h"
#include "app/globals.h"
#include "app/layout.h"
#include "display/headless/headless.h"
#include "platform/testing/driver.h"
#include "res/resource.h"
#include "user/dropblock.h"
#include "tests/helpers/boxes.h"
#include "tests/helpers/fixture.h"
#include "win16/kernel.h"
#include "win16/shell.h"

namespace {

namespace fs = std::filesystem;
using plat::testing::Driver;
using plat::testing::kAlt;
using plat::testing::kShift;

// What reaches the main window procedure, recorded by a subclass the test
// puts in front of it once the program runs.
struct Seen {
  UINT message;
  WPARAM wParam;
  short slotRightClick;
};
// Global, because a window procedure is a plain function with no way to the fixture. The records
// outlive a test, so Run clears them.
std::vector<Seen> g_seen;
WINDOWPROC g_program_proc;

LRESULT Recorder(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND || message == WM_VKEYTOITEM || message == WM_SIZE) {
    // The mark is copied before the program's own procedure sees the message, so a record shows
    // what SlotRightClick was when the command arrived, not what handling it left behind.
    g_seen.push_back({message, wParam, SlotRightClick});
  }
  return CallWindowProc(g_program_proc, hwnd, message, wParam, lParam);
}

// The commands, without the result list's own notifications.
std::vector<WPARAM> Commands() {
  std::vector<WPARAM> ids;
  for (const Seen& s : g_seen) {
    // The low word is the id of the control or menu item; the notification code in the high word
    // is dropped, so tests compare plain ids.
    if (s.message == WM_COMMAND && LOWORD(s.wParam) != IDC_RESULTLIST) ids.push_back(LOWORD(s.wParam));
  }
  return ids;
}

// Index 0 to 2 are the slot buttons, 3 options, 4 search, 5 exit and 6 the list; the control's id
// is 200 plus the index.
HWND Control(int index) { return ChildControlTable[index].window; }

// Gives the child's outer rectangle, border included, in the client coordinates of its parent.
// Right and bottom are exclusive, as in any RECT.
RECT PlaceOf(HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  POINT tl{r.left, r.top}, br{r.right, r.bottom};
  ScreenToClient(GetParent(child), &tl);
  ScreenToClient(GetParent(child), &br);
  return {tl.x, tl.y, br.x, br.y};
}

struct Extent {
  int cx, cy;
};
Extent WindowSize() {
  RECT r;
  GetWindowRect(MainWindow, &r);
  return {r.right - r.left, r.bottom - r.top};
}

// The program started and watched.
class Shell : public ::testing::Test {
 protected:
  void Run(std::string tail = "") {
    // A slot button's click opens the registration of an unregistered slot.
    driver.When({"", "", "D_APP"}, [this](HWND dialog) {
      ++registrations;
      // Posted, not sent, so the dialog takes it from its message queue after this handler has
      // returned.
      if (cancel_registrations) PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    driver.Start(WinMain, std::move(tail));
    ASSERT_TRUE(IsWindow(MainWindow));
    g_seen.clear();
    // The program's procedure must be known before Recorder takes its place, since Recorder passes
    // each message on to it. Both steps come after Start, so messages of the startup are not
    // recorded.
    g_program_proc = reinterpret_cast<WINDOWPROC>(GetWindowLong(MainWindow, GWL_WNDPROC));
    SetWindowLong(MainWindow, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&Recorder));
  }
  void Focus(int index) {
    SetFocus(Control(index));
    driver.RunUntilIdle();
  }
  Driver driver;
  int registrations = 0;
  // Read when a dialog opens. A test that sets it to false has to close D_APP with a handler of
  // its own; the one in Run then just counts.
  bool cancel_registrations = true;
};

// The start state of each kind of command tail, in a first instance.
struct StartCase {
  const char* tail;
  short startWithSearch;
  short historyShown;
  // What CurrentResultPath holds while the failure box is open; empty means that no box is
  // expected.
  const char* path;
  const char* name;
};

class StartState : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartState, FollowsTheCommandTail) {
  const StartCase& c = GetParam();
  Driver driver;
  std::vector<std::string> boxes;
  std::string named_path, named_name;  // the file the tail named, as it was when its open failed
  // Registered before Start, because the box already opens during startup. The handler must copy
  // both globals while the box stands: by the time Start returns they are empty again.
  driver.When({"#32770", "Tamrod", ""}, [&](HWND box) {
    boxes.push_back(driver.Text(box) + "|" + testhelpers::MessageBoxText(driver, box));
    named_path = CurrentResultPath;
    named_name = CurrentResultName;
    PostMessage(box, WM_COMMAND, IDOK, 0);
  });
  driver.Start(WinMain, c.tail);
  EXPECT_EQ(StartWithSearch, c.startWithSearch);
  EXPECT_EQ(HistoryShown, c.historyShown);
  EXPECT_EQ(named_path, c.path);
  EXPECT_EQ(named_name, c.name);
  char caption[64];
  GetWindowText(MainWindow, caption, sizeof caption);
  EXPECT_STREQ(caption, "Tamrod");
  // A file named on the command line is opened at once; none of these
  // exists, and a file that did not load does not stay the list's file.
  const bool named = c.path[0] != '\0';
  EXPECT_EQ(boxes,
            named ? std::vector<std::string>{"Tamrod|ファイルがオープン出来ません。"} : std::vector<std::string>{});
  EXPECT_STREQ(CurrentResultPath, "");
  EXPECT_STREQ(CurrentResultName, "");
  EXPECT_EQ(SendMessage(ChildControlTable[6].window, LB_GETCOUNT, 0, 0), 0) << "an empty list";
}

// Only "/I" alone and in upper case starts with the search; "/i" and "/I X" are taken as file
// names. Blanks and tabs before the name are skipped and the name ends at the next blank, so "
// C:\RES\A.TMD  more" gives C:\RES\A.TMD. The name is what follows the last backslash: "C:\RES\"
// has none, and HistoryShown then stays 1 although the open is tried and fails.
INSTANTIATE_TEST_SUITE_P(Tails, StartState,
                         ::testing::Values(StartCase{"", 0, 1, "", ""}, StartCase{"/I", 1, 1, "", ""},
                                           StartCase{"/i", 0, 0, "/i", "/i"}, StartCase{"/I X", 0, 0, "/I", "/I"},
                                           StartCase{"  C:\\RES\\A.TMD  more", 0, 0, "C:\\RES\\A.TMD", "A.TMD"},
                                           StartCase{"\tC:\\\x95\x5C\\B.TMD", 0, 0, "C:\\\x95\x5C\\B.TMD", "B.TMD"},
                                           StartCase{"C:\\RES\\", 0, 1, "C:\\RES\\", ""}),
                         [](const auto& param) { return "Tail" + std::to_string(param.index); });

TEST_F(Shell, ANormalCloseEndsWithStatusZero) {
  Run();
  PostMessage(MainWindow, WM_CLOSE, 0, 0);
  driver.RunUntilIdle();
  EXPECT_TRUE(driver.finished());
  EXPECT_EQ(driver.exit_code(), 0);
  EXPECT_FALSE(IsWindow(Control(6))) << "the controls went with the window";
}

LRESULT OtherProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

TEST(StartFailure, AClassThatCannotBeRegisteredEndsWithMessage308) {
  WNDCLASS wc{};
  wc.lpfnWndProc = OtherProc;
  // Window class names compare without regard to case, so this one collides with "Tamrod".
  wc.lpszClassName = "TAMROD";  // taken already: the program's registration fails
  ASSERT_TRUE(RegisterClass(&wc));
  // A Driver of its own instead of the Shell fixture, whose Run asserts that a main window exists.
  Driver driver;
  std::string text;
  driver.When({"#32770", "Tamrod", ""}, [&](HWND box) {
    for (HWND h : driver.Children(box)) {
      // A STATIC without text is passed over, so the message is found whatever the order of the
      // box's children.
      if (driver.ClassName(h) == "STATIC" && !driver.Text(h).empty()) text = driver.Text(h);
    }
    PostMessage(box, WM_COMMAND, IDOK, 0);
  });
  driver.Start(WinMain);
  driver.RunUntilIdle();
  EXPECT_EQ(text, "クラス定義エラー");
  EXPECT_TRUE(driver.finished());
  EXPECT_EQ(driver.exit_code(), 1);
  EXPECT_FALSE(MainWindow);
}

TEST_F(Shell, TheSevenControlsStandWhereTheTableSays) {
  Run();
  struct Row {
    const char* cls;
    const char* text;
    DWORD style;
    // In client coordinates of the main window. The slot buttons are 38 pixels square with 2
    // between them: 4 to 42, 44 to 82, 84 to 122. The drop tests below rely on these edges.
    RECT place;
  };
  const DWORD slot = WS_CHILD | WS_VISIBLE | WS_GROUP | BS_OWNERDRAW;
  const DWORD push = WS_CHILD | WS_VISIBLE | WS_GROUP | BS_PUSHBUTTON;
  const DWORD list = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_GROUP | WS_TABSTOP | LBS_NOTIFY | LBS_SORT |
                     LBS_MULTIPLESEL | LBS_USETABSTOPS | LBS_WANTKEYBOARDINPUT | LBS_EXTENDEDSEL;
  // An empty list shows no scroll bar: its client is 351 wide, so the list
  // is laid out 352 wide and five lines of 16 pixels high.
  const Row rows[7] = {
      {"BUTTON", "", slot, {4, 4, 42, 42}},
      {"BUTTON", "", slot, {44, 4, 82, 42}},
      {"BUTTON", "", slot, {84, 4, 122, 42}},
      {"BUTTON", "ｵﾌﾟｼｮﾝ...", push, {126, 4, 206, 32}},
      {"BUTTON", "検索(&K)...", push, {208, 4, 288, 32}},
      {"BUTTON", "終了(&X)", push, {290, 4, 350, 32}},
      {"LISTBOX", "", list, {0, 46, 352, 128}},
  };
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    HWND h = Control(i);
    ASSERT_TRUE(IsWindow(h));
    EXPECT_EQ(GetDlgCtrlID(h), 200 + i);
    EXPECT_EQ(driver.ClassName(h), rows[i].cls);
    EXPECT_EQ(driver.Text(h), rows[i].text);
    // The whole style word is compared, so an extra bit fails just as a missing one does.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)), rows[i].style);
    EXPECT_EQ(PlaceOf(h), rows[i].place);
    EXPECT_EQ(reinterpret_cast<WINDOWPROC>(GetWindowLong(h, GWL_WNDPROC)), &TABSTOPSUBCLASSPROC);
  }
  EXPECT_EQ(HFONT(static_cast<WORD>(SendMessage(Control(6), WM_GETFONT, 0, 0))), ListFont);
  for (int i = 3; i <= 5; ++i)
    EXPECT_EQ(HFONT(static_cast<WORD>(SendMessage(Control(i), WM_GETFONT, 0, 0))), ButtonFont);
  EXPECT_NE(ListFont, ButtonFont);

  // The window around the list: frames 4, caption 20, menu 18; five whole
  // lines inside the list's border.
  EXPECT_EQ(WindowSize().cx, 4 + 352 + 4);
  // Adds up to 174, the minimum height checked below: the window starts at its smallest size, five
  // lines.
  EXPECT_EQ(WindowSize().cy, 4 + 20 + 18 + 46 + 1 + 80 + 1 + 4);
  RECT client;
  GetClientRect(MainWindow, &client);
  EXPECT_EQ(client.right, 352);
  EXPECT_EQ(client.bottom, 128);
  GetClientRect(Control(6), &client);
  EXPECT_EQ(client.bottom, 5 * 16);
  EXPECT_EQ(WindowLayout.lineCount, 5);
  EXPECT_EQ(WindowLayout.textHeight, 16);
  EXPECT_EQ(WindowLayout.minimumWidth, 360);
  EXPECT_EQ(WindowLayout.minimumHeight, 174);

  const DWORD style = static_cast<DWORD>(GetWindowLong(MainWindow, GWL_STYLE));
  EXPECT_TRUE(style & WS_THICKFRAME);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  HMENU menu = GetMenu(MainWindow);
  EXPECT_TRUE(GetMenuState(menu, IDM_SORTPATH, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_FALSE(GetMenuState(menu, IDM_SORTNAME, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_EQ(GetFocus(), Control(6)) << "the list has the focus at start";
}

TEST_F(Shell, TabGoesRoundTheControlsAndShiftTabBack) {
  Run();
  for (int step = 1; step <= 7; ++step) {
    driver.Key(VK_TAB);
    // Step 1 gives 7 % 7 = 0, the first slot button, and step 7 gives 13 % 7 = 6, the list again.
    EXPECT_EQ(GetFocus(), Control((6 + step) % 7)) << "Tab " << step;  // from the list to slot 1 first
    EXPECT_EQ(CurrentControl, (6 + step) % 7);
  }
  for (int step = 1; step <= 7; ++step) {
    driver.Key(VK_TAB, kShift);
    // Counting down from 13 keeps the dividend positive: step 1 gives 12 % 7 = 5, the exit button,
    // and step 7 gives 6.
    EXPECT_EQ(GetFocus(), Control((13 - step) % 7)) << "Shift+Tab " << step;
  }
}

TEST_F(Shell, TheFocusComesBackToTheControlLastUsed) {
  Run();
  driver.Key(VK_TAB);
  driver.Key(VK_TAB, kShift);
  driver.Key(VK_TAB, kShift);  // 6, 0, 6, 5: the exit button
  ASSERT_EQ(GetFocus(), Control(5));
  // The main window does not keep the focus; it hands it on to the control that CurrentControl
  // names.
  SetFocus(MainWindow);  // the window activated again
  driver.RunUntilIdle();
  EXPECT_EQ(GetFocus(), Control(5));

  driver.Click(Control(1));  // a slot button used
  EXPECT_EQ(Commands(), std::vector<WPARAM>{IDC_SLOT2});
  EXPECT_EQ(registrations, 1);
  // A used slot button is not remembered: CurrentControl goes back to the list, although the
  // keyboard itself stays on the button, as the second click below shows.
  EXPECT_EQ(CurrentControl, 6);
  SetFocus(MainWindow);
  driver.RunUntilIdle();
  EXPECT_EQ(GetFocus(), Control(6)) << "back to the list, not to the slot button";

  // The same when the desktop gives the keyboard to another program and back.
  driver.Click(Control(1));
  ASSERT_EQ(GetFocus(), Control(1));
  // The empty HWND means that the keyboard has left the program, MainWindow that it is back. The
  // first event has to be handled before the second is injected, or there would be no change to
  // react to.
  for (HWND to : {HWND(), MainWindow}) {
    plat::InputEvent e;
    e.kind = plat::InputEvent::Kind::Focused;
    e.window = to;
    driver.display().Inject(std::move(e));
    driver.RunUntilIdle();
  }
  EXPECT_EQ(GetFocus(), Control(6)) << "activated again: the list, not the slot button";
}

TEST_F(Shell, EnterClicksAButtonAndReachesTheParentFromTheList) {
  Run();
  driver.Key(VK_RETURN);  // in the list
  // A list with LBS_WANTKEYBOARDINPUT asks its parent about a key through WM_VKEYTOITEM. A single
  // record shows that Enter caused no command besides.
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].message, static_cast<UINT>(WM_VKEYTOITEM));
  EXPECT_EQ(LOWORD(g_seen[0].wParam), VK_RETURN);
  EXPECT_EQ(driver.TopLevelCount(), 1u) << "nothing opened";

  Focus(5);
  driver.Key(VK_RETURN);
  EXPECT_EQ(Commands(), std::vector<WPARAM>{IDC_EXIT});
  EXPECT_TRUE(driver.finished()) << "the exit button's click ends the program";
  EXPECT_EQ(driver.exit_code(), 0);
}

TEST_F(Shell, TheArrowKeysInTheListMoveFromWhereItStands) {
  Run();
  HWND list = Control(6);
  for (int i = 0; i < 12; ++i) {
    // Numbers from 10 to 21 have two digits throughout, so the order of the sorted list is the
    // order of adding and line i is item i.
    const std::string line = "C:\\F" + std::to_string(10 + i) + ".TXT";
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  }
  auto selected = [&] {
    std::vector<int> items(12);
    // LB_GETSELITEMS returns how many indexes it wrote; the buffer, large enough for all 12 items,
    // is cut to that.
    items.resize(
        static_cast<std::size_t>(SendMessage(list, LB_GETSELITEMS, 12, reinterpret_cast<LPARAM>(items.data()))));
    return items;
  };
  // A click on the line, scrolled into view, puts the selection and the caret there.
  auto from = [&](int line) {
    const int top = line >= 5 ? line - 4 : 0;
    SendMessage(list, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
    driver.display().Advance(600);  // no double click
    driver.Click(list, 30, (line - top) * 16 + 8);
  };
  // The keys reach the main window procedure (WM_VKEYTOITEM), which leaves them to the list.
  RECT client;
  GetClientRect(list, &client);
  const int page = client.bottom / 16;  // whole lines shown
  const struct {
    int start;
    WORD key;
    unsigned modifiers;
    std::vector<int> after;
  } cases[] = {
      {11, VK_UP, 0, {10}},         {3, VK_DOWN, 0, {4}}, {7, VK_DOWN, 0, {8}}, {2, VK_NEXT, 0, {2 + page - 1}},
      {3, VK_DOWN, kShift, {3, 4}}, {6, VK_HOME, 0, {0}},
  };
  for (const auto& c : cases) {
    from(c.start);
    driver.Key(c.key, c.modifiers);
    EXPECT_EQ(selected(), c.after) << "from line " << c.start << ", key " << c.key;
  }
  // Six cases press a key each, so there must be at least six of these messages. It is a lower
  // bound, since a Shift press may add one.
  EXPECT_GT(std::count_if(g_seen.begin(), g_seen.end(), [](const Seen& s) { return s.message == WM_VKEYTOITEM; }), 5);
}

TEST_F(Shell, AltKeysReachTheirCommandsFromEveryControl) {
  Run();
  int searches = 0, options = 0;
  driver.When({"", "", "D_KENSAKU"}, [&](HWND dialog) {
    ++searches;
    // Cancelled at once, because the next Alt key has to find the main window free of a modal
    // dialog.
    PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  driver.When({"", "", "D_OPTION"}, [&](HWND dialog) {
    ++options;
    PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  for (int i = 0; i < 7; ++i) {
    Focus(i);
    driver.Key('K', kAlt);
    // The options button has no & in its text, unlike (&K) and (&X) on its neighbours, so this key
    // cannot come from a mnemonic of the button.
    driver.Key('O', kAlt);
  }
  const std::vector<WPARAM> want{204, 203, 204, 203, 204, 203, 204, 203, 204, 203, 204, 203, 204, 203};
  EXPECT_EQ(Commands(), want);
  EXPECT_EQ(searches, 7) << "Alt+K opened the search dialog each time";
  EXPECT_EQ(options, 7) << "Alt+O the options dialog";
  Focus(2);
  driver.Key('X', kAlt);
  EXPECT_EQ(Commands().back(), static_cast<WPARAM>(IDC_EXIT));
  EXPECT_TRUE(driver.finished());
}

TEST_F(Shell, TheRightButtonOnASlotButtonPressesItAndMarksItsClick) {
  Run();
  driver.MoveTo(driver.ScreenPoint(Control(1)));
  driver.Press(1);
  // Bit 4 of the button state is the pushed look. Button 1 of the driver is the right one; without
  // an argument Press and Release use the left.
  EXPECT_TRUE(SendMessage(Control(1), BM_GETSTATE, 0, 0) & 4) << "shown pressed while held";
  EXPECT_TRUE(Commands().empty());
  driver.Release(1);
  ASSERT_EQ(Commands(), std::vector<WPARAM>{IDC_SLOT2});
  EXPECT_EQ(g_seen.back().slotRightClick, 1) << "marked before the command";
  EXPECT_FALSE(SendMessage(Control(1), BM_GETSTATE, 0, 0) & 4);

  Focus(1);
  driver.Key(VK_SPACE);
  EXPECT_EQ(g_seen.back().slotRightClick, 1) << "the mark lasts until a left release";
  driver.Click(Control(2));
  EXPECT_EQ(Commands().back(), static_cast<WPARAM>(IDC_SLOT3));
  EXPECT_EQ(g_seen.back().slotRightClick, 0);

  driver.Click(Control(6), 20, 20, 1);  // elsewhere the right button is its own
  // The three are slot 2 by right click, slot 2 by the space bar and slot 3 by left click. The
  // right click in the list added none.
  EXPECT_EQ(Commands().size(), 3u);
}

TEST_F(Shell, AMoveAfterAPressInTheListStartsADrag) {
  Run();
  for (const char* item : {"C:\\A.TXT", "C:\\B.TXT"})
    SendMessage(Control(6), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  driver.RunUntilIdle();
  // y = 8 is the middle of the first 16-pixel line, which is A.TXT, item 0.
  const POINT at = driver.ScreenPoint(Control(6), 20, 8);
  driver.MoveTo(at);
  driver.Press();
  driver.Release();
  EXPECT_TRUE(Commands().empty()) << "a click only selects";
  EXPECT_EQ(SendMessage(Control(6), LB_GETSEL, 0, 0), 1);
  EXPECT_EQ(DragArmed, 0);

  driver.display().Advance(600);  // not the second press of a double click
  driver.Press();
  // The press arms the drag and the first move uses it up, which is why the second move sends no
  // further command. In the click above, the release disarmed it without a move.
  EXPECT_EQ(DragArmed, 1);
  driver.MoveTo({at.x + 1, at.y});
  driver.MoveTo({at.x + 2, at.y});
  driver.Release();
  EXPECT_EQ(Commands(), std::vector<WPARAM>{IDM_DRAGFILES}) << "once, at the first move";
  EXPECT_EQ(DragArmed, 0);
  EXPECT_EQ(GetCapture(), HWND()) << "the list ended its own tracking";
}

struct FitCase {
  int entries;
  short lineCountBefore;
  short lines;
};

TEST_F(Shell, FittingTheListToItsEntries) {
  Run();
  // The height follows the entries between 5 and 15 lines, with one exception: a list already
  // taller than 15 keeps its height while the entries fill it. So 100 entries leave 20 lines at
  // 20, but 18 entries do not fill 20 and the list goes to 15.
  const FitCase cases[] = {{0, 5, 5}, {12, 5, 12}, {100, 10, 15}, {100, 20, 20}, {18, 20, 15}, {3, 12, 5}};
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.entries);
    // Written straight into the layout without resizing the window, so the fit has to bring
    // window, list and layout into step by itself.
    WindowLayout.lineCount = c.lineCountBefore;
    FitListToLines(MainWindow, c.entries);
    driver.RunUntilIdle();
    EXPECT_EQ(WindowLayout.lineCount, c.lines);
    EXPECT_EQ(PlaceOf(Control(6)), (RECT{0, 46, 352, 46 + 16 * c.lines + 2}));
    EXPECT_EQ(WindowSize().cy, 4 + 20 + 18 + 46 + 16 * c.lines + 2 + 4);
    EXPECT_EQ(WindowSize().cx, 360);
    EXPECT_EQ(WindowLayout.minimumHeight, 174);
  }
}

TEST_F(Shell, SizingSnapsToWholeLinesAndComesToRest) {
  Run();
  RECT r;
  GetWindowRect(MainWindow, &r);
  // 174 pixels hold five lines and each further line takes 16. A height of 174 + 48 + 9 = 231
  // leaves 57 over, three whole lines, so 8 lines and 222 pixels. A height of 300 leaves 126,
  // seven whole lines, so 12 lines and 286 pixels.
  struct Case {
    int width, height;
    int want_width, want_lines;
  } cases[] = {
      {500, 174 + 16 * 3 + 9, 500, 8},  // between two lines: cut to the whole line
      {500, 150, 500, 5},               // below five lines: back to five
      {200, 300, 360, 12},              // narrower than the minimum: back to it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    // Cleared in each round, so that the WM_SIZE count below belongs to this one move.
    g_seen.clear();
    MoveWindow(MainWindow, r.left, r.top, c.width, c.height, TRUE);
    driver.RunUntilIdle();
    EXPECT_EQ(WindowSize().cx, c.want_width);
    EXPECT_EQ(WindowSize().cy, 174 + 16 * (c.want_lines - 5));
    EXPECT_EQ(WindowLayout.lineCount, c.want_lines);
    EXPECT_EQ(PlaceOf(Control(6)), (RECT{0, 46, c.want_width - 8, 46 + 16 * c.want_lines + 2}));
    int sizes = 0;
    for (const Seen& s : g_seen) sizes += s.message == WM_SIZE;
    EXPECT_EQ(sizes, 2) << "the move and the snap; the snap's own size message changes nothing";
  }
  EXPECT_EQ(Control(5) ? PlaceOf(Control(5)).left : 0, 290) << "the buttons never move";
}

// A dropped-files block as the dropping side builds it.
HDROP MakeDrop(POINT at, bool outside, const std::vector<std::string>& paths) {
  // An 8-byte header and then the paths. The first word is the offset of the paths, 8; then x and
  // y as 16-bit words, low byte first, and a word that is 1 for a point outside the client area.
  // Each path ends with a NUL and one more NUL ends the list.
  std::string bytes(8, '\0');
  bytes[0] = 8;
  bytes[2] = static_cast<char>(at.x & 0xFF);
  bytes[3] = static_cast<char>((at.x >> 8) & 0xFF);
  // A negative coordinate goes in as two's complement: -10 becomes F6 FF.
  bytes[4] = static_cast<char>(at.y & 0xFF);
  bytes[5] = static_cast<char>((at.y >> 8) & 0xFF);
  bytes[6] = outside ? 1 : 0;
  for (const std::string& p : paths) bytes += p + '\0';
  bytes += '\0';
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(bytes.size()));
  std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  return block;
}

class Drops : public Shell {
 protected:
  void SetUp() override {
    root = testhelpers::FreshDirectory("app_drops");
    fs::create_directories(root / "RES");
    // A result file with one line, and a file that is none.
    std::string file = "Tamrod Ver1.1\r\n*.TXT\r\n1\r\n";
    // Writes 34 lines: ten empty ones, then three groups of eight in which the fourth to sixth
    // lines hold 0 and the others are empty. In the first group these are i = 13, 14 and 15.
    for (int i = 0; i < 10 + 3 * 8; ++i) file += (i >= 10 && (i - 10) % 8 >= 3 && (i - 10) % 8 <= 5) ? "0\r\n" : "\r\n";
    std::ofstream(root / "RES" / "A.TMD", std::ios::binary) << file << "C:\\X.TXT\r\n";
    std::ofstream(root / "RES" / "BAD.TMD") << "not a result file\n";
    // Makes root drive C, so C:\RES\A.TMD is the file RES/A.TMD written above. It has to be in
    // place before a test calls Run.
    testhelpers::MapDrives("C=" + root.string());
  }
  void TearDown() override { fs::remove_all(root); }
  void Drop(POINT at, const std::vector<std::string>& paths, bool outside = false) {
    PostMessage(MainWindow, WM_DROPFILES, MakeDrop(at, outside, paths).value, 0);
    driver.RunUntilIdle();
  }
  fs::path root;
};

TEST_F(Drops, OffTheSlotButtonsAFileIsTakenAsAResultFile) {
  Run();
  // Points just off the slot squares and well away from them: 42 is the first column right of slot
  // 1, 82 the first right of slot 2, and row 42 the first below slot 2. The other two lie on the
  // search button and in the list.
  for (POINT at : {POINT{42, 10}, POINT{82, 41}, POINT{250, 10}, POINT{100, 80}, POINT{44, 42}}) {
    SCOPED_TRACE(at.x);
    // Path and list are emptied, so each round has to show a load of its own and not the result of
    // the one before.
    CurrentResultPath[0] = '\0';
    SendMessage(ChildControlTable[6].window, LB_RESETCONTENT, 0, 0);
    Drop(at, {"C:\\RES\\A.TMD", "C:\\RES\\BAD.TMD", "C:\\RES\\C.TMD"});
    EXPECT_STREQ(CurrentResultPath, "C:\\RES\\A.TMD") << "only the first file counts";
    EXPECT_STREQ(CurrentResultName, "A.TMD");
    EXPECT_EQ(SendMessage(ChildControlTable[6].window, LB_GETCOUNT, 0, 0), 1) << "read as a result file";
    EXPECT_EQ(GetActiveWindow(), MainWindow);
  }
  for (const AppSlot& s : AppSlots) EXPECT_STREQ(s.commandLine, "");

  // One that is no result file: the message, and the previous file stays current.
  std::vector<std::string> boxes;
  testhelpers::AnswerMessageBoxes(driver, boxes);
  Drop({100, 80}, {"C:\\RES\\BAD.TMD"});
  EXPECT_EQ(boxes, std::vector<std::string>{"Tamrod|検索用ファイルではありません。"});
  EXPECT_STREQ(CurrentResultPath, "C:\\RES\\A.TMD");
  EXPECT_STREQ(CurrentResultName, "A.TMD");
  EXPECT_EQ(GetActiveWindow(), MainWindow);
}

TEST_F(Drops, OnASlotButtonTheFileIsOfferedForThatSlot) {
  cancel_registrations = false;  // this test answers the dialog itself
  Run();
  std::strcpy(AppSlots[1].commandLine, "C:\\OLD.EXE");
  // Both old values differ from what a dropped file gives, so a kept slot and a replaced one can
  // be told apart.
  AppSlots[1].joinFiles = 1;
  const AppSlot before = AppSlots[1];
  // The registration dialog shows the record made from the file; Cancel first, then OK.
  std::vector<std::string> shown;
  int answer = IDCANCEL;
  driver.When({"", "", "D_APP"}, [&](HWND dialog) {
    for (int id : {IDC_APPCOMMAND, IDC_APPWORKDIR, IDC_APPICONFILE}) {
      char text[256];
      GetDlgItemText(dialog, id, text, sizeof text);
      shown.emplace_back(text);
    }
    shown.emplace_back(IsDlgButtonChecked(dialog, IDC_APPNORMAL) ? "normal" : "?");
    shown.emplace_back(IsDlgButtonChecked(dialog, IDC_APPONEPERFILE) ? "one per file" : "?");
    PostMessage(dialog, WM_COMMAND, static_cast<WPARAM>(answer), 0);
  });
  Drop({44 + 37, 4 + 37}, {"C:\\\x95\x5C\\EDIT.EXE", "C:\\OTHER.EXE"});  // the last pixel of slot 2's square
  // The work directory is the path without the file name and the backslash before it. The 0x5C
  // that stays at its end is the second byte of a double-byte character, not a separator; cutting
  // it would leave half a character.
  EXPECT_EQ(shown, (std::vector<std::string>{"C:\\\x95\x5C\\EDIT.EXE", "C:\\\x95\x5C", "C:\\\x95\x5C\\EDIT.EXE",
                                             "normal", "one per file"}));
  EXPECT_EQ(std::memcmp(&AppSlots[1], &before, sizeof before), 0) << "Cancel: the slot exactly as before";
  EXPECT_EQ(ListModified, 0);

  // The handler holds answer by reference, so the same handler now confirms the dialog.
  answer = IDOK;
  Drop({50, 10}, {"C:\\\x95\x5C\\EDIT.EXE"});
  const AppSlot& s = AppSlots[1];
  EXPECT_STREQ(s.commandLine, "C:\\\x95\x5C\\EDIT.EXE");
  EXPECT_STREQ(s.workDir, "C:\\\x95\x5C");
  EXPECT_STREQ(s.iconFile, "C:\\\x95\x5C\\EDIT.EXE");
  EXPECT_EQ(s.iconIndex, 0);
  EXPECT_EQ(s.showCmd, SW_SHOWNORMAL);
  EXPECT_EQ(s.joinFiles, 0);
  EXPECT_EQ(ListModified, 1);
  EXPECT_STREQ(AppSlots[0].commandLine, "");
  EXPECT_STREQ(AppSlots[2].commandLine, "");
  EXPECT_STREQ(CurrentResultPath, "") << "not a result file";
}

TEST_F(Drops, OnTheCaptionOrTheBorderNothingHappens) {
  Run();
  // 10 pixels above the client area, in the columns of slot 2: neither the slot nor the result
  // list may take the file.
  Drop({50, -10}, {"C:\\RES\\A.TMD"}, true);
  EXPECT_STREQ(CurrentResultPath, "");
  for (const AppSlot& s : AppSlots) EXPECT_STREQ(s.commandLine, "");
}

// Files another program drops, as the desktop delivers them: a URI list
// (or another instance's block) on a top level at a screen point.
class DesktopDrops : public Drops {
 protected:
  void Deliver(HWND top, POINT client, std::string dropped, bool block = false) {
    // Tests give client coordinates, as in Drop, but the event carries a screen point, so it is
    // converted here.
    POINT at = client;
    ClientToScreen(top, &at);
    plat::InputEvent e;
    e.kind = plat::InputEvent::Kind::FilesDropped;
    e.window = top;
    e.pos = at;
    e.dropped = std::move(dropped);
    e.dropped_block = block;
    driver.display().Inject(std::move(e));
    driver.RunUntilIdle();
  }
  std::string Uri(const std::string& relative) { return "file://" + (root / relative).string(); }
  // One entry for each drop delivered so far, in order, so the expected list grows in the course
  // of a test.
  std::vector<bool> Answers() { return driver.display().answers(); }
};

TEST_F(DesktopDrops, URIsBecomeDosPathsOnTheDriveMapAndWhatIsNotAFileIsRefused) {
  Run();
  EXPECT_TRUE(driver.display().top_level(MainWindow)->accepts_files) << "the desktop is told it takes files";
  // Only the first file counts, as for any drop; a file no drive reaches is left out before it.
  Deliver(MainWindow, {100, 80}, "file:///nowhere/X.TMD\r\n" + Uri("RES/A.TMD") + "\r\n" + Uri("RES/BAD.TMD") + "\r\n");
  EXPECT_STREQ(CurrentResultPath, "C:\\RES\\A.TMD");
  EXPECT_EQ(Answers(), std::vector<bool>{true});
  const std::string block = driver.DesktopDrop();
  const auto paths = plat::DropBlockPaths(block);
  EXPECT_EQ(std::vector<std::string>(paths.begin(), paths.end()),
            (std::vector<std::string>{"C:\\RES\\A.TMD", "C:\\RES\\BAD.TMD"}));

  // Each refused with nothing else happening: no file, not UTF-8, an escaped NUL, another machine.
  CurrentResultPath[0] = '\0';
  // The byte 0xFF does not occur in UTF-8, and %00 would put a NUL inside a path although a NUL
  // ends a path in the block.
  const std::string refused[] = {
      "https://example.com/A.TMD\r\n",  Uri("RES/A.TMD") + "\xFF\r\n",
      Uri("RES/A%00.TMD") + "\r\n",     "file://elsewhere" + (root / "RES/A.TMD").string() + "\r\n",
      Uri("nothing/here.TMD") + "\r\n", ""};
  for (const std::string& list : refused) Deliver(MainWindow, {100, 80}, list);
  // The first entry is the accepted drop from above; the six false ones belong to the six refused
  // lists.
  EXPECT_EQ(Answers(), (std::vector<bool>{true, false, false, false, false, false, false}));
  EXPECT_STREQ(CurrentResultPath, "");

  // While a dialog is open the main window takes nothing.
  EnableWindow(MainWindow, FALSE);
  Deliver(MainWindow, {100, 80}, Uri("RES/A.TMD") + "\r\n");
  EnableWindow(MainWindow, TRUE);
  EXPECT_EQ(Answers().back(), false);
  EXPECT_STREQ(CurrentResultPath, "");
}

TEST_F(DesktopDrops, AnOversizedListGivesTheFilesThatFitBelow64KbInOrder) {
  Run();
  std::string list;
  // 6000 paths of 12 bytes with their NULs take 78000 bytes, more than a block may hold.
  for (int i = 0; i < 6000; ++i) list += Uri("RES/A.TMD") + "\r\n";
  Deliver(MainWindow, {100, 80}, list);
  EXPECT_EQ(Answers(), std::vector<bool>{true});
  const std::string block = driver.DesktopDrop();
  EXPECT_LE(block.size(), 0xFFFFu);
  // The 9 are the 8-byte header and the closing NUL: (65535 - 9) / 13 gives 5040 whole paths, and
  // the rest is left out.
  EXPECT_EQ(plat::DropBlockPaths(block).size(), (0xFFFFu - 9) / 13) << "12-byte paths and their NULs";
  EXPECT_STREQ(CurrentResultPath, "C:\\RES\\A.TMD");
}

TEST_F(DesktopDrops, AnotherInstancesBlockArrivesByteForByteWithTheReceiversPoint) {
  cancel_registrations = false;
  Run();
  std::string offered;
  driver.When({"", "", "D_APP"}, [&](HWND dialog) {
    char text[256];
    GetDlgItemText(dialog, IDC_APPCOMMAND, text, sizeof text);
    offered = text;
    PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  // As the sender built it, at the sender's idea of the point.
  const std::string sent(
      "\x08\x00\x05\x00\x06\x00\x00\x00"
      "C:\\\x95\x5C\\EDIT.EXE\x00\x00",
      23);
  Deliver(MainWindow, {44 + 19, 4 + 19}, sent, true);  // slot 2's middle
  EXPECT_EQ(offered, "C:\\\x95\x5C\\EDIT.EXE");
  std::string expected = sent;
  // Bytes 2 to 5 hold the point, low byte first: 44 + 19 = 63 is 0x3F and 4 + 19 = 23 is 0x17, in
  // place of the sender's 5 and 6.
  expected.replace(2, 4, std::string("\x3F\x00\x17\x00", 4));
  EXPECT_EQ(driver.DesktopDrop(), expected) << "only the point is the receiver's";
  // Four bytes end in the middle of the header, before y, so the drop is refused.
  Deliver(MainWindow, {63, 23}, std::string("\x08\x00\x05\x00", 4), true);
  EXPECT_EQ(Answers(), (std::vector<bool>{true, false})) << "a block that does not hold together";
}

}  // namespace
