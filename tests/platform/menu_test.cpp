// Menus and accelerators: the program's menu bar by keyboard and mouse, the
// check marks as the inspection dump shows them, and Alt keys through the
// accelerator table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/helpers/host.h"
#include "user/inspect.h"

namespace {

using plat::testing::Driver;
using plat::testing::kAlt;

std::vector<std::pair<int, int>>& Commands() {  // (id, high word of lParam)
  static std::vector<std::pair<int, int>> commands;
  return commands;
}

LRESULT MainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    Commands().emplace_back(static_cast<int>(wParam), HIWORD(static_cast<DWORD>(lParam)));
    return 0;
  }
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProc(hwnd, message, wParam, lParam);
}

HWND g_main;

// A window of the program's class look, with its menu and accelerators.
int MenuMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  WNDCLASS wc{};
  wc.lpfnWndProc = MainProc;
  wc.hbrBackground = HBRUSH(GetStockObject(LTGRAY_BRUSH));
  wc.lpszMenuName = "Tamrod";
  wc.lpszClassName = "Tamrod";
  RegisterClass(&wc);
  g_main = CreateWindow("Tamrod", "Tamrod", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX,
                        CW_USEDEFAULT, CW_USEDEFAULT, 353, 200, nullptr, nullptr, HINSTANCE(), nullptr);
  CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 46, 300, 80, g_main, HMENU(206), HINSTANCE(),
               nullptr);
  ShowWindow(g_main, SW_SHOWNORMAL);
  HACCEL accel = LoadAccelerators(HINSTANCE(), "Tamrod");
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) {
    if (!TranslateAccelerator(g_main, accel, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  return static_cast<int>(msg.wParam);
}

class Menus : public ::testing::Test {
 protected:
  void SetUp() override {
    Commands().clear();
    driver.Start(MenuMain);
  }
  Driver driver;
};

TEST_F(Menus, AltKeysOfTheTableSendTheirCommands) {
  SetFocus(GetDlgItem(g_main, 206));  // also from a control
  driver.Key('K', kAlt);
  driver.Key('O', kAlt);
  driver.Key('X', kAlt);
  const std::vector<std::pair<int, int>> want = {{204, 1}, {203, 1}, {205, 1}};
  EXPECT_EQ(Commands(), want);
  driver.Key('K');  // without Alt: nothing
  EXPECT_EQ(Commands().size(), 3u);
}

TEST_F(Menus, KeyboardOpensThePopupAndChooses) {
  driver.Key('F', kAlt);  // ﾌｧｲﾙ(&F)
  HWND popup = driver.FindTopLevel("#32768");
  ASSERT_TRUE(popup);
  const char* dir = std::getenv("TAMROD_SCREENSHOTS");
  if (dir) driver.Screenshot(std::string(dir) + "/menu.png");
  driver.Key('O');  // 開く(&O)...
  EXPECT_FALSE(IsWindow(popup));
  EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{{111, 0}}));
  // Alt alone enters the bar; Right, Down and Enter choose the first item of the next popup.
  driver.Key(VK_MENU);
  driver.Key(VK_RIGHT);
  driver.Key(VK_DOWN);
  driver.Key(VK_RETURN);
  EXPECT_EQ(Commands().back(), (std::pair<int, int>{178, 0}));
  driver.Key('S', kAlt);
  driver.Key(VK_ESCAPE);
  driver.Key(VK_ESCAPE);
  EXPECT_FALSE(driver.FindTopLevel("#32768"));
  EXPECT_EQ(Commands().size(), 2u);
}

TEST_F(Menus, MouseOnTheBarAndAnItem) {
  RECT w;
  GetWindowRect(g_main, &w);
  // ｿｰﾄ(&S) is the third title of the bar, under the caption.
  int x = w.left + 4 + 1;
  const int widths[] = {10 * 8, 12 * 8};  // "ﾌｧｲﾙ(F)" and "ｵﾌﾟｼｮﾝ(P)" with a character's margin each side
  for (int width : widths) x += width;
  driver.ClickAt({x + 20, w.top + 4 + 20 + 8});
  HWND popup = driver.FindTopLevel("#32768");
  ASSERT_TRUE(popup);
  RECT p;
  GetWindowRect(popup, &p);
  driver.ClickAt({p.left + 30, p.top + 1 + 18 + 9});  // the second item
  EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{{117, 0}}));
}

TEST_F(Menus, CheckMarksShowInTheInspectionDump) {
  CheckMenuItem(GetMenu(g_main), 116, MF_BYCOMMAND | MF_CHECKED);
  const std::string json = plat::WindowsJson();
  const auto at = json.find("\"id\":116");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(json.substr(json.find("\"checked\":", at), 14), "\"checked\":true") << json.substr(at, 80);
  const auto other = json.find("\"id\":117");
  EXPECT_EQ(json.substr(json.find("\"checked\":", other), 15), "\"checked\":false");
  EXPECT_EQ(GetMenuState(GetMenu(g_main), 116, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
}

}  // namespace
