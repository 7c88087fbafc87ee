// The standard open and save dialogs in their Windows 3.1 form: the file
// name with the matching files below it, the current directory with its
// parents and subdirectories, the file types from the caller's filter and
// the mapped drives. The dialog works in the DOS view of the file layer and
// leaves the current directory where it ended, unless OFN_NOCHANGEDIR.
// Start reading at RunFileDialog.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "text/sjis.h"
#include "user/dialog.h"
#include "win16/commdlg.h"
#include "win16/dos.h"
#include "win16/gdi.h"

namespace plat {
namespace {

DWORD last_error = 0;

struct FileDialog {
  OPENFILENAME* ofn = nullptr;
  bool save = false;
  std::vector<std::string> patterns;   // per file type: "*.EXE;*.COM"
  std::string pattern;                 // the patterns the file list shows
  std::vector<std::string> dir_paths;  // per directory list item: its DOS path
  std::vector<unsigned> drives;        // per drive list item: 1 = A
  std::string start_dir;
};

std::string CurrentDir() {
  char buffer[256];
  return _getcwd(buffer, sizeof buffer) ? buffer : "";
}

unsigned CurrentDrive() {
  unsigned drive = 0;
  _dos_getdrive(&drive);
  return drive;
}

bool HasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// The position after the directory part of a DOS path (after its last '\' or the drive's ':').
std::size_t NameStart(const std::string& path) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size(); i += sjis::CharLength(path, i)) {
    if (path[i] == '\\' || (i == 1 && path[i] == ':')) start = i + 1;
  }
  return start;
}

// The directory part of a path whose name starts at `name_at`, as a path of its own:
// "C:\WORK\A.TXT" gives "C:\WORK", "C:\A.TXT" "C:\", "\A.TXT" "\", "D:A.TXT" "D:".
std::string DirPart(const std::string& path, std::size_t name_at) {
  if (name_at == 0) return "";
  if (name_at == 1 || path[name_at - 1] == ':' || (name_at == 3 && path[1] == ':')) return path.substr(0, name_at);
  return path.substr(0, name_at - 1);
}

// The drive a path names ("D:..." gives 4, 1 = A), 0 when it names none.
int DriveOf(const std::string& path) {
  if (path.size() < 2 || path[1] != ':') return 0;
  const int letter = std::toupper(static_cast<unsigned char>(path[0]));
  return letter >= 'A' && letter <= 'Z' ? letter - 'A' + 1 : 0;
}

// Moves to a DOS directory, its drive included; false (and nothing moved) when it is not there.
bool ChangeDir(const std::string& path) {
  const unsigned before = CurrentDrive();
  std::string dir = path;
  if (dir.size() >= 2 && dir[1] == ':') {
    const int drive = DriveOf(dir);
    if (!drive || GetDriveType(drive - 1) <= DRIVE_NO_ROOT_DIR) return false;
    unsigned count;
    _dos_setdrive(static_cast<unsigned>(drive), &count);
    dir = dir.substr(2);
  }
  if (!dir.empty() && _chdir(dir.c_str()) != 0) {
    unsigned count;
    _dos_setdrive(before, &count);
    return false;
  }
  return true;
}

// A name as the user typed it, made a full DOS path against the current directory.
std::string FullPath(const std::string& typed) {
  if (typed.size() >= 2 && typed[1] == ':') {
    if (typed.size() > 2 && typed[2] == '\\') return typed;
    // "D:NAME": relative to that drive's own directory.
    char buffer[256];
    std::string dir = _getdcwd(DriveOf(typed), buffer, sizeof buffer) ? buffer : typed.substr(0, 2) + "\\";
    if (!sjis::EndsWithChar(dir, '\\')) dir += '\\';
    return dir + typed.substr(2);
  }
  const std::string cwd = CurrentDir();
  if (!typed.empty() && typed[0] == '\\') return cwd.substr(0, 2) + typed;
  return cwd + (cwd.empty() || sjis::EndsWithChar(cwd, '\\') ? "" : "\\") + typed;
}

std::vector<std::string> SplitPatterns(const std::string& patterns) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (from <= patterns.size()) {
    const std::size_t to = std::min(patterns.find(';', from), patterns.size());
    if (to > from) out.push_back(patterns.substr(from, to - from));
    from = to + 1;
  }
  return out;
}

