// The registration dialog of a slot, run on the test's thread with hooks
// playing the user: what it shows, what OK, Cancel and Clear store, the
// icon picker, the show states, and the browse for a program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/globals.h"
#include "platform/testing/driver.h"
#include "res/resource.h"
#include "slots/register.h"
#include "tests/helpers/boxes.h"
#include "tests/helpers/fixture.h"
#include "tests/helpers/host.h"
#include "win16/commdlg.h"
#include "win16/kernel.h"

namespace {

namespace fs = std::filesystem;
using plat::testing::Driver;

// A test puts its user actions into play and then calls RegisterSlot, which returns only when the
// dialog has closed. Checks inside play see the open dialog; checks after the call see what was
// stored. An empty play would throw when called, so it has to be set first.
class Registration : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testhelpers::FreshDirectory("register");
    fs::create_directories(root / "c" / "DOS");
    std::ofstream(root / "c" / "DOS" / "EDIT.COM") << "MZ";
    // A Windows program without icons: an NE header and no resources.
    std::string ne(0x80, '\0');
    // The file is just big enough to be recognised: "MZ" at the start, the offset 0x40 of the new
    // header at 0x3C, and "NE" at that offset. All else is zero, so the header names no resources.
    ne[0] = 'M';
    ne[1] = 'Z';
    ne[0x3C] = 0x40;
    ne[0x40] = 'N';
    ne[0x41] = 'E';
    std::ofstream(root / "c" / "NOICONS.EXE", std::ios::binary) << ne;
    // Z: reaches the test's own executable, whose icons are the program's three.
    testhelpers::MapDrives("C=" + (root / "c").string() + ";Z=/");
    // The path is asked for after the drives are mapped, so that it comes back as a DOS path on Z:
    // that the dialog can open.
    GetModuleFileName(HINSTANCE(), exe, sizeof exe);
    // The dialog is tested without WinMain, so a host window stands in as its owner.
    owner = testhost::MakeHost();
    driver.RunUntilIdle();
    // The hook holds this and looks play up when the dialog opens, so each test can assign play
    // long after SetUp.
    driver.When({"", "", "D_APP"}, [this](HWND dialog) { play(dialog); });
    testhelpers::AnswerMessageBoxes(driver, messages, IDOK, "Tamrod");
  }
  void TearDown() override { fs::remove_all(root); }

  static std::string Text(HWND dialog, int id) {
    char text[256];
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
  }
  // The message is sent, not posted: when this returns the dialog has handled the command, and the
  // next line can check its effect.
  static void Command(HWND dialog, int id) { SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id), 0); }

  fs::path root;
  char exe[256];
  Driver driver;
  HWND owner;
  std::function<void(HWND)> play;
  std::vector<std::string> messages;
};

