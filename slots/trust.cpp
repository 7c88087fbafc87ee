// Slot programs from result files. A result file carries its three slot
// records, and opening any line with no program of its own starts slot 1:
// a result file received from somebody else could otherwise start any
// program at a key press. Its slots start only after the user has seen
// the command line and the file it came from, and said yes.
#include "slots/trust.h"

#include "app/globals.h"
#include "listfile/datafile.h"
#include "res/resource.h"
#include "search/textutil.h"

void MarkSlotsFromFile(LPCSTR file) {
  int i;

  CopyText(SlotOrigin, sizeof SlotOrigin, file);
  for (i = 0; i < 3; i++) {
    const AppSlot* s = &AppSlots[i];
    SlotTrust[i] = (short)((s->commandLine[0] == '\0' || IsTrustedSlot(s)) ? SLOT_OWN : SLOT_ASK);
  }
}

BOOL ConfirmSlot(HWND owner, int slot) {
  char question[768];  // the text, the file and the command line: up to 255 bytes each

  if (SlotTrust[slot] == SLOT_OWN) return TRUE;
  if (SlotTrust[slot] == SLOT_REFUSED) return FALSE;
  LoadString(ProgramInstance, IDS_SLOTFROMFILE, MessageText, sizeof MessageText);
  FormatText(question, sizeof question, MessageText, SlotOrigin, AppSlots[slot].commandLine);
  // No is the default: Enter, pressed to open the next line, starts nothing.
  if (MessageBox(owner, question, "Tamrod", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES) {
    SlotTrust[slot] = SLOT_OWN;
    return TRUE;
  }
  SlotTrust[slot] = SLOT_REFUSED;
  return FALSE;
}
