// The dialog manager with the program's own templates: placement in dialog
// units, the tab order, Enter and Esc, the owner disabled while the dialog
// runs and active after it; and the message boxes' answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "display/headless/headless.h"
#include "tests/helpers/host.h"
#include "user/user.h"

namespace {

using plat::testing::Driver;
using plat::testing::kShift;

std::vector<int>& Commands() {
  static std::vector<int> commands;
  return commands;
}
BOOL& InitAnswer() {
  static BOOL answer = TRUE;
  return answer;
}

// Records the commands; ends on 1 (OK) and 2 (Cancel) unless told otherwise.
BOOL RecordingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return InitAnswer();
  if (message == WM_COMMAND) {
    Commands().push_back(static_cast<int>(wParam));
    if (wParam == IDCANCEL) EndDialog(dialog, 1);
    if (wParam == 192) EndDialog(dialog, 0);
    return TRUE;
  }
  return FALSE;
}

struct DialogRun {
  const char* name;
  int result = -99;
  bool owner_disabled_during = false;
};
DialogRun* g_run;  // lives as long as the program may write to it: see Dialogs::run
HWND g_owner;

int DialogMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  g_owner = testhost::MakeHost();
  g_run->result = DialogBox(HINSTANCE(), g_run->name, g_owner, RecordingDlgProc);
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);
  return 0;
}

class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    Commands().clear();
    InitAnswer() = TRUE;
  }
  void Open(const char* name) {
    run = DialogRun{name};
    g_run = &run;
    driver.Start(DialogMain);
    dialog = driver.FindTopLevel("#32770");
    ASSERT_TRUE(dialog);
    run.owner_disabled_during = !IsWindowEnabled(g_owner);
  }
  int Id(HWND hwnd) { return GetDlgCtrlID(hwnd); }
  DialogRun run{""};  // before the driver: the program still ends its dialog while the driver goes
  Driver driver;
  HWND dialog;
};

TEST_F(Dialogs, TemplateInDialogUnitsLandsAtItsPixels) {
  Open("D_APP");
  // The 16-pixel System font: one unit is two pixels each way.
  RECT client;
  GetClientRect(dialog, &client);
  EXPECT_EQ(client.right, 248 * 2);
  EXPECT_EQ(client.bottom, 149 * 2);
  HWND edit = GetDlgItem(dialog, 360);
  RECT r;
  GetWindowRect(edit, &r);
  POINT p{r.left, r.top};
  ScreenToClient(dialog, &p);
  EXPECT_EQ(p.x, 16);
  EXPECT_EQ(p.y, 36);
  EXPECT_EQ(r.right - r.left, 336);
  EXPECT_EQ(r.bottom - r.top, 24);
  // Placed from the owner's client area.
  POINT origin{0, 0};
  ClientToScreen(g_owner, &origin);
  POINT d{0, 0};
  ClientToScreen(dialog, &d);
  EXPECT_EQ(d.x - origin.x, 12);
  EXPECT_EQ(d.y - origin.y, 36);
  EXPECT_EQ(GetFocus(), edit) << "the first tab stop";
  EXPECT_TRUE(run.owner_disabled_during);
  if (const char* dir = std::getenv("TAMROD_SCREENSHOTS")) driver.Screenshot(std::string(dir) + "/d_app.png");
}

TEST_F(Dialogs, TabFollowsTheTabStopsBothWays) {
  Open("D_APP");
  std::vector<int> order{Id(GetFocus())};
  for (int i = 0; i < 12; ++i) {
    driver.Key(VK_TAB);
    order.push_back(Id(GetFocus()));
  }
  // The edits, the first radio button, the browse buttons, the check box,
  // OK, Cancel, Clear, the icon list, and round again.
  EXPECT_EQ(order, std::vector<int>({360, 361, 362, 367, 364, 370, 365, 372, 1, 2, 366, 371, 360}));
  driver.Key(VK_TAB, kShift);
  EXPECT_EQ(Id(GetFocus()), 371);
}

TEST_F(Dialogs, EnterWithoutADefaultButtonSendsOk) {
  Open("D_DIRGET");
  EXPECT_EQ(Id(GetFocus()), 190) << "the list";
  driver.Key(VK_RETURN);
  EXPECT_EQ(Commands(), std::vector<int>({IDOK}));
  EXPECT_TRUE(IsWindow(dialog)) << "IDOK alone does not end this dialog";
  driver.Key(VK_ESCAPE);
  EXPECT_EQ(Commands(), std::vector<int>({IDOK, IDCANCEL}));
  EXPECT_EQ(run.result, 1);
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_TRUE(IsWindowEnabled(g_owner));
  EXPECT_EQ(GetActiveWindow(), g_owner);
}

