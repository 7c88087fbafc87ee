// The program's globals and their start values.
#include "app/globals.h"

// Defines the state shared across the program. Objects without an initializer start zeroed, so
// paths are empty and handles null until start-up fills them.
HINSTANCE ProgramInstance;
HWND MainWindow;
char ModulePath[256];
char CurrentResultPath[256];
char CurrentResultName[256];
short StartWithSearch = 0;
short HistoryShown = 0;
short ListModified = 0;
char MessageText[256];
char LineBuffer[256];

char DropPath[256];
AppSlot SlotBackup;

HFONT ListFont;
HFONT ButtonFont;

// Starts with five lines and a minimum width of 353; the first layout replaces the zeros with
// measured sizes.
MainLayout WindowLayout = {0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 353, 0};

// Row 6 is the list, so it gets the first focus.
short CurrentControl = 6;
short SlotRightClick = 0;
short DragArmed = 0;

short ResultOrder = 1;

char SearchPattern[256];
BYTE DriveMarks[26];
HGLOBAL StartDirBlock;
int SelectedEntries[27];
LONG SelectedCount = 0;
short KeepList = 0;
short FastMode = 0;

LONG FoundCount;
unsigned long long FoundBytes;

AppSlot AppSlots[3];
short SlotTrust[3];
char SlotOrigin[256];
HICON SlotIcons[3];
short SlotIconOwned[3];
HICON SharedDosIcon;

AppSlot SlotEditCopy;
HICON IconChoices[64];
WORD IconChoiceCount;
