// The owner-drawn drop-down list without strings, as the icon picker uses
// it: one measurement, the empty selection field drawn as item -1, the
// drop-down opened and a choice made, Esc and a click elsewhere.
#include <gtest/gtest.h>

#include "tests/helpers/host.h"

namespace {

using plat::testing::Driver;

class Combo : public ::testing::Test {
 protected:
  void SetUp() override {
    testhost::Notes().clear();
    host = testhost::MakeHost();
    combo = CreateWindow("COMBOBOX", "",
                         WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_VSCROLL | WS_TABSTOP, 10,
                         10, 96, 262, host, HMENU(371), HINSTANCE(), nullptr);
    driver.RunUntilIdle();
  }
  Driver driver;
  HWND host, combo;
};

TEST_F(Combo, MeasuredOnceAndTheEmptyFieldIsItemMinusOne) {
  EXPECT_EQ(testhost::Only(WM_MEASUREITEM).size(), 1u);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  auto draws = testhost::Only(WM_DRAWITEM);
  ASSERT_FALSE(draws.empty());
  EXPECT_EQ(draws.back().draw.itemID, static_cast<UINT>(-1));
  EXPECT_EQ(draws.back().draw.CtlType, ODT_COMBOBOX);
  RECT r;
  GetWindowRect(combo, &r);
  EXPECT_EQ(r.bottom - r.top, 34 + 6) << "closed, the field is one item high";
}

TEST_F(Combo, DropDownChoosesAnItem) {
  for (DWORD data = 0; data < 3; ++data) SendMessage(combo, CB_ADDSTRING, 0, static_cast<LPARAM>(data) + 10);
  EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 3);
  testhost::Notes().clear();
  driver.Click(combo);
  ASSERT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
  HWND drop = driver.FindTopLevel("#32769");
  ASSERT_TRUE(drop);
  // Items are drawn into the drop-down by the parent, with their data.
  bool drew_item_2 = false;
  for (const auto& n : testhost::Only(WM_DRAWITEM)) drew_item_2 |= n.draw.itemID == 2 && n.draw.itemData == 12;
  EXPECT_TRUE(drew_item_2);
  driver.Click(drop, 20, 2 * 34 + 10);
  EXPECT_FALSE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_FALSE(IsWindow(drop));
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessage(combo, CB_GETITEMDATA, 2, 0), 12);
  bool changed = false;
  for (const auto& n : testhost::Only(WM_COMMAND)) changed |= HIWORD(static_cast<DWORD>(n.lParam)) == CBN_SELCHANGE;
  EXPECT_TRUE(changed);
}

TEST_F(Combo, EscapeAndAClickElsewhereCloseWithoutAChoice) {
  for (DWORD data = 0; data < 3; ++data) SendMessage(combo, CB_ADDSTRING, 0, static_cast<LPARAM>(data));
  SendMessage(combo, CB_SETCURSEL, 1, 0);
  driver.Key(VK_F4);  // the focus is not here yet: F4 goes nowhere
  SetFocus(combo);
  driver.Key(VK_F4);
  ASSERT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
  driver.Key(VK_DOWN);
  driver.Key(VK_ESCAPE);
  EXPECT_FALSE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
  driver.Key(VK_DOWN, plat::testing::kAlt);
  ASSERT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
  driver.ClickAt({380, 260});
  EXPECT_FALSE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
}

}  // namespace