TEST_F(Dialogs, EnterOnAFocusedButtonPressesIt) {
  Open("D_DIRGET");
  driver.Key(VK_TAB);
  EXPECT_EQ(Id(GetFocus()), 192);
  driver.Key(VK_RETURN);
  EXPECT_EQ(Commands(), std::vector<int>({192}));
  EXPECT_EQ(run.result, 0);
}

TEST_F(Dialogs, FalseFromInitDialogLeavesTheFocus) {
  InitAnswer() = FALSE;
  Open("D_VERSION");
  EXPECT_NE(Id(GetFocus()), 1);
  driver.Click(GetDlgItem(dialog, 1));
  EXPECT_EQ(Commands(), std::vector<int>({1}));
}

TEST_F(Dialogs, MnemonicOfALabelFocusesTheControlAfterIt) {
  Open("D_APP");
  driver.Key('D', plat::testing::kAlt);  // 実行時のディレクトリ(&D):
  EXPECT_EQ(Id(GetFocus()), 361);
  driver.Key('R', plat::testing::kAlt);  // クリア(&R)
  EXPECT_EQ(Commands(), std::vector<int>({366}));
}

// Message boxes: the program shows one box after another and notes the answers.
std::vector<UINT> g_types;
std::vector<int> g_answers;
const char* g_text = "データが変更されています\n保存しますか？";

int BoxesMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  g_owner = testhost::MakeHost();
  for (UINT type : g_types) {
    g_answers.push_back(MessageBox(g_owner, g_text, "Tamrod", type));
  }
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);
  return 0;
}

// Work started from a message the dialog posts itself finds the dialog
// painted: its sizes never reach the procedure before WM_INITDIALOG, and
// the label is drawn in the framebuffer before the loop takes the post.
std::vector<UINT> g_work_messages;
int g_label_ink = -1;
bool g_shown_at_work = false;

BOOL WorkingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  g_work_messages.push_back(message);
  if (message == WM_INITDIALOG) {
    PostMessage(dialog, WM_COMMAND, 500, 0);
    return TRUE;
  }
  if (message == WM_COMMAND && wParam == 500) {
    // The label 502 of D_KENSAKUCYU: dark pixels where its text stands.
    RECT r;
    GetWindowRect(GetDlgItem(dialog, 502), &r);
    RECT top;
    GetWindowRect(dialog, &top);
    const plat::Surface& surface = *plat::TheUser().Find(dialog)->surface;
    g_label_ink = 0;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) g_label_ink += (surface.row(y - top.top)[x - top.left] & 0xFFFFFF) == 0;
    }
    // Shown too, not only drawn: the work holds the thread from here on.
    g_shown_at_work = static_cast<plat::HeadlessDisplay&>(plat::TheDisplay()).WasPresented(dialog);
    EndDialog(dialog, 0);
    return TRUE;
  }
  return FALSE;
}

int WorkingMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  g_owner = testhost::MakeHost();
  plat::PresentDirty(true);  // a frame just shown: by the pace of frames the dialog's would wait
  DialogBox(HINSTANCE(), "D_KENSAKUCYU", g_owner, WorkingDlgProc);
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);
  return 0;
}

TEST(DialogWork, APostedCommandFindsTheDialogPaintedAndNoEarlierMessage) {
  Driver driver;
  driver.Start(WorkingMain);
  ASSERT_FALSE(g_work_messages.empty());
  EXPECT_EQ(g_work_messages.front(), static_cast<UINT>(WM_INITDIALOG)) << "nothing of the creation before it";
  EXPECT_GT(g_label_ink, 20) << "the label was drawn before the work began";
  EXPECT_TRUE(g_shown_at_work) << "and shown on the screen";
}

