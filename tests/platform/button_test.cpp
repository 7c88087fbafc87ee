// Buttons: the owner-drawn button's draw requests as it is pressed,
// released and focused; clicks by mouse and space bar; automatic radio
// buttons and check boxes.
#include <gtest/gtest.h>

#include "tests/helpers/host.h"

namespace {

using plat::testing::Driver;

// Each test puts buttons in a host window that records its messages, sends them mouse, key or
// message input, and compares the host's notes or the button's own answers with what is expected.
// The notes live in one list for the whole process, so SetUp empties it. Tests that look at the
// notes of one action let the driver run idle first and empty the list again, which keeps the
// drawing of the new windows out of the result.
class Buttons : public ::testing::Test {
 protected:
  void SetUp() override {
    testhost::Notes().clear();
    host = testhost::MakeHost();
  }
  HWND Make(DWORD style, int id, int x, const char* text = "") {
    return CreateWindow("BUTTON", text, WS_CHILD | WS_VISIBLE | style, x, 4, 38, 38, host, HMENU(static_cast<WORD>(id)),
                        HINSTANCE(), nullptr);
  }
  // Built with the fixture, so it is up before SetUp makes the first window.
  Driver driver;
  HWND host;
};

TEST_F(Buttons, OwnerDrawnButtonIsAskedToDrawItsStates) {
  HWND b = Make(BS_OWNERDRAW, 200, 4);
  driver.RunUntilIdle();
  auto draws = testhost::Only(WM_DRAWITEM);
  ASSERT_FALSE(draws.empty());
  EXPECT_EQ(draws[0].draw.itemAction, ODA_DRAWENTIRE);
  EXPECT_EQ(draws[0].draw.CtlType, ODT_BUTTON);
  EXPECT_EQ(draws[0].draw.CtlID, 200);
  EXPECT_EQ(draws[0].draw.hwndItem, b);
  // The rectangle is in the button's own coordinates: in the host's, a button 38 wide at x 4 would
  // end at 42.
  EXPECT_EQ(draws[0].draw.rcItem.right, 38);
  testhost::Notes().clear();
  const POINT p = driver.ScreenPoint(b);
  driver.MoveTo(p);
  driver.Press();
  driver.Release();
  std::vector<std::pair<UINT, UINT>> seen;  // (action, state) of each draw, 0 for the command
  for (const auto& n : testhost::Notes()) {
    if (n.message == WM_DRAWITEM) seen.emplace_back(n.draw.itemAction, n.draw.itemState);
    if (n.message == WM_COMMAND) {
      EXPECT_EQ(n.wParam, 200);
      EXPECT_EQ(HIWORD(static_cast<DWORD>(n.lParam)), BN_CLICKED);
      // A 16-bit WM_COMMAND packs both into lParam: the control's handle in the low word, the
      // notification code in the high word.
      EXPECT_EQ(LOWORD(static_cast<DWORD>(n.lParam)), b.value);
      seen.emplace_back(0, 0);
    }
  }
  // The press takes the focus, then shows pushed; the release shows it up, then clicks.
  const std::vector<std::pair<UINT, UINT>> want = {
      {ODA_FOCUS, ODS_FOCUS}, {ODA_SELECT, ODS_SELECTED | ODS_FOCUS}, {ODA_SELECT, ODS_FOCUS}, {0, 0}};
  EXPECT_EQ(seen, want);
}

TEST_F(Buttons, ReleaseOutsideDoesNotClick) {
  HWND b = Make(BS_PUSHBUTTON, 203, 100, "ｵﾌﾟｼｮﾝ...");
  driver.RunUntilIdle();
  testhost::Notes().clear();
  driver.MoveTo(driver.ScreenPoint(b));
  driver.Press();
  // Bit 4 of the answer is the pushed look, apart from the check and focus bits.
  EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0) & 4, 4) << "pushed while held";
  // Still inside the host, which reaches to (420, 320), but right of and below the button.
  driver.MoveTo({300, 250});
  EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0) & 4, 0);
  driver.Release();
  EXPECT_TRUE(testhost::Only(WM_COMMAND).empty());
}

TEST_F(Buttons, SpaceBarPushesAndClicks) {
  HWND b = Make(BS_PUSHBUTTON, 205, 100, "終了(&X)");
  SetFocus(b);
  driver.RunUntilIdle();
  testhost::Notes().clear();
  driver.KeyDown(VK_SPACE, " ");
  EXPECT_TRUE(SendMessage(b, BM_GETSTATE, 0, 0) & 4);
  EXPECT_TRUE(testhost::Only(WM_COMMAND).empty());
  driver.KeyUp(VK_SPACE);
  ASSERT_EQ(testhost::Only(WM_COMMAND).size(), 1u);
  EXPECT_EQ(testhost::Only(WM_COMMAND)[0].wParam, 205);
}

TEST_F(Buttons, AutoRadioButtonsOfAGroupExcludeEachOther) {
  HWND a = Make(BS_AUTORADIOBUTTON | WS_GROUP, 194, 4, "保存(&H)");
  HWND b = Make(BS_AUTORADIOBUTTON, 195, 50, "消去(&C)");
  // WS_GROUP starts a new group here, so the first one ends with b.
  HWND other = Make(BS_AUTORADIOBUTTON | WS_GROUP, 300, 100, "x");
  SendMessage(other, BM_SETCHECK, 1, 0);
  driver.RunUntilIdle();
  driver.Click(a);
  EXPECT_EQ(SendMessage(a, BM_GETCHECK, 0, 0), 1);
  driver.Click(b);
  EXPECT_EQ(SendMessage(a, BM_GETCHECK, 0, 0), 0);
  EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), 1);
  EXPECT_EQ(SendMessage(other, BM_GETCHECK, 0, 0), 1) << "another group keeps its choice";
}

TEST_F(Buttons, AutoCheckBoxToggles) {
  HWND c = Make(BS_AUTOCHECKBOX, 196, 4, "高速");
  driver.RunUntilIdle();
  driver.Click(c);
  EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), 1);
  driver.Click(c);
  EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), 0);
  // One command for each click, the one that clears the box included.
  EXPECT_EQ(testhost::Only(WM_COMMAND).size(), 2u);
}

}  // namespace
