// The registration dialog. It edits a copy of the slot's record, which goes
// back into the slot only when the dialog is confirmed. Every icon the
// picker extracted is destroyed on every way out of the dialog.
#include "slots/register.h"

#include <cstring>

#include "app/globals.h"
#include "app/modal.h"
#include "app/resultlist.h"
#include "listfile/filedlg.h"
#include "res/resource.h"
#include "search/dirget.h"
#include "search/resultline.h"
#include "search/textutil.h"
#include "slots/appslot.h"
#include "win16/kernel.h"
#include "win16/shell.h"

// RegisterSlot copies a slot's record into the shared SlotEditCopy, runs the dialog on it and
// copies it back only when the dialog ends with 0. While it is open, DIALOGAPP passes button
// presses to the handlers, which change SlotEditCopy and the controls together. IconChoices and
// IconChoiceCount hold the picker's icons: FillIconChoices loads them and ReleaseIconChoices
// destroys them and tells which was selected. Filling begins by forgetting the old handles without
// destroying them, so a release has to come before each refill. As the working copy and the icon
// array are single globals, only one such dialog can be open at a time.
static void ClearIconChoices(void) {
  int i;

  for (i = 0; i < 64; i++) IconChoices[i] = NULL;
  IconChoiceCount = 0;
}

void FillIconChoices(HWND hDlg, int position, BOOL quiet) {
  HWND combo = GetDlgItem(hDlg, IDC_APPICONLIST);
  char file[256];
  HCURSOR previous;
  int count, i;

  ClearIconChoices();
  GetDlgItemText(hDlg, IDC_APPICONFILE, file, sizeof file);
  if (file[0] == '\0') return;
  TrimToFirstWord(file);
  // Index 0xFFFF asks ExtractIcon for the number of icons, which comes back in the handle's value;
  // this is no icon to destroy.
  count = (int)ExtractIcon(ProgramInstance, file, 0xFFFF).value;
  if (count == 0) {
    if (!quiet) ShowMessage(hDlg, IDS_NOICON, "Tamrod");
    return;
  }
  previous = SetCursor(LoadCursor(NULL, MAKEINTRESOURCE(IDC_WAIT)));
  // IconChoices has room for 64 handles. Of a file with 100 icons, positions 0 to 63 are offered,
  // and a saved position of 70 selects nothing.
  if (count > 64) count = 64;
  for (i = 0; i < count; i++) IconChoices[i] = ExtractIcon(ProgramInstance, file, (UINT)i);
  IconChoiceCount = (WORD)count;
  SendMessage(combo, WM_SETREDRAW, FALSE, 0);
  // Each item's value is its index into IconChoices, which DrawIconChoice reads back as itemData.
  for (i = 0; i < count; i++) SendMessage(combo, CB_ADDSTRING, 0, (LPARAM)i);
  SendMessage(combo, WM_SETREDRAW, TRUE, 0);
  SendMessage(combo, CB_SETCURSEL, (WPARAM)position, 0);
  SetCursor(previous);
}

int ReleaseIconChoices(HWND hDlg) {
  HWND combo = GetDlgItem(hDlg, IDC_APPICONLIST);
  int i, selected;

  if (IconChoiceCount == 0) return 0;
  selected = (int)SendMessage(combo, CB_GETCURSEL, 0, 0);
  // Nothing picked (an index beyond the file's icons selected nothing):
  // the first icon, never the combo box's "none", which would ask the icon
  // extraction for the number of icons.
  if (selected < 0) selected = 0;
  for (i = 0; i < IconChoiceCount; i++) {
    if (IconChoices[i]) DestroyIcon(IconChoices[i]);
  }
  // The selection is read above, before this empties the combo box; afterwards CB_GETCURSEL would
  // find none.
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  IconChoiceCount = 0;
  return selected;
}

void DrawIconChoice(const DRAWITEMSTRUCT* item) {
  RECT frame;
  int saved;

  if (IconChoiceCount == 0 || item->itemData >= IconChoiceCount) return;
  saved = SaveDC(item->hDC);
  frame = item->rcItem;
  frame.left += 2;
  frame.right -= 2;
  // A change of selection redraws just the frame: dark gray when selected, and white to wipe the
  // dark one out again. The icon inside stays as the full draw left it.
  if (item->itemAction == ODA_DRAWENTIRE || item->itemAction == ODA_SELECT) {
    FrameRect(item->hDC, &frame, (HBRUSH)GetStockObject((item->itemState & ODS_SELECTED) ? DKGRAY_BRUSH : WHITE_BRUSH));
  }
  if (item->itemAction == ODA_DRAWENTIRE) {
    // Centred across the item: with edges at 0 and 60 and an icon 32 wide, it starts at 14.
    DrawIcon(item->hDC, (item->rcItem.left + item->rcItem.right - GetSystemMetrics(SM_CXICON)) / 2,
             item->rcItem.top + 1, IconChoices[item->itemData]);
  }
  RestoreDC(item->hDC, saved);
}