TEST(MessageBoxes, EachButtonAndKeyGivesItsAnswer) {
  struct Case {
    UINT type;
    int click;  // a button to click, or 0
    WORD key;   // else a key to press
    int want;
  } const cases[] = {
      {MB_YESNOCANCEL | MB_ICONINFORMATION, IDYES, 0, IDYES},
      {MB_YESNOCANCEL | MB_ICONINFORMATION, IDNO, 0, IDNO},
      {MB_YESNOCANCEL | MB_ICONINFORMATION, IDCANCEL, 0, IDCANCEL},
      {MB_YESNOCANCEL, 0, VK_ESCAPE, IDCANCEL},
      {MB_YESNOCANCEL, 0, 'Y', IDYES},
      {MB_YESNOCANCEL, 0, 'N', IDNO},
      {MB_YESNOCANCEL, 0, VK_RETURN, IDYES},           // the first button is the default
      {MB_YESNO | MB_DEFBUTTON2, 0, VK_RETURN, IDNO},  // or the second, when asked
      {MB_YESNO | MB_DEFBUTTON2, 0, VK_SPACE, IDNO},   // which has the focus too
      {MB_OK | MB_ICONHAND, 0, VK_ESCAPE, IDOK},       // alone, OK takes Esc
      {MB_OKCANCEL | MB_ICONEXCLAMATION, 0, VK_ESCAPE, IDCANCEL},
  };
  for (const Case& c : cases) g_types.push_back(c.type);
  Driver driver;
  driver.Start(BoxesMain);
  for (const Case& c : cases) {
    HWND box = driver.FindTopLevel("#32770", "Tamrod");
    ASSERT_TRUE(box);
    EXPECT_FALSE(IsWindowEnabled(g_owner)) << "the owner waits";
    if (c.click) driver.Click(GetDlgItem(box, c.click));
    else driver.Key(c.key);
    EXPECT_FALSE(IsWindow(box));
  }
  ASSERT_EQ(g_answers.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(g_answers[i], cases[i].want) << i;
  EXPECT_TRUE(IsWindowEnabled(g_owner));
}

TEST(MessageBoxes, TextBreaksAtNewlinesAndWrapsWholeCharacters) {
  g_types = {MB_OK};
  Driver driver;
  driver.Start(BoxesMain);
  HWND box = driver.FindTopLevel("#32770", "Tamrod");
  ASSERT_TRUE(box);
  // The text control holds both lines: its height is two lines of 16 pixels.
  HWND text = nullptr;
  for (HWND h = GetDlgItem(box, 0xFFFF); h; h = nullptr) text = h;
  plat::Window* w = plat::TheUser().Find(box);
  for (HWND h : w->children) {
    if (plat::TheUser().Find(h)->text.find("\x83\x66") == 0) text = h;  // デ...
  }
  ASSERT_TRUE(text);
  RECT r;
  GetClientRect(text, &r);
  EXPECT_EQ(r.bottom, 32);
  const char* path = std::getenv("TAMROD_SCREENSHOTS");
  if (path) driver.Screenshot(std::string(path) + "/messagebox.png");
  driver.Key(VK_RETURN);
  EXPECT_EQ(g_answers, std::vector<int>({IDOK}));
}

TEST(MessageBoxes, AOneLineBoxIsAsWideAsItsText) {
  g_types = {MB_OK};
  g_text = "ファイルを選択して下さい。";  // 13 double-byte characters, 208 pixels
  Driver driver;
  driver.Start(BoxesMain);
  HWND box = driver.FindTopLevel("#32770", "Tamrod");
  ASSERT_TRUE(box);
  RECT client, r;
  GetClientRect(box, &client);
  GetWindowRect(box, &r);
  EXPECT_EQ(client.right, 16 + 208 + 16) << "the text and its margins, not 5/8 of the screen";
  EXPECT_LE(std::abs(r.left + r.right - 640), 8) << "centred";
  driver.Key(VK_RETURN);
}

// Lines the text breaks itself make a box as wide as the widest of them;
// a line that must wrap keeps the wrapping width (5/8 of the screen).
std::vector<std::string> g_texts;

int TextsMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  g_owner = testhost::MakeHost();
  for (const std::string& text : g_texts) MessageBox(g_owner, text.c_str(), "Tamrod", MB_OK);
  return 0;
}

TEST(MessageBoxes, ABoxOfShortLinesIsAsWideAsItsWidestLine) {
  g_texts = {"データが変更されています\n保存しますか？",                     // 12 double-byte characters: 192 pixels
             "短い\n" + std::string(30, 'x') + " " + std::string(30, 'x')};  // 488 pixels on one line: wrapped
  Driver driver;
  driver.Start(TextsMain);
  for (int expected : {16 + 192 + 16, 16 + 640 * 5 / 8 + 16}) {
    HWND box = driver.FindTopLevel("#32770", "Tamrod");
    ASSERT_TRUE(box);
    RECT client;
    GetClientRect(box, &client);
    EXPECT_EQ(client.right, expected);
    driver.Key(VK_RETURN);
  }
}

}  // namespace
