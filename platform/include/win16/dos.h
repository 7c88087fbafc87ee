// DOS: drives over Linux directories, the current drive and directory of
// each drive, the 8.3 listing (find first and find next), files by handle
// (OpenFile and the _l functions), text-mode streams, temporary files, the
// critical-error mode. Paths are DOS paths in Shift-JIS: a drive letter,
// backslashes, 8.3 names; at most 255 bytes, or the call fails.
// The C runtime's names (chdir, fopen ...) are Linux's own here, so the
// DOS services carry the runtime's underscore names or a dos_ prefix.
#pragma once

#include <cstdint>

#include "win16/types.h"

// The platform's libraries export every function declared here (core/api.h).
#pragma GCC visibility push(default)

// Attribute bits of a listing entry
inline constexpr BYTE _A_NORMAL = 0x00;
inline constexpr BYTE _A_RDONLY = 0x01;
inline constexpr BYTE _A_HIDDEN = 0x02;
inline constexpr BYTE _A_SYSTEM = 0x04;
inline constexpr BYTE _A_SUBDIR = 0x10;
inline constexpr BYTE _A_ARCH = 0x20;

// DOS error numbers
inline constexpr unsigned ERROR_FILE_NOT_FOUND = 2;
inline constexpr unsigned ERROR_PATH_NOT_FOUND = 3;
inline constexpr unsigned ERROR_ACCESS_DENIED = 5;
inline constexpr unsigned ERROR_NO_MORE_FILES = 18;

// One entry of a listing. `reserved` holds the listing's place between calls.
struct find_t {
  char reserved[21];
  BYTE attrib;
  WORD wr_time;
  WORD wr_date;
  std::uint64_t size;  // wider than DOS's 32 bits: Linux files pass 4 GB
  char name[13];
};

unsigned _dos_findfirst(LPCSTR pattern, unsigned attributes, find_t* entry);
unsigned _dos_findnext(find_t* entry);
// A listing level of the platform's own, for a caller that walks many
// directories and needs the status of a few entries: with _A_NAMESONLY
// among the attributes, entries come with their names and the attributes
// that tell directories, hidden and system entries apart, and mostly
// without a look at each file; _dos_findstatus then gives the entry just
// found its size, time and read-only bit (ERROR_FILE_NOT_FOUND when it is
// gone meanwhile).
inline constexpr unsigned _A_NAMESONLY = 0x8000;
unsigned _dos_findstatus(find_t* entry);
// As _dos_findfirst; with _A_NAMESONLY, the entries that are no directories
// and match `status_for` (a DOS pattern, or nullptr) come with their status
// already, here and in the listings read ahead of the walk.
unsigned _dos_findfirstex(LPCSTR pattern, unsigned attributes, LPCSTR status_for, find_t* entry);

// Drives: 1 = A. Selecting a drive that is not mapped leaves the current one.
void _dos_getdrive(unsigned* drive);
void _dos_setdrive(unsigned drive, unsigned* drives);
// The current directory: of the current drive, or of drive `drive` (1 = A, 0 = current),
// as a full DOS path such as C:\DOS. Nullptr when it cannot be had (a drive not ready).
LPSTR _getcwd(LPSTR buffer, int size);
LPSTR _getdcwd(int drive, LPSTR buffer, int size);
// Changes the current directory of the path's drive (not the current drive); 0 on success, -1 else.
int _chdir(LPCSTR path);

inline constexpr UINT DRIVE_NO_ROOT_DIR = 1;  // mapped, but its folder cannot be read
inline constexpr UINT DRIVE_REMOVABLE = 2;
inline constexpr UINT DRIVE_FIXED = 3;
inline constexpr UINT DRIVE_REMOTE = 4;
UINT GetDriveType(int drive);  // 0 = A; 0 for a drive that is not mapped, 1 for one whose folder cannot be read

// Files
using HFILE = int;
inline constexpr HFILE HFILE_ERROR = -1;
inline constexpr UINT OF_READ = 0x0000;
inline constexpr UINT OF_WRITE = 0x0001;
inline constexpr UINT OF_READWRITE = 0x0002;
inline constexpr UINT OF_DELETE = 0x0200;
inline constexpr UINT OF_CREATE = 0x1000;
inline constexpr UINT OF_EXIST = 0x4000;

struct OFSTRUCT {
  BYTE cBytes;
  BYTE fFixedDisk;
  UINT nErrCode;
  BYTE reserved[4];
  char szPathName[256];  // the fully qualified DOS path; as long as the program's paths
};

HFILE OpenFile(LPCSTR path, OFSTRUCT* of, UINT style);
HFILE _lopen(LPCSTR path, int mode);
HFILE _lcreat(LPCSTR path, int attributes);
UINT _lread(HFILE file, void* buffer, UINT count);
UINT _lwrite(HFILE file, const void* buffer, UINT count);
LONG _llseek(HFILE file, LONG offset, int origin);
HFILE _lclose(HFILE file);

// Locking a file by handle, as the C runtime's _locking: the whole file,
// whatever the byte count; _LK_LOCK waits up to ten seconds.
inline constexpr int _LK_UNLCK = 0;
inline constexpr int _LK_LOCK = 1;
int _locking(HFILE file, int mode, long bytes);

// Text-mode streams: "\n" is written as CR LF; a CR right before an LF is
// dropped on reading; a line is read into n bytes as the C runtime reads it
// (at most n - 1 bytes, ending after the LF). dos_fclose of a stream that
// wrote answers -1 when any write, the flush or the sync failed.
struct DOSFILE;
DOSFILE* dos_fopen(LPCSTR path, LPCSTR mode);  // "r", "w" or "a"
LPSTR dos_fgets(LPSTR buffer, int size, DOSFILE* file);
int dos_fputs(LPCSTR text, DOSFILE* file);  // 0, or -1 when it was not written
int dos_fprintf(DOSFILE* file, LPCSTR format, ...);
int dos_fclose(DOSFILE* file);
// A file replaced whole: the stream writes a new file beside the one the path
// names (beside a link's target, so that the link stays), which takes that
// file's place, with its permissions, at dos_fcommit only when everything
// was written and synced; dos_fcommit answers 0, or -1 with the old file as
// it was. The stream is closed either way; dos_fclose instead gives it up.
DOSFILE* dos_freplace(LPCSTR path);
int dos_fcommit(DOSFILE* file);
int dos_rename(LPCSTR from, LPCSTR to);
int dos_remove(LPCSTR path);

// Temporary files
BYTE GetTempDrive(char drive);
int GetTempFileName(BYTE drive, LPCSTR prefix, UINT unique, LPSTR buffer);

inline constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;
UINT SetErrorMode(UINT mode);

#pragma GCC visibility pop