// Any value other than minimized or maximized maps to the normal button, so exactly one button
// matches every record.
static UINT ShowStateButton(short showCmd) {
  return showCmd == SW_SHOWMINIMIZED   ? IDC_APPMINIMIZED
         : showCmd == SW_SHOWMAXIMIZED ? IDC_APPMAXIMIZED
                                       : IDC_APPNORMAL;
}

static BOOL OnInitDialog(HWND hDlg) {
  SetDlgItemText(hDlg, IDC_APPCOMMAND, SlotEditCopy.commandLine);
  SetDlgItemText(hDlg, IDC_APPWORKDIR, SlotEditCopy.workDir);
  SetDlgItemText(hDlg, IDC_APPICONFILE, SlotEditCopy.iconFile);
  CheckDlgButton(hDlg, IDC_APPMINIMIZED, 0);
  CheckDlgButton(hDlg, IDC_APPMAXIMIZED, 0);
  CheckDlgButton(hDlg, IDC_APPNORMAL, 0);
  // A record with some other window state is set to normal in the copy too, so that what is stored
  // on OK agrees with the button shown.
  if (SlotEditCopy.showCmd != SW_SHOWMINIMIZED && SlotEditCopy.showCmd != SW_SHOWMAXIMIZED) {
    SlotEditCopy.showCmd = SW_SHOWNORMAL;
  }
  CheckDlgButton(hDlg, ShowStateButton(SlotEditCopy.showCmd), 1);
  // Quiet, because the user has not asked for anything yet: a file without icons just leaves the
  // picker empty.
  FillIconChoices(hDlg, SlotEditCopy.iconIndex, TRUE);
  CheckDlgButton(hDlg, IDC_APPONEPERFILE, SlotEditCopy.joinFiles == 0 ? 1 : 0);
  return TRUE;
}

static void OnOk(HWND hDlg) {
  char iconFile[256];

  GetDlgItemText(hDlg, IDC_APPCOMMAND, SlotEditCopy.commandLine, 255);
  GetDlgItemText(hDlg, IDC_APPWORKDIR, SlotEditCopy.workDir, 255);
  GetDlgItemText(hDlg, IDC_APPICONFILE, iconFile, 255);
  // The field is compared with the copy, not with the slot. The first OK after typing a new name
  // stores it in the copy, so the second finds them equal and goes on to the check of the fields.
  if (std::strcmp(iconFile, SlotEditCopy.iconFile) != 0) {
    // A new icon file: its icons are shown first; a second OK accepts.
    CopyText(SlotEditCopy.iconFile, sizeof SlotEditCopy.iconFile, iconFile);
    SlotEditCopy.iconIndex = 0;
    ReleaseIconChoices(hDlg);
    FillIconChoices(hDlg, 0, FALSE);
  } else if (SlotEditCopy.commandLine[0] && SlotEditCopy.workDir[0] && SlotEditCopy.iconFile[0]) {
    // The picker's selection becomes the icon position here, so the release must come before the
    // dialog ends and its combo box is gone.
    SlotEditCopy.iconIndex = (short)ReleaseIconChoices(hDlg);
    EndDialog(hDlg, 0);
  } else {
    ShowMessage(hDlg, IDS_FIELDMISSING, "Tamrod");
  }
}

// One chosen program fills three fields: the command line, its directory as the working directory,
// and itself as the icon file. Since the copy and the field get the same icon file, the next OK
// does not take it for a new one. A cancelled file dialog changes nothing.
static void OnBrowseProgram(HWND hDlg) {
  char path[256] = "", name[256] = "";

  if (!ShowOpenFileDialog(ProgramInstance, hDlg, IDS_SLOTPROGRAMTITLE, IDS_SLOTPROGRAMFILTER, path, name)) return;
  CopyText(SlotEditCopy.commandLine, sizeof SlotEditCopy.commandLine, path);
  SplitPath(path, name, SlotEditCopy.workDir);
  CopyText(SlotEditCopy.iconFile, sizeof SlotEditCopy.iconFile, path);
  SlotEditCopy.iconIndex = 0;
  SetDlgItemText(hDlg, IDC_APPCOMMAND, SlotEditCopy.commandLine);
  SetDlgItemText(hDlg, IDC_APPWORKDIR, SlotEditCopy.workDir);
  SetDlgItemText(hDlg, IDC_APPICONFILE, SlotEditCopy.iconFile);
  ReleaseIconChoices(hDlg);
  FillIconChoices(hDlg, 0, FALSE);
}

