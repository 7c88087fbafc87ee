// Windows and messages as the program relies on them: the queue's order,
// WM_PAINT only when nothing else waits, WM_QUIT, subclassing, keyboard and
// mouse messages, capture, double clicks, destruction order, the non-client
// sizes, and the inspection hook.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/driver.h"
#include "tests/helpers/fixture.h"
#include "user/inspect.h"
#include "user/user.h"
#include "win16/gdi.h"

namespace {

using plat::testing::Driver;

// Every message a test window receives, with its parameters.
struct Seen {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
// One log serves the windows of all the tests here. SetUp empties it, and tests empty it again
// once their windows exist, so that messages from creation and the first paint do not count.
std::vector<Seen>& Log() {
  static std::vector<Seen> log;
  return log;
}

// A message is logged before it is handled, so messages that DefWindowProc sends in turn come
// after the one that caused them. The fixed answer 1234 lets a test tell that a sent message's
// result came from this procedure.
LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Log().push_back({hwnd, message, wParam, lParam});
  if (message == WM_USER + 1) return 1234;
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Both bounds are inclusive. Messages(WM_USER) drops the system messages below WM_USER, and
// Messages(WM_MOVE, WM_MOVE) picks out a single kind.
std::vector<UINT> Messages(UINT only_from = 0, UINT only_to = 0xFFFF) {
  std::vector<UINT> out;
  for (const Seen& s : Log()) {
    if (s.message >= only_from && s.message <= only_to) out.push_back(s.message);
  }
  return out;
}

// ASSERT_TRUE needs a function that returns void, and on failure it leaves just this function: the
// caller runs on with the test already marked as failed.
void Register(const char* name, UINT style = 0) {
  WNDCLASS wc{};
  wc.style = style;
  wc.lpfnWndProc = RecordingProc;
  wc.hCursor = LoadCursor(nullptr, MAKEINTRESOURCE(IDC_ARROW));
  wc.hbrBackground = HBRUSH(GetStockObject(LTGRAY_BRUSH));
  wc.lpszClassName = name;
  ASSERT_TRUE(RegisterClass(&wc));
}

class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    Log().clear();
    Register("TestWindow");
    Register("TestDouble", CS_DBLCLKS);
  }
  // The queue is drained before the handle is returned, so the first paint is already over when
  // the test starts to act. WS_VISIBLE is added to whatever style the caller gives.
  HWND Top(const char* cls = "TestWindow", DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME) {
    HWND h = CreateWindow(cls, "Test", style | WS_VISIBLE, 10, 10, 300, 200, nullptr, nullptr, HINSTANCE(), nullptr);
    driver.RunUntilIdle();
    return h;
  }
  // For a child window the menu parameter of CreateWindow carries the control's id. Children start
  // at the same place in the parent, so a test with two of them has to move one.
  HWND Child(HWND parent, int id, const char* cls = "TestWindow") {
    HWND h = CreateWindow(cls, "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 30, parent, HMENU(static_cast<WORD>(id)),
                          HINSTANCE(), nullptr);
    driver.RunUntilIdle();
    return h;
  }
  Driver driver;
};

TEST_F(Windows, PostedMessagesArriveInOrderAndSendIsImmediate) {
  HWND w = Top();
  driver.RunUntilIdle();
  Log().clear();
  PostMessage(w, WM_USER + 10, 1, 0);
  PostMessage(w, WM_USER + 11, 2, 0);
  EXPECT_EQ(SendMessage(w, WM_USER + 1, 0, 0), 1234);
  // The sent message is in the log although two messages posted earlier still wait: SendMessage
  // calls the procedure directly and does not go through the queue.
  EXPECT_EQ(Messages(WM_USER), std::vector<UINT>({WM_USER + 1}));
  driver.RunUntilIdle();
  EXPECT_EQ(Messages(WM_USER), std::vector<UINT>({WM_USER + 1, WM_USER + 10, WM_USER + 11}));
}

