// The drive and directory calls of DOS: the current drive, the current
// directory of each drive (changed by one step where a walk goes), the
// drive types and the critical-error mode.
#include "dos/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "dos/names.h"
#include "text/sjis.h"

using plat::dos::TheDos;

void _dos_getdrive(unsigned* drive) {
  if (drive) *drive = static_cast<unsigned>(TheDos().current_drive() + 1);
}

void _dos_setdrive(unsigned drive, unsigned* drives) {
  if (drive >= 1 && drive <= 26 && TheDos().drive(static_cast<int>(drive) - 1)) {
    TheDos().set_current_drive(static_cast<int>(drive) - 1);
  }
  if (drives) *drives = 26;
}

LPSTR _getdcwd(int drive, LPSTR buffer, int size) {
  plat::dos::Dos& dos = TheDos();
  const int d = drive == 0 ? dos.current_drive() : drive - 1;
  if (!buffer || size <= 0 || !dos.drive(d)) return nullptr;
  plat::dos::DosPath p{d, dos.cwd(d)};
  std::string host;
  if (dos.ToHost(p, host) != 0 || !dos.List(host, false)) return nullptr;  // a drive that is not ready
  const std::string text = plat::dos::Dos::Format(p);
  if (static_cast<int>(text.size()) >= size) return nullptr;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return buffer;
}

LPSTR _getcwd(LPSTR buffer, int size) { return _getdcwd(0, buffer, size); }

int _chdir(LPCSTR path) {
  plat::dos::Dos& dos = TheDos();
  if (!path) return -1;
  if (dos.StepTo(path)) return 0;  // a walk's step
  plat::dos::DosPath p;
  if (!dos.Parse(path, p)) return -1;
  std::string host;
  const plat::dos::Entry* e = nullptr;
  if (dos.ToHost(p, host, &e) != 0) return -1;
  if (e && !(e->attrib & _A_SUBDIR)) return -1;
  if (!e && !dos.List(host, false)) return -1;  // a root that is not there
  dos.set_cwd(p.drive, std::move(p.parts), std::move(host));
  return 0;
}

UINT GetDriveType(int drive) {
  const plat::dos::Drive* d = TheDos().drive(drive);
  return d && !d->own ? d->type : 0;
}

UINT SetErrorMode(UINT mode) {
  const UINT old = TheDos().error_mode;
  TheDos().error_mode = mode;
  return old;
}
