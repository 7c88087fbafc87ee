// The list box as the program relies on it: its sort order, extended
// selection, the caret as the current item, deleting selected items from the
// last to the first, the keys handed to the parent, redrawing switched off,
// and a very large list.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/helpers/host.h"
#include "tests/helpers/lists.h"
#include "user/controls/listitems.h"

namespace {

using plat::testing::Driver;
using plat::testing::kCtrl;
using plat::testing::kShift;

class ListBox : public ::testing::Test {
 protected:
  void SetUp() override {
    testhost::Notes().clear();
    host = testhost::MakeHost();
  }
  HWND Make(DWORD style) {
    HWND h = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | style, 0, 0, 300, 200, host,
                          HMENU(206), HINSTANCE(), nullptr);
    driver.RunUntilIdle();
    return h;
  }
  std::vector<int> Selected(HWND list) {
    std::vector<int> sel(static_cast<std::size_t>(SendMessage(list, LB_GETSELCOUNT, 0, 0)));
    SendMessage(list, LB_GETSELITEMS, static_cast<WPARAM>(sel.size()), reinterpret_cast<LPARAM>(sel.data()));
    return sel;
  }
  // The client point of item i.
  void ClickItem(HWND list, int i, unsigned modifiers = 0) {
    if (modifiers & kShift) driver.KeyDown(VK_SHIFT);
    if (modifiers & kCtrl) driver.KeyDown(VK_CONTROL);
    driver.Click(list, 20, i * 16 + 8);
    if (modifiers & kCtrl) driver.KeyUp(VK_CONTROL);
    if (modifiers & kShift) driver.KeyUp(VK_SHIFT);
  }
  Driver driver;
  HWND host;
};

TEST_F(ListBox, SortsAsThePlatformDid) {
  HWND list = Make(LBS_SORT);
  const char* added[] = {"b",
                         "A",
                         "a",
                         "B",
                         "ab",
                         "A\x95\x5C",
                         "\x95\x5C",
                         "\x88\x9F",
                         "C:\\DOS\\EDIT.COM",
                         "C:\\DOS",
                         "c:\\dos",
                         "\x83\x61",
                         "\x83\x41",
                         "EDIT.COM    \tC:\\DOS",
                         "AUTOEXEC.BAT\tC:"};
  for (const char* t : added) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  const std::vector<std::string> want = {
      "A",
      "a",  // equal when folded: the new one after the one there
      "ab",
      "AUTOEXEC.BAT\tC:",
      "A\x95\x5C",
      "b",
      "B",
      "C:\\DOS",
      "c:\\dos",
      "C:\\DOS\\EDIT.COM",  // shorter first
      "EDIT.COM    \tC:\\DOS",
      "\x83\x41",
      "\x83\x61",  // trail bytes are not folded: ア (0x41) before ッ (0x61)
      "\x88\x9F",
      "\x95\x5C",
  };
  EXPECT_EQ(testhelpers::ListItems(list), want);
  EXPECT_EQ(SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("AA")), 2) << "answers the new item's place";
}

TEST_F(ListBox, ExtendedSelectionByClickCtrlClickAndShiftClick) {
  HWND list = Make(LBS_NOTIFY | LBS_MULTIPLESEL | LBS_EXTENDEDSEL);
  for (const char* t : {"0", "1", "2", "3", "4", "5", "6", "7"})
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  ClickItem(list, 2);
  EXPECT_EQ(Selected(list), std::vector<int>({2}));
  ClickItem(list, 5, kCtrl);
  EXPECT_EQ(Selected(list), std::vector<int>({2, 5}));
  ClickItem(list, 7, kCtrl);
  ClickItem(list, 5, kCtrl);  // Ctrl+click takes it away again
  EXPECT_EQ(Selected(list), std::vector<int>({2, 7}));
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 5) << "the caret item";
  ClickItem(list, 3);
  ClickItem(list, 6, kShift);
  EXPECT_EQ(Selected(list), std::vector<int>({3, 4, 5, 6}));
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 6);
  driver.Key(VK_DOWN, kShift);
  EXPECT_EQ(Selected(list), std::vector<int>({3, 4, 5, 6, 7}));
  EXPECT_FALSE(testhost::Only(WM_COMMAND).empty());
  EXPECT_EQ(HIWORD(static_cast<DWORD>(testhost::Only(WM_COMMAND).back().lParam)), LBN_SELCHANGE);
}

