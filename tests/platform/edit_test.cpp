// The single-line edit: its byte limit and its steps over double-byte
// characters, which it never splits.
#include <gtest/gtest.h>

#include <string>

#include "tests/helpers/host.h"
#include "user/user.h"

namespace {

using plat::testing::Driver;
using plat::testing::kCtrl;
using plat::testing::kShift;

class Edit : public ::testing::Test {
 protected:
  void SetUp() override {
    host = testhost::MakeHost();
    edit = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10, 10, 150, 24, host,
                        HMENU(192), HINSTANCE(), nullptr);
    SetFocus(edit);
    driver.RunUntilIdle();
  }
  std::string Text() {
    char buf[256];
    GetWindowText(edit, buf, sizeof buf);
    return buf;
  }
  Driver driver;
  HWND host, edit;
};

TEST_F(Edit, LimitCountsBytesAndRefusesHalfACharacter) {
  SendMessage(edit, EM_LIMITTEXT, 12, 0);
  driver.Type("ABCDEFGHIJK");  // 11 bytes
  driver.Type("\x95\x5C");     // 表 would make 13: refused whole
  EXPECT_EQ(Text(), "ABCDEFGHIJK");
  EXPECT_GT(driver.display().bells(), 0);
  driver.Type("L");
  EXPECT_EQ(Text(), "ABCDEFGHIJKL");
  driver.Type("M");
  EXPECT_EQ(Text(), "ABCDEFGHIJKL");
}

TEST_F(Edit, BackspaceAndArrowsStepOverDoubleByteCharacters) {
  driver.Type(
      "A\x95\x5C"
      "B");
  EXPECT_EQ(Text(),
            "A\x95\x5C"
            "B");
  driver.Key(VK_LEFT);  // before B
  driver.Key(VK_BACK);  // removes 表, both bytes
  EXPECT_EQ(Text(), "AB");
  EXPECT_EQ(LOWORD(static_cast<DWORD>(SendMessage(edit, EM_GETSEL, 0, 0))), 1);
  driver.Type("\x8C\x9F");  // 検
  driver.Key(VK_LEFT, kShift);
  EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), MAKELONG(1, 3)) << "the selection covers the whole character";
  driver.Key(VK_DELETE);
  EXPECT_EQ(Text(), "AB");
}

TEST_F(Edit, CutAndPasteWithinTheProcess) {
  driver.Type("*.TXT");
  driver.Key(VK_HOME);
  driver.Key(VK_END, kShift);
  driver.Key('X', kCtrl);
  EXPECT_EQ(Text(), "");
  driver.Key('V', kCtrl);
  driver.Key('V', kCtrl);
  EXPECT_EQ(Text(), "*.TXT*.TXT");
}

TEST_F(Edit, CtrlInsertCopiesAndShiftInsertPastesAsCtrlCAndCtrlVDo) {
  driver.Type("AB");
  driver.Key(VK_HOME, kShift);
  driver.Key(VK_INSERT, kCtrl);
  EXPECT_EQ(Text(), "AB") << "copied, not cut";
  driver.Key(VK_END);
  driver.Key(VK_INSERT, kShift);
  EXPECT_EQ(Text(), "ABAB");
  driver.Key(VK_HOME);
  driver.Key(VK_RIGHT, kShift);
  driver.Key('C', kCtrl);
  driver.Key(VK_END);
  driver.Key('V', kCtrl);
  EXPECT_EQ(Text(), "ABABA");
  driver.Key(VK_INSERT);  // alone: nothing
  EXPECT_EQ(Text(), "ABABA");
}

// Text the user selects is the primary selection (the clipboard is left
// alone), and the middle button pastes it where it is pressed.
TEST_F(Edit, SelectedTextIsPastedByTheMiddleButton) {
  driver.Type("ABC");
  driver.Key(VK_HOME);
  driver.Key(VK_RIGHT, kShift);
  driver.Key(VK_RIGHT, kShift);
  EXPECT_EQ(plat::TheUser().primary, "AB");
  EXPECT_EQ(plat::TheUser().clipboard, "") << "selecting copies nothing to the clipboard";
  driver.Click(edit, 140, 12, 2);  // right of the text: pasted at its end
  EXPECT_EQ(Text(), "ABCAB");
  EXPECT_EQ(GetFocus(), edit);
}

TEST_F(Edit, SettingTextAndSelectingAll) {
  SetWindowText(edit, "C:\\TOOLS");
  EXPECT_EQ(Text(), "C:\\TOOLS");
  SendMessage(edit, EM_SETSEL, 0, MAKELONG(0, 0xFFFF));
  EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), MAKELONG(0, 8));
  driver.Type("X");
  EXPECT_EQ(Text(), "X");
}

// A label made before an edit (above it in the z-order) that overlaps the
// edit's top border leaves the border whole: siblings paint from the top of
// the z-order down, as in the search dialog's pattern field.
TEST(EditBorder, ALabelOverlappingItsTopBorderLeavesItWhole) {
  Driver driver;
  HWND host = testhost::MakeHost();
  CreateWindow("STATIC", "label", WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 0, 120, 24, host, HMENU(1), HINSTANCE(),
               nullptr);
  HWND edit = CreateWindow("EDIT", "x", WS_CHILD | WS_VISIBLE | WS_BORDER, 5, 22, 150, 24, host, HMENU(2), HINSTANCE(),
                           nullptr);
  driver.RunUntilIdle();
  plat::Window* top = plat::TheUser().Find(host);
  POINT at{0, 0};
  ClientToScreen(edit, &at);
  RECT window;
  GetWindowRect(host, &window);
  const int row = at.y - 1 - window.top;  // the border's row on the top level's framebuffer
  int black = 0;
  for (int x = at.x - window.left; x < at.x - window.left + 140; ++x)
    black += (top->surface->row(row)[x] & 0xFFFFFF) == 0;
  EXPECT_EQ(black, 140) << "the edit's top border, under the label too";
}

}  // namespace