TEST_F(Registration, ShowsTheRecordAndOkStoresItTrimmed) {
  AppSlot& slot = AppSlots[0];
  std::strcpy(slot.commandLine, "C:\\DOS\\EDIT.COM /H");
  // The blanks at both ends must show in the dialog as they are and be cut only when OK stores the
  // field.
  std::strcpy(slot.workDir, "  C:\\DOS  ");
  std::strcpy(slot.iconFile, exe);
  slot.iconIndex = 1;
  slot.showCmd = SW_SHOWMAXIMIZED;
  slot.joinFiles = 1;
  play = [&](HWND dialog) {
    EXPECT_EQ(Text(dialog, IDC_APPCOMMAND), "C:\\DOS\\EDIT.COM /H");
    EXPECT_EQ(Text(dialog, IDC_APPWORKDIR), "  C:\\DOS  ");
    EXPECT_EQ(Text(dialog, IDC_APPICONFILE), exe);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_APPMAXIMIZED), 1u);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_APPNORMAL), 0u);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_APPONEPERFILE), 0u) << "ticked exactly when joinFiles is 0";
    HWND picker = GetDlgItem(dialog, IDC_APPICONLIST);
    RECT r;
    GetWindowRect(picker, &r);
    EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYICON) + 2 + 6) << "the field as high as the measured icon items";
    EXPECT_EQ(SendMessage(picker, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(IconChoiceCount, 3);
    EXPECT_EQ(SendMessage(picker, CB_GETCURSEL, 0, 0), 1) << "the slot's icon position";
    // Setting the selection by message sends the dialog no notice of a change. The slot can get 2
    // only if OK asks the picker itself.
    SendMessage(picker, CB_SETCURSEL, 2, 0);
    // The picture is taken only when the variable names a folder for it; the checks do not depend
    // on it.
    if (const char* dir = std::getenv("TAMROD_SCREENSHOTS")) driver.Screenshot(std::string(dir) + "/registration.png");
    // Only the command is sent, without a click that could move the mark by itself. The dialog has
    // to clear the old show state and set the new one.
    Command(dialog, IDC_APPMINIMIZED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_APPMAXIMIZED), 0u);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_APPMINIMIZED), 1u);
    Command(dialog, IDC_APPONEPERFILE);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_APPONEPERFILE), 1u);
    Command(dialog, IDOK);
  };
  // RegisterSlot answers 0 when something was stored, here and after Clear, and 1 after Cancel.
  EXPECT_EQ(RegisterSlot(owner, 0), 0);
  EXPECT_STREQ(slot.commandLine, "C:\\DOS\\EDIT.COM /H") << "the command line keeps its arguments";
  EXPECT_STREQ(slot.workDir, "C:\\DOS");
  EXPECT_EQ(slot.iconIndex, 2);
  EXPECT_EQ(slot.showCmd, SW_SHOWMINIMIZED);
  // The box was ticked in the dialog, and a tick is stored as 0.
  EXPECT_EQ(slot.joinFiles, 0);
  EXPECT_EQ(ListModified, 1);
  EXPECT_EQ(IconChoiceCount, 0) << "the picker's icons were destroyed";
  EXPECT_TRUE(messages.empty());
}

TEST_F(Registration, AnIconIndexBeyondTheFileStoresTheFirstIconWhenNoneIsPicked) {
  AppSlot& slot = AppSlots[1];
  std::strcpy(slot.commandLine, "C:\\DOS\\EDIT.COM");
  std::strcpy(slot.workDir, "C:\\DOS");
  std::strcpy(slot.iconFile, exe);
  // Positions 0 to 2 exist, so 5 selects nothing and the picker answers CB_ERR. OK must store
  // neither that error value nor the old 5, but 0.
  slot.iconIndex = 5;  // the file has three
  play = [&](HWND dialog) {
    EXPECT_EQ(SendMessage(GetDlgItem(dialog, IDC_APPICONLIST), CB_GETCURSEL, 0, 0), CB_ERR) << "nothing selected";
    Command(dialog, IDOK);
  };
  EXPECT_EQ(RegisterSlot(owner, 1), 0);
  EXPECT_EQ(slot.iconIndex, 0);
}

TEST_F(Registration, ANewIconFileIsShownFirstAndEveryFieldIsNeeded) {
  AppSlot& slot = AppSlots[1];
  std::strcpy(slot.commandLine, "C:\\DOS\\EDIT.COM");
  std::strcpy(slot.workDir, "C:\\DOS");
  std::strcpy(slot.iconFile, exe);
  // The copy is taken after the slot is filled, and the whole record is compared with it at the
  // end, so a change in any field would show.
  const AppSlot before = slot;
  HICON first_icon;
  std::ofstream(root / "c" / "README.TXT") << "text";
  play = [&](HWND dialog) {
    // The handle is kept from the first filling of the picker to ask later whether it was
    // destroyed.
    first_icon = IconChoices[0];
    // A program without icons, a text file, a file that is not there: no icon.
    for (const char* file : {"C:\\NOICONS.EXE", "C:\\README.TXT", "C:\\GONE.ICO"}) {
      SetDlgItemText(dialog, IDC_APPICONFILE, file);
      Command(dialog, IDOK);  // a new icon file: its icons are looked for, the dialog stays
      EXPECT_TRUE(IsWindow(dialog));
      EXPECT_EQ(IconChoiceCount, 0) << file;
      EXPECT_EQ(SendDlgItemMessage(dialog, IDC_APPICONLIST, CB_GETCOUNT, 0, 0), 0) << file;
    }
    // The icon file has not changed since the last OK, so this OK does not look for icons again.
    // It reaches the empty field, and the fourth message is the one about missing entries.
    SetDlgItemText(dialog, IDC_APPWORKDIR, "");
    Command(dialog, IDOK);
    EXPECT_TRUE(IsWindow(dialog));
    Command(dialog, IDCANCEL);
  };
  EXPECT_EQ(RegisterSlot(owner, 1), 1);
  EXPECT_EQ(messages, (std::vector<std::string>{"Tamrod|アイコンがありません。", "Tamrod|アイコンがありません。",
                                                "Tamrod|アイコンがありません。", "Tamrod|未入力の項目があります。"}));
  EXPECT_EQ(std::memcmp(&slot, &before, sizeof before), 0) << "Cancel stores nothing";
  // DestroyIcon fails on a handle that is already gone. A success here would mean that changing
  // the file had leaked the first icons.
  EXPECT_FALSE(DestroyIcon(first_icon)) << "the picker's first icons went when the file changed";
  EXPECT_EQ(ListModified, 0);
}