static void OnBrowseIconFile(HWND hDlg) {
  char path[256] = "", name[256] = "";

  if (!ShowOpenFileDialog(ProgramInstance, hDlg, IDS_ICONFILETITLE, IDS_ICONFILEFILTER, path, name)) return;
  CopyText(SlotEditCopy.iconFile, sizeof SlotEditCopy.iconFile, path);
  SlotEditCopy.iconIndex = 0;
  SetDlgItemText(hDlg, IDC_APPICONFILE, SlotEditCopy.iconFile);
  // The position returned belongs to the old file and is dropped; the new file starts at its first
  // icon.
  ReleaseIconChoices(hDlg);
  FillIconChoices(hDlg, 0, FALSE);
}

// Ends with 0 like a confirmed OK, so RegisterSlot stores the emptied record. With no command line
// left, the next use of the slot opens this dialog again.
static void OnClear(HWND hDlg) {
  std::memset(SlotEditCopy.commandLine, 0, sizeof SlotEditCopy.commandLine);
  std::memset(SlotEditCopy.workDir, 0, sizeof SlotEditCopy.workDir);
  std::memset(SlotEditCopy.iconFile, 0, sizeof SlotEditCopy.iconFile);
  SlotEditCopy.showCmd = SW_SHOWNORMAL;
  SlotEditCopy.iconIndex = 0;
  SlotEditCopy.joinFiles = 0;
  ReleaseIconChoices(hDlg);
  EndDialog(hDlg, 0);
}

static void OnShowState(HWND hDlg, UINT id) {
  // The old button is found from the state still in the copy, so it has to be unchecked before
  // showCmd changes.
  CheckDlgButton(hDlg, ShowStateButton(SlotEditCopy.showCmd), 0);
  SlotEditCopy.showCmd = (short)(id == IDC_APPMAXIMIZED   ? SW_SHOWMAXIMIZED
                                 : id == IDC_APPMINIMIZED ? SW_SHOWMINIMIZED
                                                          : SW_SHOWNORMAL);
  CheckDlgButton(hDlg, id, 1);
}

static BOOL OnCommand(HWND hDlg, WPARAM id) {
  switch (id) {
    case IDOK: OnOk(hDlg); return TRUE;
    case IDCANCEL:
      ReleaseIconChoices(hDlg);
      EndDialog(hDlg, 1);
      return TRUE;
    case IDC_APPBROWSE: OnBrowseProgram(hDlg); return TRUE;
    case IDC_APPICONBROWSE: OnBrowseIconFile(hDlg); return TRUE;
    case IDC_APPDIRBROWSE:
      if (ChooseDirectory(hDlg, NULL, DIR_PATHMODE, SlotEditCopy.workDir) == 0) {
        SetDlgItemText(hDlg, IDC_APPWORKDIR, SlotEditCopy.workDir);
      }
      return TRUE;
    case IDC_APPCLEAR: OnClear(hDlg); return TRUE;
    case IDC_APPMAXIMIZED:
    case IDC_APPMINIMIZED:
    case IDC_APPNORMAL: OnShowState(hDlg, (UINT)id); return TRUE;
    case IDC_APPONEPERFILE:
      // The check box says the opposite of the field: checked is joinFiles 0, one start per file.
      // A click at 0 makes it 1 and clears the box.
      SlotEditCopy.joinFiles = (short)(SlotEditCopy.joinFiles ? 0 : 1);
      CheckDlgButton(hDlg, IDC_APPONEPERFILE, SlotEditCopy.joinFiles == 0 ? 1 : 0);
      return TRUE;
  }
  return FALSE;
}

BOOL CALLBACK DIALOGAPP(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: return OnInitDialog(hDlg);
    case WM_MEASUREITEM:
      // Two pixels more than the icon, as DrawIconChoice puts it one pixel below the item's top:
      // 34 for an icon 32 high.
      if (wParam == IDC_APPICONLIST) ((MEASUREITEMSTRUCT*)lParam)->itemHeight = (UINT)(GetSystemMetrics(SM_CYICON) + 2);
      return TRUE;
    case WM_DRAWITEM:
      if (wParam == IDC_APPICONLIST) DrawIconChoice((const DRAWITEMSTRUCT*)lParam);
      return TRUE;
    case WM_COMMAND: return OnCommand(hDlg, wParam);
  }
  return FALSE;
}

short RegisterSlot(HWND owner, int slot) {
  int result;

  SlotEditCopy = AppSlots[slot];
  ClearIconChoices();
  result = RunModalDialog("D_APP", owner, DIALOGAPP);
  // Cancel ends with 1; any result but 0 leaves the slot, its trust and ListModified untouched.
  if (result != 0) return 1;
  // The directory and icon file are cut in the copy before it is stored. The command line is not,
  // so it may carry arguments of its own.
  TrimToFirstWord(SlotEditCopy.workDir);
  TrimToFirstWord(SlotEditCopy.iconFile);
  AppSlots[slot] = SlotEditCopy;
  SlotTrust[slot] = SLOT_OWN;  // the user has seen it and registered it
  ListModified = 1;
  UpdateWindow(SlotButton(slot));
  InvalidateRect(SlotButton(slot), NULL, TRUE);
  return 0;
}