// A list being filled keeps its caret on its first line, whatever order
// the items come in; once the caret is on an item it stays with that item
// as others are added before it; emptied, the list starts again at the top.
TEST_F(ListBox, AFreshlyFilledListHasItsCaretOnTheFirstLine) {
  HWND list = Make(LBS_SORT | LBS_NOTIFY | LBS_MULTIPLESEL | LBS_EXTENDEDSEL);
  auto fill = [&] {
    for (const char* t : {"M", "C", "X", "A", "Q", "B"})
      SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  };
  fill();
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 0) << "the caret item";
  SetFocus(list);
  driver.Key(VK_DOWN);
  EXPECT_EQ(Selected(list), std::vector<int>({1})) << "the first Down goes to the second line";
  SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("0"));  // before it
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2) << "the caret stays with its item";
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  fill();
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 0);
}

TEST_F(ListBox, DeletingSelectedFromTheLastLeavesTheOthers) {
  HWND list = Make(LBS_MULTIPLESEL | LBS_EXTENDEDSEL);
  for (int i = 0; i < 10; ++i) {
    const std::string t = "item" + std::to_string(i);
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
  }
  for (int i : {2, 5, 7}) SendMessage(list, LB_SETSEL, TRUE, i);
  const std::vector<int> sel = Selected(list);
  ASSERT_EQ(sel, std::vector<int>({2, 5, 7}));
  for (auto it = sel.rbegin(); it != sel.rend(); ++it) SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(*it), 0);
  EXPECT_EQ(testhelpers::ListItems(list),
            std::vector<std::string>({"item0", "item1", "item3", "item4", "item6", "item8", "item9"}));
  EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessage(list, LB_DELETESTRING, 7, 0), LB_ERR);
}

TEST_F(ListBox, KeysGoToTheParentFirst) {
  HWND list = Make(LBS_NOTIFY | LBS_MULTIPLESEL | LBS_EXTENDEDSEL | LBS_WANTKEYBOARDINPUT);
  for (const char* t : {"a", "b", "c", "d"}) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  ClickItem(list, 2);
  testhost::Notes().clear();
  driver.Key(VK_RETURN);
  auto keys = testhost::Only(WM_VKEYTOITEM);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].wParam, VK_RETURN);
  EXPECT_EQ(HIWORD(static_cast<DWORD>(keys[0].lParam)), 2) << "the caret index";
  EXPECT_EQ(LOWORD(static_cast<DWORD>(keys[0].lParam)), list.value);
  testhost::VKeyAnswer() = -2;  // the parent did it all: the list does nothing
  driver.Key(VK_DOWN);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2);
  testhost::VKeyAnswer() = -1;  // the list goes on with its own action
  driver.Key(VK_DOWN);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 3);
}

TEST_F(ListBox, DoubleClickNotifies) {
  HWND list = Make(LBS_NOTIFY);
  SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("x"));
  testhost::Notes().clear();
  driver.DoubleClick(list, 20, 8);
  bool dbl = false;
  for (const auto& n : testhost::Only(WM_COMMAND))
    dbl |= HIWORD(static_cast<DWORD>(n.lParam)) == LBN_DBLCLK && n.wParam == 206;
  EXPECT_TRUE(dbl);
}

TEST_F(ListBox, NothingIsPaintedWhileRedrawingIsOff) {
  HWND list = Make(LBS_SORT);
  driver.RunUntilIdle();
  const plat::Surface before = driver.Screen();
  SendMessage(list, WM_SETREDRAW, FALSE, 0);
  for (int i = 0; i < 50; ++i) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("C:\\A\\LINE.TXT"));
  driver.RunUntilIdle();
  const plat::Surface during = driver.Screen();
  int changed = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) changed += before.at(x, y) != during.at(x, y);
  EXPECT_EQ(changed, 0);
  SendMessage(list, WM_SETREDRAW, TRUE, 0);
  driver.RunUntilIdle();
  const plat::Surface after = driver.Screen();
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) changed += before.at(x, y) != after.at(x, y);
  EXPECT_GT(changed, 100) << "turned back on, the list shows its lines";
}