TEST_F(Windows, PaintComesOnlyWhenTheQueueIsEmptyAndOncePerInvalidation) {
  HWND w = Top();
  Log().clear();
  InvalidateRect(w, nullptr, TRUE);
  // The second invalidation joins the first, as an update region is kept per window and not per
  // call; the order below therefore holds one WM_PAINT.
  InvalidateRect(w, nullptr, TRUE);
  PostMessage(w, WM_USER + 20, 0, 0);
  PostMessage(w, WM_USER + 21, 0, 0);
  MSG msg;
  std::vector<UINT> order;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    order.push_back(msg.message);
    // The dispatch is what ends this loop: taking WM_PAINT from the queue does not validate the
    // window, but DefWindowProc's handling of it does. Without it PeekMessage would report the
    // same paint again and again.
    DispatchMessage(&msg);
  }
  EXPECT_EQ(order, std::vector<UINT>({WM_USER + 20, WM_USER + 21, WM_PAINT}));
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) << "painted once, nothing left";
}

TEST_F(Windows, ABusyProgramsPaintingIsShownAtMostEvery16Ms) {
  HWND w = Top();
  auto& display = driver.display();
  // The program paints and does not return to its loop.
  auto paint = [&] {
    InvalidateRect(w, nullptr, TRUE);
    // UpdateWindow sends WM_PAINT straight to the procedure, so the window is painted with no
    // message loop running.
    UpdateWindow(w);
  };
  // With the clock starting at 0, the paint at 20 is shown, the paints at 20 and 30 fall inside
  // the 16 ms after it, and the one at 40 is 20 ms later and shown again.
  display.Advance(20);
  int before = display.presents();
  paint();
  EXPECT_EQ(display.presents(), before + 1) << "shown at once";
  paint();
  display.Advance(10);
  paint();
  EXPECT_EQ(display.presents(), before + 1) << "not again within 16 ms";
  display.Advance(10);
  paint();
  EXPECT_EQ(display.presents(), before + 2);
}

TEST_F(Windows, QuitEndsTheLoopWithItsValue) {
  Top();
  PostQuitMessage(7);
  MSG msg;
  int dispatched = 0;
  // GetMessage returns zero for WM_QUIT, so the loop ends with that message still in msg, where
  // its wParam holds the value given to PostQuitMessage.
  while (GetMessage(&msg, nullptr, 0, 0)) {
    DispatchMessage(&msg);
    ++dispatched;
  }
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 7);
}

LRESULT SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
WINDOWPROC g_previous;
LRESULT SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Adding one to the old procedure's answer proves that both ran: 1234 from RecordingProc becomes
  // 1235 for the sender.
  if (message == WM_USER + 1) return CallWindowProc(g_previous, hwnd, message, wParam, lParam) + 1;
  return CallWindowProc(g_previous, hwnd, message, wParam, lParam);
}

TEST_F(Windows, SubclassSeesMessagesFirstAndPassesThemOn) {
  HWND w = Top();
  // SetWindowLong returns the procedure it replaces. SubclassProc calls through g_previous for
  // every message, so the value must be stored before the next message reaches the window.
  g_previous = reinterpret_cast<WINDOWPROC>(SetWindowLong(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc)));
  EXPECT_EQ(g_previous, &RecordingProc);
  Log().clear();
  EXPECT_EQ(SendMessage(w, WM_USER + 1, 0, 0), 1235);
  EXPECT_EQ(Messages(WM_USER), std::vector<UINT>({WM_USER + 1}));  // the old procedure got it too
}

