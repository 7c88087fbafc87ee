// A static control whose text is set while the program holds the thread
// (the search run does this) shows the new text at once, without a message
// loop running.
#include <gtest/gtest.h>

#include "tests/helpers/host.h"

namespace {

using plat::testing::Driver;

int InkIn(const plat::Surface& screen, const RECT& r) {
  int ink = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) ink += screen.at(x, y) == 0;
  return ink;
}

TEST(Static, TextSetOutsideTheLoopIsDrawnWhenTheNextFrameIsDue) {
  Driver driver;
  HWND host = testhost::MakeHost();
  HWND label = CreateWindow("STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 10, 300, 20, host, HMENU(501),
                            HINSTANCE(), nullptr);
  driver.RunUntilIdle();
  RECT r;
  GetWindowRect(label, &r);
  EXPECT_EQ(InkIn(driver.Screen(), r), 0);
  // No message is taken from here on.
  driver.display().Advance(20);
  SetWindowText(label, "C:\\WINDOWS\\SYSTEM");
  const int first = InkIn(driver.Screen(), r);
  EXPECT_GT(first, 50) << "a frame was due: drawn and shown at once";
  const int presents = driver.display().presents();
  // Within the same frame: the changes wait, only the last is drawn.
  SetWindowText(label, "C:\\");
  SetWindowText(label, "C:\\DO");
  EXPECT_EQ(InkIn(driver.Screen(), r), first) << "not yet";
  driver.display().Advance(16);
  SetWindowText(label, "C:\\DOS");
  const int last = InkIn(driver.Screen(), r);
  EXPECT_GT(last, 0);
  EXPECT_LT(last, first) << "the old text is gone";
  EXPECT_GT(driver.display().presents(), presents) << "shown on the display, not only drawn";
  // What waits is drawn by the next full present too (the loop's, before it waits).
  driver.display().Advance(1);
  SetWindowText(label, "C:\\WINDOWS\\SYSTEM32");
  driver.RunUntilIdle();
  EXPECT_GT(InkIn(driver.Screen(), r), first);
}

// A text too long for a one-line control is cut at its edge, never wrapped
// into a second line of which only the top would show; a control with room
// for two lines wraps.
TEST(Static, ATextTooLongForOneLineIsCutNotWrapped) {
  Driver driver;
  HWND host = testhost::MakeHost();
  const char* text = "C:\\ONE TWO THREE FOUR FIVE SIX SEVEN EIGHT NINE TEN ELEVEN TWELVE";
  HWND one = CreateWindow("STATIC", text, WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 10, 200, 22, host, HMENU(501),
                          HINSTANCE(), nullptr);
  HWND two = CreateWindow("STATIC", text, WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 40, 200, 40, host, HMENU(502),
                          HINSTANCE(), nullptr);
  driver.RunUntilIdle();
  RECT r1, r2;
  GetWindowRect(one, &r1);
  GetWindowRect(two, &r2);
  EXPECT_GT(InkIn(driver.Screen(), {r1.left, r1.top, r1.right, r1.top + 16}), 100) << "the first line";
  EXPECT_EQ(InkIn(driver.Screen(), {r1.left, r1.top + 16, r1.right, r1.bottom}), 0) << "no part of a second";
  EXPECT_GT(InkIn(driver.Screen(), {r2.left, r2.top + 16, r2.right, r2.top + 32}), 100) << "room for two: wrapped";
}

}  // namespace