TEST_F(ListBox, TabStopsLineUpTheSecondColumn) {
  HWND list = Make(LBS_USETABSTOPS);
  SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("A\tB"));
  driver.RunUntilIdle();
  const plat::Surface screen = driver.Screen();
  POINT origin{0, 0};
  ClientToScreen(list, &origin);
  auto ink_in = [&](int x0, int x1) {
    for (int y = origin.y; y < origin.y + 16; ++y)
      for (int x = origin.x + x0; x < origin.x + x1; ++x)
        if (screen.at(x, y) == 0) return true;
    return false;
  };
  // The default stop is 32 dialog units: 64 pixels with the 8-pixel font, from the 2-pixel margin.
  EXPECT_TRUE(ink_in(2, 10));
  EXPECT_FALSE(ink_in(10, 66));
  EXPECT_TRUE(ink_in(66, 74));
}

TEST_F(ListBox, TheWheelScrollsThreeLinesANotch) {
  HWND list = Make(LBS_NOTIFY);
  for (int i = 0; i < 50; ++i)
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("item " + std::to_string(100 + i)).c_str()));
  driver.RunUntilIdle();
  POINT p{20, 20};
  ClientToScreen(list, &p);
  driver.MoveTo(p);
  driver.Wheel(-1);
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 3);
  driver.Wheel(-2);
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 9);
  driver.Wheel(1);
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 6);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR) << "scrolling chooses nothing";
}

TEST_F(ListBox, TheScrollBarShowsOnlyWhileTheItemsDoNotFit) {
  // 300 x 200 with a border: 198 rows are 12 whole lines of 16 pixels.
  HWND list = Make(LBS_NOTIFY);
  RECT c;
  GetClientRect(list, &c);
  EXPECT_EQ(c.right, 298) << "an empty list shows no bar";
  for (int i = 0; i < 13; ++i)
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("item " + std::to_string(10 + i)).c_str()));
  driver.RunUntilIdle();
  GetClientRect(list, &c);
  EXPECT_EQ(c.right, 298 - GetSystemMetrics(SM_CXVSCROLL)) << "13 lines do not fit";
  auto screen_at = [&](int x, int y) {
    const POINT p = driver.ScreenPoint(list, x, y);
    return plat::FromPixel(driver.Screen().row(p.y)[p.x]);
  };
  EXPECT_EQ(screen_at(284, 12), RGB(192, 192, 192)) << "the bar's up arrow is drawn";
  SendMessage(list, LB_DELETESTRING, 0, 0);
  driver.RunUntilIdle();
  GetClientRect(list, &c);
  EXPECT_EQ(c.right, 298) << "12 lines fit again";
  EXPECT_EQ(screen_at(284, 12), RGB(255, 255, 255)) << "the list's own white where the bar was";
  // While redrawing is off the bar waits; turned back on, it follows the items.
  SendMessage(list, WM_SETREDRAW, FALSE, 0);
  for (int i = 0; i < 30; ++i) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("more"));
  GetClientRect(list, &c);
  EXPECT_EQ(c.right, 298);
  SendMessage(list, WM_SETREDRAW, TRUE, 0);
  GetClientRect(list, &c);
  EXPECT_EQ(c.right, 298 - GetSystemMetrics(SM_CXVSCROLL));
  int low = -1, high = -1;
  GetScrollRange(list, SB_VERT, &low, &high);
  EXPECT_EQ(high, 42 - 12) << "42 lines, 12 a page";
}

TEST_F(ListBox, AnItemAddedRedrawsTheLinesItMoves) {
  // 12 lines show; the selected line is told by its highlight.
  HWND list = Make(LBS_SORT | LBS_NOTIFY);
  for (int i = 0; i < 20; ++i)
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("item " + std::to_string(10 + i)).c_str()));
  SendMessage(list, LB_SETCURSEL, 3, 0);
  driver.RunUntilIdle();
  auto row = [&](int line) {
    const POINT p = driver.ScreenPoint(list, 200, line * 16 + 8);
    return plat::FromPixel(driver.Screen().row(p.y)[p.x]);
  };
  const COLORREF lit = GetSysColor(COLOR_HIGHLIGHT), white = RGB(255, 255, 255);
  ASSERT_EQ(row(3), lit);
  struct Case {
    const char* text;
    long top;
    int lit_row;
  } cases[] = {
      {"item 00", 0, 4},  // before the selection: it moves down a line
      {"item 99", 0, 4},  // after the last line that shows: nothing moves
      {"item 01", 2, 3},  // before the top line: the lines shown move too
  };
  for (const Case& c : cases) {
    SendMessage(list, LB_SETTOPINDEX, static_cast<WPARAM>(c.top), 0);
    driver.RunUntilIdle();
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.text));
    driver.RunUntilIdle();
    for (int line = 0; line < 12; ++line)
      EXPECT_EQ(row(line), line == c.lit_row ? lit : white) << c.text << " line " << line;
  }
}