TEST_F(Windows, AltKeyGivesSysKeyDownWithTheContextBit) {
  HWND w = Top();
  SetFocus(w);
  Log().clear();
  driver.Key('K', plat::testing::kAlt);
  bool found = false;
  for (const Seen& s : Log()) {
    if (s.message == WM_SYSKEYDOWN && s.wParam == 'K') {
      found = true;
      // Bit 29 is the context code, set while Alt is held; bit 31 is the transition state, clear
      // for a press and set for a release.
      EXPECT_TRUE(s.lParam & (1L << 29));
      EXPECT_FALSE(s.lParam & (1L << 31));
    }
    // This holds for the whole log, so the press of Alt itself must not come as a plain WM_KEYDOWN
    // either.
    EXPECT_NE(s.message, WM_KEYDOWN) << "no plain key down while Alt is held";
  }
  EXPECT_TRUE(found);
  Log().clear();
  driver.Key('K');
  // The range from WM_KEYDOWN to WM_SYSCHAR also covers the system key messages, so one left over
  // from the Alt key before would show up here as an extra entry.
  EXPECT_EQ(Messages(WM_KEYDOWN, WM_SYSCHAR), std::vector<UINT>({WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
}

// The driver's own pump does no translation: do what a message loop does.
TEST_F(Windows, TypedDoubleByteCharacterArrivesLeadByteFirst) {
  HWND w = Top();
  SetFocus(w);
  Log().clear();
  driver.Type("A\x95\x5C");
  std::vector<WPARAM> chars;
  for (const Seen& s : Log()) {
    if (s.message == WM_CHAR) chars.push_back(s.wParam);
  }
  // Two characters give three WM_CHAR messages, one per byte; the program has to join 0x95 and
  // 0x5C itself.
  EXPECT_EQ(chars, std::vector<WPARAM>({'A', 0x95, 0x5C}));
}

TEST_F(Windows, MouseGoesToTheCaptureWindow) {
  HWND a = Top();
  HWND b = Child(a, 5);
  SetCapture(b);
  Log().clear();
  driver.ClickAt({400, 400});  // far outside both
  ASSERT_FALSE(Log().empty());
  bool down = false;
  for (const Seen& s : Log()) {
    EXPECT_EQ(s.hwnd, b);
    if (s.message == WM_LBUTTONDOWN) {
      down = true;
      // The message carries client coordinates of the capture window, which here lie beyond its 50
      // x 30 area; turned back into screen coordinates they must give the point that was clicked.
      POINT p = plat::UnpackPoint(s.lParam);
      ClientToScreen(b, &p);
      EXPECT_EQ(p.x, 400);
      EXPECT_EQ(p.y, 400);
    }
  }
  EXPECT_TRUE(down);
  ReleaseCapture();
  EXPECT_FALSE(GetCapture());
}

TEST_F(Windows, DoubleClickOnlyForClassesThatAskForIt) {
  HWND top = Top();
  HWND plain = Child(top, 1);
  HWND dbl = Child(top, 2, "TestDouble");
  // Both children were made at (10, 10) and would overlap. Moved to x = 100, the second one is
  // clear of the first, which ends at x = 60, and each click reaches its own target.
  MoveWindow(dbl, 100, 10, 50, 30, TRUE);
  for (HWND target : {plain, dbl}) {
    Log().clear();
    driver.DoubleClick(target);
    std::vector<UINT> clicks;
    for (const Seen& s : Log()) {
      // Down, up and double click have consecutive numbers, so this range takes the three of them
      // and leaves out mouse moves.
      if (s.hwnd == target && s.message >= WM_LBUTTONDOWN && s.message <= WM_LBUTTONDBLCLK) clicks.push_back(s.message);
    }
    if (target == dbl) {
      EXPECT_EQ(clicks, std::vector<UINT>({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
    } else {
      // Without CS_DBLCLKS the second press arrives as another plain WM_LBUTTONDOWN.
      EXPECT_EQ(clicks, std::vector<UINT>({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
    }
  }
}

TEST_F(Windows, DestroyingSendsDestroyThenNcDestroyChildrenInside) {
  HWND top = Top();
  HWND child = Child(top, 3);
  Log().clear();
  DestroyWindow(top);
  std::vector<std::pair<HWND, UINT>> order;
  for (const Seen& s : Log()) {
    if (s.message == WM_DESTROY || s.message == WM_NCDESTROY) order.emplace_back(s.hwnd, s.message);
  }
  // The parent hears WM_DESTROY while its child still exists, and WM_NCDESTROY after the child is
  // gone, so the child's pair lies inside the parent's.
  const std::vector<std::pair<HWND, UINT>> want = {
      {top, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {top, WM_NCDESTROY}};
  EXPECT_EQ(order, want);
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(child));
}

TEST_F(Windows, NonClientSizesAreTheMetricsReported) {
  WNDCLASS wc{};
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = "Tamrod";
  wc.lpszMenuName = "Tamrod";
  ASSERT_TRUE(RegisterClass(&wc));
  HWND w = CreateWindow("Tamrod", "Tamrod", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX,
                        CW_USEDEFAULT, CW_USEDEFAULT, 353, 370, nullptr, nullptr, HINSTANCE(), nullptr);
  ASSERT_TRUE(GetMenu(w)) << "the class menu from the resources";
  RECT window, client;
  GetWindowRect(w, &window);
  GetClientRect(w, &client);
  // A client rectangle starts at (0, 0), so its right and bottom are its width and height and
  // nothing needs subtracting from them.
  EXPECT_EQ(window.right - window.left - client.right, 2 * GetSystemMetrics(SM_CXFRAME));
  EXPECT_EQ(window.bottom - window.top - client.bottom,
            2 * GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU));
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 20);
  EXPECT_EQ(GetSystemMetrics(SM_CYMENU), 18);
  EXPECT_EQ(GetSystemMetrics(SM_CXDLGFRAME), 4);
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  EXPECT_EQ(origin.x - window.left, 4);
  // Frame, caption and menu row add up to 42 pixels above the client area.
  EXPECT_EQ(origin.y - window.top, 4 + 20 + 18);
  // A bordered child with a vertical scroll bar: one pixel each side, 17 for the bar.
  HWND list = CreateWindow("TestWindow", "", WS_CHILD | WS_BORDER | WS_VSCROLL, 0, 46, 100, 80, w, HMENU(6),
                           HINSTANCE(), nullptr);
  GetClientRect(list, &client);
  // The width loses two border pixels and the bar, 100 - 2 - 17 = 81; the height loses just the
  // borders, 80 - 2 = 78, as there is no horizontal bar.
  EXPECT_EQ(client.right, 100 - 2 - 17);
  EXPECT_EQ(client.bottom, 78);
}

TEST_F(Windows, FocusAndActivation) {
  HWND a = Top();
  HWND child = Child(a, 4);
  EXPECT_EQ(GetActiveWindow(), a);
  SetFocus(child);
  EXPECT_EQ(GetFocus(), child);
  HWND b = Top();
  EXPECT_EQ(GetActiveWindow(), b);
  EXPECT_EQ(GetFocus(), b);  // an activated window takes the focus by default
  Log().clear();
  SetActiveWindow(a);
  EXPECT_EQ(GetActiveWindow(), a);
  bool activated = false;
  // The flag gathers over the whole log, since other messages surround the activation. WA_ACTIVE
  // is the value for activation by other means than a mouse click.
  for (const Seen& s : Log()) activated |= s.hwnd == a && s.message == WM_ACTIVATE && s.wParam == WA_ACTIVE;
  EXPECT_TRUE(activated);
  EnableWindow(a, FALSE);
  EXPECT_FALSE(IsWindowEnabled(a));
  EXPECT_FALSE(GetFocus() == a);
}

TEST_F(Windows, WindowFromPointFindsTheDeepestShownChild) {
  HWND top = Top();
  HWND child = Child(top, 9);
  POINT p = driver.ScreenPoint(child);
  EXPECT_EQ(WindowFromPoint(p), child);
  ShowWindow(child, SW_HIDE);
  EXPECT_EQ(WindowFromPoint(p), top);
  POINT local = p;
  ScreenToClient(top, &local);
  // The two lookups differ on purpose: WindowFromPoint passes over the hidden child and answers
  // the parent, while ChildWindowFromPoint still answers the child.
  EXPECT_EQ(ChildWindowFromPoint(top, local), child);  // hidden ones count here
  // The top level ends at (310, 210), so this point lies on the bare desktop.
  EXPECT_EQ(WindowFromPoint({630, 470}), nullptr);
}

// A plain message loop for windows the test made; modal loops inside need
// the program on a thread of its own.
int LoopMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  // The wParam of WM_QUIT is the value given to PostQuitMessage, and so becomes the program's exit
  // code.
  return static_cast<int>(msg.wParam);
}

TEST_F(Windows, CaptionDragMovesTheWindowWithItsOwnLoop) {
  HWND w = Top();
  driver.Start(LoopMain);
  RECT before;
  GetWindowRect(w, &before);
  Log().clear();
  // The press is 10 pixels below the window's top edge, past the 4-pixel frame and inside the
  // 20-pixel caption. The pointer then goes 50 right and 30 down, and the window must move by the
  // same amounts.
  driver.Drag({before.left + 100, before.top + 10}, {before.left + 150, before.top + 40});
  RECT after;
  GetWindowRect(w, &after);
  EXPECT_EQ(after.left - before.left, 50);
  EXPECT_EQ(after.top - before.top, 30);
  EXPECT_FALSE(Messages(WM_MOVE, WM_MOVE).empty());
}

// This program makes windows that can be told apart in the inspection output: a Japanese caption,
// a child with the id 42 and a second top level.
int TwoWindowsMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
  HWND a = CreateWindow("TestWindow", "検索", style, 10, 10, 200, 100, nullptr, nullptr, HINSTANCE(), nullptr);
  CreateWindow("TestWindow", "", WS_CHILD | WS_VISIBLE, 5, 5, 40, 20, a, HMENU(42), HINSTANCE(), nullptr);
  CreateWindow("TestWindow", "Second", style, 250, 150, 200, 100, nullptr, nullptr, HINSTANCE(), nullptr);
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return static_cast<int>(msg.wParam);
}

TEST_F(Windows, InspectionSignalIsAnsweredAtTheNextWait) {
  const auto dir = testhelpers::FreshDirectory("inspect");
  setenv("TAMROD_INSPECT", dir.c_str(), 1);
  plat::InstallInspectionSignal();
  driver.Start(TwoWindowsMain);
  // raise returns after the signal handler has run, so the check that follows shows that the
  // handler itself writes no file. The output appears once RunUntilIdle has let the program reach
  // its next wait.
  std::raise(SIGUSR1);
  EXPECT_FALSE(std::filesystem::exists(dir / "windows.json")) << "the program is waiting; nothing written yet";
  driver.RunUntilIdle();
  ASSERT_TRUE(std::filesystem::exists(dir / "windows.json"));
  ASSERT_TRUE(std::filesystem::exists(dir / "screen.png"));
  EXPECT_FALSE(std::filesystem::exists(dir / "windows.json.part"));
  std::ifstream in(dir / "windows.json");
  std::stringstream json;
  json << in.rdbuf();
  const std::string text = json.str();
  // The expected text is spelled out in bytes, so it does not depend on the encoding the compiler
  // gives to plain literals.
  EXPECT_NE(text.find("\"text\":\"\xE6\xA4\x9C\xE7\xB4\xA2\""), std::string::npos) << text;  // 検索 in UTF-8
  EXPECT_NE(text.find("\"text\":\"Second\""), std::string::npos);
  EXPECT_NE(text.find("\"id\":42"), std::string::npos);
  EXPECT_NE(text.find("\"active\":true"), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

LRESULT JapaneseTextProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    // With a transparent background the text leaves the brush's white between its strokes instead
    // of filling a box behind each character.
    SetBkMode(hdc, TRANSPARENT);
    TextOut(hdc, 8, 8, "検索終了 ｻｲｽﾞ[1.5KB] 表", -1);
    RECT r{8, 30, 280, 90};
    // The ampersand is not drawn: without DT_NOPREFIX it underlines the K after it. DT_WORDBREAK
    // lets the text go on to a further line when it is wider than the 272 pixels of the rectangle.
    DrawText(hdc, "ファイルは見つかりました。&Kensaku", -1, &r, DT_WORDBREAK);
    // EndPaint has to match BeginPaint, which validates the window; a WM_PAINT answered without
    // the pair would come back again and again.
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// The look of a captioned, framed window with Japanese text: saved where
// TAMROD_SCREENSHOTS names (else the temporary directory) for a person to see.
TEST(Screens, CaptionFrameMenuAndJapaneseText) {
  Driver driver;
  WNDCLASS wc{};
  wc.lpfnWndProc = JapaneseTextProc;
  wc.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = "Tamrod";
  wc.lpszMenuName = "Tamrod";
  ASSERT_TRUE(RegisterClass(&wc));
  HWND w = CreateWindow("Tamrod", "Tamrod : (*.TXT) ()",
                        WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_VISIBLE, 20, 20,
                        320, 160, nullptr, nullptr, HINSTANCE(), nullptr);
  driver.RunUntilIdle();
  const char* dir = std::getenv("TAMROD_SCREENSHOTS");
  const std::string path =
      (dir ? std::filesystem::path(dir) : testhelpers::FreshDirectory("window_shot")) / "window.png";
  ASSERT_TRUE(driver.Screenshot(path));
  const plat::Surface screen = driver.Screen();
  // The window's corner is at (20, 20), so this pixel is the very corner and (21, 21) is one step
  // inside the 4-pixel frame. The caption fills the rows from 24 to 43, and (5, 5) lies outside
  // the window.
  EXPECT_EQ(screen.at(20, 20), 0x000000u);   // the frame's outer line
  EXPECT_EQ(screen.at(21, 21), 0xC0C0C0u);   // the sizing frame's grey
  EXPECT_EQ(screen.at(60, 30), 0x000080u);   // the active caption
  EXPECT_EQ(screen.at(300, 60), 0xFFFFFFu);  // the client's white brush
  EXPECT_EQ(screen.at(5, 5), 0x008080u);     // the desktop
  DestroyWindow(w);
}

}  // namespace