void FillFiles(HWND dialog, const FileDialog& d) {
  const HWND list = GetDlgItem(dialog, lst1);
  SendMessage(list, WM_SETREDRAW, FALSE, 0);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  std::set<std::string> listed;  // patterns may overlap
  for (const std::string& pattern : SplitPatterns(d.pattern)) {
    find_t found;
    for (unsigned r = _dos_findfirst(pattern.c_str(), _A_NORMAL | _A_RDONLY | _A_ARCH, &found); r == 0;
         r = _dos_findnext(&found)) {
      if (!(found.attrib & _A_SUBDIR) && listed.insert(found.name).second) {
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(found.name));
      }
    }
  }
  SendMessage(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

// The directory list: the drive's root, each directory down to the current
// one, indented a step each, then the current one's subdirectories.
void FillDirs(HWND dialog, FileDialog& d) {
  const HWND list = GetDlgItem(dialog, lst2);
  SendMessage(list, WM_SETREDRAW, FALSE, 0);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  d.dir_paths.clear();
  const std::string cwd = CurrentDir();
  auto add = [&](const std::string& text, const std::string& path) {
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    d.dir_paths.push_back(path);
  };
  add(cwd.substr(0, 3), cwd.substr(0, 3));
  std::size_t depth = 1;
  for (std::size_t from = 3; from < cwd.size(); ++depth) {
    const std::size_t to = std::min(cwd.find('\\', from), cwd.size());
    add(std::string(depth * 2, ' ') + cwd.substr(from, to - from), cwd.substr(0, to));
    from = to + 1;
  }
  const int current = static_cast<int>(d.dir_paths.size()) - 1;
  const std::string base = sjis::EndsWithChar(cwd, '\\') ? cwd : cwd + "\\";
  find_t found;
  std::vector<std::string> subdirs;
  for (unsigned r = _dos_findfirst("*.*", _A_SUBDIR, &found); r == 0; r = _dos_findnext(&found)) {
    if ((found.attrib & _A_SUBDIR) && !(found.attrib & _A_SYSTEM) && std::strcmp(found.name, ".") != 0 &&
        std::strcmp(found.name, "..") != 0) {
      subdirs.emplace_back(found.name);
    }
  }
  for (const std::string& name : subdirs) add(std::string(depth * 2, ' ') + name, base + name);
  SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(current), 0);
  SendMessage(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  SetDlgItemText(dialog, stc1, cwd.c_str());
}

void Refresh(HWND dialog, FileDialog& d) {
  FillFiles(dialog, d);
  FillDirs(dialog, d);
  const unsigned drive = CurrentDrive();
  for (std::size_t i = 0; i < d.drives.size(); ++i) {
    if (d.drives[i] == drive) SendDlgItemMessage(dialog, cmb2, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
  }
}

void Tell(HWND dialog, const FileDialog& d, const std::string& path, const char* what) {
  const std::string text = path + "\n" + what;
  MessageBox(dialog, text.c_str(), d.ofn->lpstrTitle ? d.ofn->lpstrTitle : "", MB_OK | MB_ICONEXCLAMATION);
}

// OK, Enter or a double-clicked file: a pattern filters, a drive or a
// directory is entered, a name ends the dialog.
void Accept(HWND dialog, FileDialog& d) {
  char typed_buffer[256];
  GetDlgItemText(dialog, edt1, typed_buffer, sizeof typed_buffer);
  std::string typed = typed_buffer;
  typed.erase(0, typed.find_first_not_of(' '));
  typed.erase(typed.find_last_not_of(' ') + 1);
  if (typed.empty()) return;
  OPENFILENAME& ofn = *d.ofn;
  const std::size_t name_at = NameStart(typed);
  if (HasWildcard(typed)) {
    if (name_at > 0 && !ChangeDir(DirPart(typed, name_at))) {
      Tell(dialog, d, typed, "パスが見つかりません。\nパス名を確認してください。");
      return;
    }
    d.pattern = typed.substr(name_at);
    SetDlgItemText(dialog, edt1, d.pattern.c_str());
    Refresh(dialog, d);
    return;
  }
  const std::string full = FullPath(typed);
  if (ChangeDir(full)) {  // a drive or a directory
    SetDlgItemText(dialog, edt1, "");
    Refresh(dialog, d);
    return;
  }
  const std::size_t full_name_at = NameStart(full);
  std::string path = full;
  if (!ChangeDir(DirPart(full, full_name_at))) {
    if (ofn.Flags & OFN_PATHMUSTEXIST) {
      Tell(dialog, d, full, "パスが見つかりません。\nパス名を確認してください。");
      return;
    }
  } else {
    Refresh(dialog, d);
  }
  if (ofn.lpstrDefExt && *ofn.lpstrDefExt && path.find('.', full_name_at) == std::string::npos) {
    path += std::string(".") + ofn.lpstrDefExt;
  }
  OFSTRUCT of;
  const bool exists = OpenFile(path.c_str(), &of, OF_EXIST) != HFILE_ERROR;
  if ((ofn.Flags & OFN_FILEMUSTEXIST) && !exists) {
    Tell(dialog, d, path, "ファイルが見つかりません。\nファイル名を確認してください。");
    return;
  }
  if (d.save && exists && (ofn.Flags & OFN_OVERWRITEPROMPT)) {
    const std::string question = path + "は既に存在します。\n上書きしますか?";
    if (MessageBox(dialog, question.c_str(), ofn.lpstrTitle ? ofn.lpstrTitle : "", MB_YESNO | MB_ICONEXCLAMATION) !=
        IDYES)
      return;
  }
  const std::string title = path.substr(full_name_at);
  // A result the caller's buffers cannot hold fails the call rather than being cut.
  if (path.size() >= ofn.nMaxFile || (ofn.lpstrFileTitle && title.size() >= ofn.nMaxFileTitle)) {
    last_error = FNERR_BUFFERTOOSMALL;
    EndDialog(dialog, 0);
    return;
  }
  std::memcpy(ofn.lpstrFile, path.c_str(), path.size() + 1);
  if (ofn.lpstrFileTitle) std::memcpy(ofn.lpstrFileTitle, title.c_str(), title.size() + 1);
  ofn.nFileOffset = static_cast<WORD>(full_name_at);
  const std::size_t dot = path.find('.', full_name_at);
  ofn.nFileExtension = static_cast<WORD>(dot == std::string::npos ? path.size() : dot + 1);
  EndDialog(dialog, 1);
}

void InitDialog(HWND dialog, FileDialog& d) {
  OPENFILENAME& ofn = *d.ofn;
  // The file types: pairs of description and patterns.
  const HWND types = GetDlgItem(dialog, cmb1);
  for (const char* p = ofn.lpstrFilter; p && *p;) {
    const char* description = p;
    p += std::strlen(p) + 1;
    if (!*p) break;
    SendMessage(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(description));
    d.patterns.emplace_back(p);
    p += std::strlen(p) + 1;
  }
  const std::size_t chosen = ofn.nFilterIndex >= 1 && ofn.nFilterIndex <= d.patterns.size() ? ofn.nFilterIndex - 1 : 0;
  d.pattern = d.patterns.empty() ? "*.*" : d.patterns[chosen];
  SendMessage(types, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
  for (unsigned drive = 1; drive <= 26; ++drive) {
    if (GetDriveType(static_cast<int>(drive) - 1) <= DRIVE_NO_ROOT_DIR) continue;  // not there, or unreadable
    const char name[] = {static_cast<char>('A' + drive - 1), ':', '\0'};
    SendDlgItemMessage(dialog, cmb2, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    d.drives.push_back(drive);
  }
  if (ofn.lpstrInitialDir && *ofn.lpstrInitialDir) ChangeDir(ofn.lpstrInitialDir);
  // The offered name stands in the name field as it was given; a path in it
  // also puts the lists in its directory.
  const std::string offered = ofn.lpstrFile ? ofn.lpstrFile : "";
  const std::size_t name_at = NameStart(offered);
  if (name_at > 0) ChangeDir(DirPart(offered, name_at));
  SetDlgItemText(dialog, edt1, offered.c_str());
  if (ofn.Flags & OFN_HIDEREADONLY) ShowWindow(GetDlgItem(dialog, chx1), SW_HIDE);
  Refresh(dialog, d);
}

BOOL FileDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* d = reinterpret_cast<FileDialog*>(DialogParam(dialog));
  switch (message) {
    case WM_INITDIALOG: InitDialog(dialog, *d); return TRUE;
    case WM_COMMAND: {
      const WORD code = HIWORD(static_cast<DWORD>(lParam));
      switch (wParam) {
        case IDOK: Accept(dialog, *d); return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case lst1: {
          const LRESULT i = SendDlgItemMessage(dialog, lst1, LB_GETCURSEL, 0, 0);
          if (i < 0) return TRUE;
          char name[256];
          SendDlgItemMessage(dialog, lst1, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(name));
          SetDlgItemText(dialog, edt1, name);
          if (code == LBN_DBLCLK) Accept(dialog, *d);
          return TRUE;
        }
        case lst2:
          if (code == LBN_DBLCLK) {
            const LRESULT i = SendDlgItemMessage(dialog, lst2, LB_GETCURSEL, 0, 0);
            if (i >= 0 && static_cast<std::size_t>(i) < d->dir_paths.size() &&
                ChangeDir(d->dir_paths[static_cast<std::size_t>(i)])) {
              Refresh(dialog, *d);
            }
          }
          return TRUE;
        case cmb1:
          if (code == CBN_SELCHANGE) {
            const LRESULT i = SendDlgItemMessage(dialog, cmb1, CB_GETCURSEL, 0, 0);
            if (i >= 0 && static_cast<std::size_t>(i) < d->patterns.size())
              d->pattern = d->patterns[static_cast<std::size_t>(i)];
            FillFiles(dialog, *d);
          }
          return TRUE;
        case cmb2:
          if (code == CBN_SELCHANGE) {
            const LRESULT i = SendDlgItemMessage(dialog, cmb2, CB_GETCURSEL, 0, 0);
            if (i >= 0 && static_cast<std::size_t>(i) < d->drives.size()) {
              unsigned count;
              _dos_setdrive(d->drives[static_cast<std::size_t>(i)], &count);
              Refresh(dialog, *d);
            }
          }
          return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

// The Windows 3.1 layout, in pixels of the System font's dialog units (2 x 2).
RECT Dlu(int x, int y, int cx, int cy) { return {2 * x, 2 * y, 2 * (x + cx), 2 * (y + cy)}; }

BOOL RunFileDialog(OPENFILENAME* ofn, bool save) {
  last_error = 0;
  if (!ofn || ofn->lStructSize != sizeof(OPENFILENAME) || !ofn->lpstrFile) {
    last_error = CDERR_STRUCTSIZE;
    return FALSE;
  }
  FileDialog d;
  d.ofn = ofn;
  d.save = save;
  d.start_dir = CurrentDir();
  DialogSetup setup;
  setup.proc = FileDialogProc;
  setup.param = reinterpret_cast<LPARAM>(&d);
  setup.template_name = save ? "FileSave" : "FileOpen";
  // Centred over the owner (or the screen), and its frame and caption wholly on the screen.
  const RECT client = Dlu(0, 0, 268, 134);
  const int screen_w = GetSystemMetrics(SM_CXSCREEN), screen_h = GetSystemMetrics(SM_CYSCREEN);
  RECT over{0, 0, screen_w, screen_h};
  if (HWND owner = ofn->hwndOwner) GetWindowRect(owner, &over);
  const int frame = GetSystemMetrics(SM_CXDLGFRAME),
            top = GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION);
  const int x =
      std::clamp((over.left + over.right - client.right) / 2, frame, std::max(frame, screen_w - frame - client.right));
  const int y =
      std::clamp((over.top + over.bottom - client.bottom) / 2, top, std::max(top, screen_h - frame - client.bottom));
  const char* title = ofn->lpstrTitle ? ofn->lpstrTitle : save ? "名前を付けて保存" : "ファイルを開く";
  const HWND dialog = CreateDialogWindow(ofn->hwndOwner, WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_SYSMENU,
                                         {x, y, x + client.right, y + client.bottom}, title, setup);
  if (!dialog) return FALSE;
  const DWORD text = WS_VISIBLE | SS_LEFT;
  AddDialogControl(dialog, "STATIC", "ファイル名(&N):", 0xFFFF, text, 0, Dlu(6, 6, 90, 9));
  AddDialogControl(dialog, "EDIT", "", edt1, WS_VISIBLE | WS_BORDER | WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL, 0,
                   Dlu(6, 16, 90, 12));
  AddDialogControl(dialog, "LISTBOX", "", lst1,
                   WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_SORT | LBS_NOTIFY, 0, Dlu(6, 32, 90, 68));
  AddDialogControl(dialog, "STATIC", "ディレクトリ(&D):", 0xFFFF, text, 0, Dlu(110, 6, 92, 9));
  AddDialogControl(dialog, "STATIC", "", stc1, WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, Dlu(110, 18, 92, 9));
  AddDialogControl(dialog, "LISTBOX", "", lst2, WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, 0,
                   Dlu(110, 32, 92, 68));
  AddDialogControl(dialog, "STATIC", "ファイルの種類(&T):", 0xFFFF, text, 0, Dlu(6, 104, 90, 9));
  AddDialogControl(dialog, "COMBOBOX", "", cmb1, WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, 0,
                   Dlu(6, 114, 90, 36));
  AddDialogControl(dialog, "STATIC", "ドライブ(&V):", 0xFFFF, text, 0, Dlu(110, 104, 92, 9));
  AddDialogControl(dialog, "COMBOBOX", "", cmb2, WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, 0,
                   Dlu(110, 114, 92, 68));
  AddDialogControl(dialog, "BUTTON", "OK", IDOK, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0,
                   Dlu(212, 6, 50, 14));
  AddDialogControl(dialog, "BUTTON", "ｷｬﾝｾﾙ", IDCANCEL, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, 0,
                   Dlu(212, 24, 50, 14));
  AddDialogControl(dialog, "BUTTON", "読み取り専用(&R)", chx1, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0,
                   Dlu(212, 68, 54, 12));
  const int answer = RunDialog(dialog, ofn->hwndOwner);
  if (ofn->Flags & OFN_NOCHANGEDIR) ChangeDir(d.start_dir);
  return answer == 1;
}

}  // namespace
}  // namespace plat

BOOL GetOpenFileName(OPENFILENAME* ofn) { return plat::RunFileDialog(ofn, false); }
BOOL GetSaveFileName(OPENFILENAME* ofn) { return plat::RunFileDialog(ofn, true); }
DWORD CommDlgExtendedError() { return plat::last_error; }