TEST_F(ListBox, TheThumbDraggedThroughALongListReachesEveryLine) {
  HWND list = Make(LBS_NOTIFY);
  SendMessage(list, WM_SETREDRAW, FALSE, 0);
  char text[32];
  for (int i = 0; i < 100000; ++i) {
    std::snprintf(text, sizeof text, "line %06d", i);
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  SendMessage(list, WM_SETREDRAW, TRUE, 0);
  driver.RunUntilIdle();
  RECT r;
  GetWindowRect(list, &r);
  const int bar = r.right - 1 - GetSystemMetrics(SM_CXVSCROLL) / 2, arrow = GetSystemMetrics(SM_CXVSCROLL);
  // The thumb from the top of its track to three quarters of the way down.
  const int track_top = r.top + 1 + arrow, track_bottom = r.bottom - 1 - arrow;
  // The whole drag is queued first: its loop runs on this thread.
  auto input = [&](plat::InputEvent::Kind kind, int y) {
    plat::InputEvent e;
    e.kind = kind;
    e.pos = {bar, y};
    driver.display().Inject(e);
  };
  const int from = track_top + 2, to = track_top + 2 + (track_bottom - track_top) * 3 / 4;
  input(plat::InputEvent::Kind::MouseMove, from);
  input(plat::InputEvent::Kind::ButtonDown, from);
  for (int i = 1; i <= 4; ++i) input(plat::InputEvent::Kind::MouseMove, from + (to - from) * i / 4);
  input(plat::InputEvent::Kind::ButtonUp, to);
  driver.RunUntilIdle();
  const long top = static_cast<long>(SendMessage(list, LB_GETTOPINDEX, 0, 0));
  EXPECT_GT(top, 65535) << "not the low 16 bits of the position";
  EXPECT_LT(top, 100000 - 12);
}

TEST_F(ListBox, ItNeverShowsPartOfALine) {
  // Created 200 high: the 198 rows inside the border are cut to 12 lines of 16.
  HWND list = Make(LBS_NOTIFY);
  RECT c, r;
  GetClientRect(list, &c);
  GetWindowRect(list, &r);
  EXPECT_EQ(c.bottom, 12 * 16);
  EXPECT_EQ(r.bottom - r.top, 12 * 16 + 2);
  struct Case {
    int height, lines;
  } cases[] = {{100, 6}, {16 * 7 + 2, 7}, {10, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.height);
    MoveWindow(list, 0, 0, 300, k.height, TRUE);
    driver.RunUntilIdle();
    GetClientRect(list, &c);
    EXPECT_EQ(c.bottom, k.lines ? k.lines * 16 : k.height - 2) << "less than a line is left as it is";
  }
  // Another font: the lines are as high as it, and the list (cut to 12 lines
  // of 16 by the move) is cut again to 13 lines of 14.
  MoveWindow(list, 0, 0, 300, 200, TRUE);
  HFONT big = CreateFont(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, DEFAULT_PITCH, "標準ゴシック");
  SendMessage(list, WM_SETFONT, big.value, MAKELONG(TRUE, 0));
  driver.RunUntilIdle();
  TEXTMETRIC tm;
  HDC dc = GetDC(list);
  SelectObject(dc, big);
  GetTextMetrics(dc, &tm);
  ReleaseDC(list, dc);
  GetClientRect(list, &c);
  EXPECT_EQ(tm.tmHeight, 14);
  EXPECT_EQ(c.bottom, 13 * 14);
  SendMessage(list, WM_SETFONT, 0, 0);
  DeleteObject(big);
}

TEST(ListItems, ALargeListStaysSortedAndAddressable) {
  plat::ListItems items;
  std::mt19937 rng(42);
  std::vector<std::string> all;
  const int n = 200000;
  for (int i = 0; i < n; ++i) {
    std::string t = "C:\\DIR" + std::to_string(rng() % 1000) + "\\FILE" + std::to_string(rng() % 100000) + ".TXT";
    items.Insert(items.UpperBound(t), t);
    all.push_back(t);
  }
  ASSERT_EQ(items.size(), static_cast<std::size_t>(n));
  std::stable_sort(all.begin(), all.end(),
                   [](const std::string& a, const std::string& b) { return plat::ListItems::Compare(a, b) < 0; });
  for (int i = 0; i < n; i += 997)
    ASSERT_EQ(items.Text(static_cast<std::size_t>(i)), all[static_cast<std::size_t>(i)]) << i;
  for (int i = 0; i < n - 1; i += 1) {
    if (i % 50 != 0) continue;
    ASSERT_LE(
        plat::ListItems::Compare(items.Text(static_cast<std::size_t>(i)), items.Text(static_cast<std::size_t>(i + 1))),
        0);
  }
  // Delete every third item from the end and check the rest by position.
  for (int i = n - 1; i >= 0; i -= 3) items.Erase(static_cast<std::size_t>(i));
  std::vector<std::string> kept;
  for (int i = 0; i < n; ++i) {
    if ((n - 1 - i) % 3 != 0) kept.push_back(all[static_cast<std::size_t>(i)]);
  }
  ASSERT_EQ(items.size(), kept.size());
  for (std::size_t i = 0; i < kept.size(); i += 501) ASSERT_EQ(items.Text(i), kept[i]) << i;
  items.Select(10, true);
  items.Select(5, true);
  EXPECT_EQ(items.SelectedIndices(10), std::vector<std::size_t>({5, 10}));
}

// Against a plain vector: sorted inserts of texts that share more than the
// first 31 bytes (and hold double-byte characters), erases that leave blocks
// half empty, data and selection carried through splits and clean-ups.
TEST(ListItems, InsertsAndErasesKeepTextsDataAndSelectionInStep) {
  struct Item {
    std::string text;
    std::uint32_t data;
    bool selected;
  };
  plat::ListItems items;
  std::vector<Item> model;
  std::mt19937 rng(7);
  const std::string shared = "C:\\A VERY LONG SHARED FOLDER NAME\\\x95\x5c\x8c\x76\\";  // 40 bytes
  auto check = [&] {
    ASSERT_EQ(items.size(), model.size());
    std::size_t selected = 0;
    for (std::size_t i = 0; i < model.size(); ++i) {
      ASSERT_EQ(items.Text(i), model[i].text) << i;
      ASSERT_EQ(items.Data(i), model[i].data) << i;
      ASSERT_EQ(items.Selected(i), model[i].selected) << i;
      selected += model[i].selected;
    }
    ASSERT_EQ(items.selected_count(), selected);
  };
  std::string last;
  for (int round = 0; round < 3; ++round) {
    for (int k = 0; k < 6000; ++k) {
      // Half of them next to the one put in last, as a walk's files come:
      // equal to it, or most likely just after it.
      // A quarter of short texts of bytes that make the order's hard cases:
      // letters of both cases, lead bytes, trail bytes that are letters or a
      // backslash, bytes that can be neither, a lead byte at the end.
      const auto kind = static_cast<unsigned>(rng() % 5);
      static const char tricky[] = {'a', 'A', 'b', '\x95', '\x81', '\\', ' ', '\x7f', '\xfd', 'z'};
      std::string odd = rng() % 2 ? shared : std::string();
      for (auto n = static_cast<unsigned>(rng() % 7); n > 0; --n) odd += tricky[rng() % sizeof tricky];
      const std::string t = kind == 0 && !last.empty()   ? last
                            : kind == 1 && !last.empty() ? last + static_cast<char>('0' + rng() % 10)
                            : kind == 2
                                ? odd
                                : (rng() % 4 ? shared : std::string("c:\\")) + std::to_string(rng() % 3000) + ".txt";
      last = t.size() < 120 ? t : std::string();
      const std::size_t at = items.UpperBound(t);
      const auto want = std::upper_bound(model.begin(), model.end(), t, [](const std::string& a, const Item& b) {
        return plat::ListItems::Compare(a, b.text) < 0;
      });
      ASSERT_EQ(at, static_cast<std::size_t>(want - model.begin())) << t;
      const auto data = static_cast<std::uint32_t>(rng());
      items.Insert(at, t, data);
      model.insert(want, {t, data, false});
      if (rng() % 5 == 0) {
        items.Select(at, true);
        model[at].selected = true;
      }
    }
    check();
    // Most of it erased again, from everywhere: blocks run half empty.
    for (int k = 0; k < 4500; ++k) {
      const std::size_t at = rng() % model.size();
      items.Erase(at);
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
    }
    check();
  }
}

}  // namespace
