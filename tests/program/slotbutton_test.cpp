// The slot buttons on the running program: the icon each slot gets, and
// the raised, pressed and focused faces as pixels on the screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/globals.h"
#include "gdi/surface.h"
#include "platform/testing/driver.h"
#include "slots/launch.h"
#include "slots/slotbutton.h"
#include "tests/helpers/fixture.h"
#include "win16/kernel.h"

namespace {

namespace fs = std::filesystem;
using plat::testing::Driver;

TEST(IsExecutableName, TheTextAfterTheLastDotDecides) {
  EXPECT_TRUE(IsExecutableName("C:\\DOS\\EDIT.COM"));
  EXPECT_TRUE(IsExecutableName("A.EXE"));
  EXPECT_TRUE(IsExecutableName("C:\\RUN.BAT"));
  EXPECT_FALSE(IsExecutableName("C:\\DOS\\EDIT.com")) << "case-sensitive";
  EXPECT_FALSE(IsExecutableName("C:\\A.EXE.TXT"));
  EXPECT_FALSE(IsExecutableName("C:\\DIR.X\\FILE"));
  EXPECT_FALSE(IsExecutableName("C:\\DOS\\EDIT.COM /H"));
  EXPECT_FALSE(IsExecutableName("EXE"));
}

class SlotButtons : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testhelpers::FreshDirectory("slotbutton");
    fs::create_directories(root / "c" / "DOS");
    std::ofstream(root / "c" / "DOS" / "EDIT.COM") << "MZ not an icon file";
    std::ofstream(root / "c" / "README.TXT") << "text";
    // Z: reaches the test's own executable, whose icons are the program's.
    testhelpers::MapDrives("C=" + (root / "c").string() + ";Z=/");
    driver.Start(WinMain);
  }
  void TearDown() override { fs::remove_all(root); }

  void Register(int slot, const char* commandLine, const char* iconFile, short index = 0) {
    std::strcpy(AppSlots[slot].commandLine, commandLine);
    std::strcpy(AppSlots[slot].iconFile, iconFile);
    AppSlots[slot].iconIndex = index;
    RefreshSlotIcon(slot);
  }
  // The screen's pixel at a point of slot button `slot`.
  COLORREF At(int slot, int x, int y) {
    const POINT p = driver.ScreenPoint(ChildControlTable[slot].window, x, y);
    return plat::FromPixel(driver.Screen().row(p.y)[p.x]);
  }
  fs::path root;
  Driver driver;
};

TEST_F(SlotButtons, EachSlotShowsTheIconItsFileGives) {
  const HICON info = LoadIcon(NULL, MAKEINTRESOURCE(IDI_ASTERISK));
  const HICON question = LoadIcon(NULL, MAKEINTRESOURCE(IDI_QUESTION));
  for (HICON icon : SlotIcons) EXPECT_EQ(icon, info) << "unregistered: the information icon";

  Register(0, ModulePath, ModulePath, 0);  // a program with icons: its own file
  EXPECT_EQ(SlotIconOwned[0], 1);
  const HICON extracted = SlotIcons[0];
  EXPECT_NE(extracted, info);
  Register(0, ModulePath, ModulePath, 7);  // beyond its icons
  EXPECT_EQ(SlotIcons[0], question);
  EXPECT_EQ(SlotIconOwned[0], 0);
  EXPECT_FALSE(DestroyIcon(extracted)) << "the replaced icon was destroyed";
  Register(0, ModulePath, ModulePath, -1);
  EXPECT_EQ(SlotIcons[0], question) << "a negative position has no icon";

  Register(1, "C:\\DOS\\EDIT.COM", "C:\\DOS\\EDIT.COM");  // a DOS program: no icon of its own
  Register(2, "C:\\DOS\\EDIT.COM", "C:\\README.TXT");
  EXPECT_TRUE(SharedDosIcon);
  EXPECT_EQ(SlotIcons[1], SharedDosIcon);
  EXPECT_EQ(SlotIcons[2], SharedDosIcon) << "one DosIcon, shared";
  EXPECT_EQ(SlotIconOwned[1], 0);
  Register(2, "C:\\DOS\\EDIT.COM /H", "C:\\README.TXT");
  EXPECT_EQ(SlotIcons[2], question) << "a command line with arguments is not a program name";
}

TEST_F(SlotButtons, RaisedPressedAndFocusedFaces) {
  const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255), face = RGB(192, 192, 192),
                 shadow = RGB(128, 128, 128);
  // Raised: black border, two highlight lines at left and top, two shadow
  // lines at bottom and right, each line short of its end point.
  struct Pixel {
    int x, y;
    COLORREF colour;
  };
  const Pixel raised[] = {{0, 0, black},  {37, 37, black}, {1, 1, white},   {2, 2, white},    {36, 1, shadow},
                          {35, 1, white}, {1, 35, white},  {1, 36, shadow}, {36, 36, shadow}, {35, 35, shadow},
                          {36, 0, black}, {36, 2, shadow}, {2, 36, shadow}, {3, 37, black},   {2, 35, shadow}};
  for (const Pixel& p : raised) EXPECT_EQ(At(1, p.x, p.y), p.colour) << "raised " << p.x << "," << p.y;
  COLORREF icon[32][32];
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) icon[y][x] = At(1, 3 + x, 3 + y);
  }

  driver.MoveTo(driver.ScreenPoint(ChildControlTable[1].window));
  driver.Press();
  const Pixel pressed[] = {{0, 0, black}, {1, 1, shadow}, {1, 36, shadow}, {36, 1, shadow},
                           {2, 2, face},  {36, 36, face}, {37, 1, black}};
  for (const Pixel& p : pressed) EXPECT_EQ(At(1, p.x, p.y), p.colour) << "pressed " << p.x << "," << p.y;
  int moved = 0;
  for (int y = 0; y < 31; ++y) {
    for (int x = 0; x < 31; ++x) moved += At(1, 5 + x, 5 + y) == icon[y][x];
  }
  EXPECT_EQ(moved, 31 * 31) << "the icon moved 2 pixels right and down";
  driver.Release();
  EXPECT_EQ(At(1, 1, 1), white) << "raised again";

  // The focus frame 2 pixels inside the border, inverted away again.
  SetFocus(ChildControlTable[0].window);
  driver.RunUntilIdle();
  EXPECT_NE(At(0, 2, 10), white) << "the dotted frame at x = 2";
  EXPECT_EQ(At(0, 1, 10), white);
  SetFocus(ChildControlTable[6].window);
  driver.RunUntilIdle();
  EXPECT_EQ(At(0, 2, 10), white) << "the frame is gone";
}

}  // namespace
