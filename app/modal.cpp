// A message from the string table and a modal dialog: see modal.h.
#include "app/modal.h"

#include "app/globals.h"
#include "win16/kernel.h"

void ShowMessage(HWND owner, UINT id, LPCSTR caption) {
  LoadString(ProgramInstance, id, MessageText, sizeof MessageText);
  MessageBox(owner, MessageText, caption, MB_OK | MB_ICONINFORMATION);
}

int RunModalDialog(LPCSTR name, HWND owner, DLGPROC procedure) {
  FARPROC instance = MakeProcInstance((FARPROC)procedure, ProgramInstance);
  const int result = DialogBox(ProgramInstance, name, owner, (DLGPROC)instance);
  FreeProcInstance(instance);
  return result;
}
