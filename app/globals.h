// Every global of the program, declared once. Each instance of the program
// has its own copy; they all live as long as the instance. The definitions
// are in globals.cpp.
#pragma once

#include "slots/appslot.h"
#include "win16/gdi.h"
#include "win16/user.h"

// Start-up and the main window.
extern HINSTANCE ProgramInstance;
extern HWND MainWindow;
extern char ModulePath[256];         // the program's own executable
extern char CurrentResultPath[256];  // the result file of the list
extern char CurrentResultName[256];  // its name part, shown in the caption
extern short StartWithSearch;        // started with "/I"
extern short HistoryShown;           // the list shows the saved result files
extern short ListModified;           // changed since the last save or open
extern char MessageText[256];        // string-table texts are loaded here to be shown
extern char LineBuffer[256];         // work buffer; holds nothing from one operation to the next

// Files dropped on the main window.
extern char DropPath[256];
extern AppSlot SlotBackup;

// The controls of the main window: one row per control, index = id - 200,
// ended by a row whose end marker is -1.
struct ChildControl {
  short endMarker;
  HWND window;
  LPCSTR className;
  LPCSTR text;
  DWORD style;
  short x, y, width, height;
  WORD id;
  void* createData;
  WINDOWPROC subclassProc;
  WINDOWPROC previousProc;
};
extern ChildControl ChildControlTable[8];

// The two fonts of the main window's controls.
extern HFONT ListFont;    // the result list
extern HFONT ButtonFont;  // the three push buttons

// The layout of the main window, in pixels.
struct MainLayout {
  short textHeight;
  short lineCount;
  short listWidth, listHeight;
  short windowWidth, windowHeight;
  short captionHeight;
  short menuHeight;
  short frameHeight;  // the rest of the vertical non-client size
  short frameWidth;   // the whole horizontal non-client size
  short minimumWidth;
  short minimumHeight;
};
extern MainLayout WindowLayout;

extern short CurrentControl;  // the control that last had the keyboard; gets the focus back
extern short SlotRightClick;  // the last release on a slot button was the right button's
extern short DragArmed;       // the left button went down in the list; a move starts a drag

// The result list.
extern short ResultOrder;  // 1: lines in path form; 2: in name form

// The search criteria, kept for the instance's life.
extern char SearchPattern[256];
extern BYTE DriveMarks[26];      // in the dialog: drive types; after OK: 1 for each drive to search
extern HGLOBAL StartDirBlock;    // 26 slots of 256 bytes: each drive's start directory
extern int SelectedEntries[27];  // the drive list positions selected at the last OK
extern LONG SelectedCount;
extern short KeepList;  // the current list stays and new hits are added
extern short FastMode;  // no path and no running count while searching

// The last search run. Wide enough for any tree a Linux machine holds.
extern LONG FoundCount;
extern unsigned long long FoundBytes;

// The application slots 1 to 3, and the icons their buttons show.
extern AppSlot AppSlots[3];
// Whether a slot's program may start: SLOT_OWN (registered by the user, or
// saved by the user with it), SLOT_ASK (read from a result file that came
// from elsewhere: the user is asked first), SLOT_REFUSED (the user said no).
extern short SlotTrust[3];
extern char SlotOrigin[256];  // the result file the slots were read from
extern HICON SlotIcons[3];
extern short SlotIconOwned[3];  // the icon was extracted from a file: the program destroys it
extern HICON SharedDosIcon;     // DosIcon, loaded once and shared by every slot that shows it

// The registration dialog: the record it edits, and the icons of its picker.
extern AppSlot SlotEditCopy;
extern HICON IconChoices[64];
extern WORD IconChoiceCount;