TEST_F(Registration, ClearUnregistersTheSlot) {
  AppSlot& slot = AppSlots[2];
  std::strcpy(slot.commandLine, "C:\\DOS\\EDIT.COM");
  slot.showCmd = SW_SHOWMAXIMIZED;
  slot.joinFiles = 1;
  // Clear alone stores and closes, with no OK after it. It empties the strings, but the show state
  // goes back to SW_SHOWNORMAL and not to 0.
  play = [&](HWND dialog) { Command(dialog, IDC_APPCLEAR); };
  EXPECT_EQ(RegisterSlot(owner, 2), 0);
  EXPECT_STREQ(slot.commandLine, "");
  EXPECT_STREQ(slot.iconFile, "");
  EXPECT_EQ(slot.showCmd, SW_SHOWNORMAL);
  EXPECT_EQ(slot.joinFiles, 0);
  EXPECT_EQ(ListModified, 1);
}

TEST_F(Registration, BrowsingForAProgramFillsTheThreeFields) {
  std::string title;
  LRESULT type = -1;
  // This hook belongs to the file dialog that opens from within play. It must be registered before
  // RegisterSlot, as both dialogs are open at once.
  driver.When({"#32770", "関連ｱﾌﾟﾘｹｰｼｮﾝを選択してください.", ""}, [&](HWND open) {
    title = driver.Text(open);
    type = SendDlgItemMessage(open, cmb1, CB_GETCURSEL, 0, 0);
    SetDlgItemText(open, edt1, "C:\\DOS\\EDIT.COM");
    PostMessage(open, WM_COMMAND, IDOK, 0);
  });
  play = [&](HWND dialog) {
    // The sent command returns only after the file dialog has closed, so the three fields can be
    // read straight away.
    Command(dialog, IDC_APPBROWSE);
    EXPECT_EQ(Text(dialog, IDC_APPCOMMAND), "C:\\DOS\\EDIT.COM");
    EXPECT_EQ(Text(dialog, IDC_APPWORKDIR), "C:\\DOS");
    EXPECT_EQ(Text(dialog, IDC_APPICONFILE), "C:\\DOS\\EDIT.COM");
    // One OK is enough here. An icon file typed by hand keeps the dialog open for a first OK, but
    // the one filled in by the browse does not.
    Command(dialog, IDOK);
  };
  EXPECT_EQ(RegisterSlot(owner, 0), 0);
  // Positions count from 0, so 1 is the second pair.
  EXPECT_EQ(type, 1) << "the second pair, programs, preselected";
  EXPECT_STREQ(AppSlots[0].commandLine, "C:\\DOS\\EDIT.COM");
  EXPECT_STREQ(AppSlots[0].workDir, "C:\\DOS");
  EXPECT_STREQ(AppSlots[0].iconFile, "C:\\DOS\\EDIT.COM");
}

}  // namespace
