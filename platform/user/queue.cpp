// The message queue of the process: posted messages in order, then the quit
// message, then input from the display, then WM_PAINT, so that painting
// comes only when nothing else is waiting. Before it waits the process shows
// everything drawn and answers the inspection signal.
#include "display/display.h"
#include "user/inspect.h"
#include "user/user.h"
#include "win16/shell.h"

namespace plat {
namespace {

bool Matches(const MSG& m, HWND filter, UINT first, UINT last) {
  if (filter && m.hwnd != filter) return false;
  if (first == 0 && last == 0) return true;
  return m.message >= first && m.message <= last;
}

bool Peek(MSG* out, HWND filter, UINT first, UINT last, bool remove) {
  User& user = TheUser();
  for (;;) {
    for (auto it = user.queue.begin(); it != user.queue.end(); ++it) {
      if (!Matches(*it, filter, first, last)) continue;
      *out = *it;
      if (remove) user.queue.erase(it);
      return true;
    }
    if (user.quit && !filter && Matches({nullptr, WM_QUIT, 0, 0, 0, {0, 0}, 0}, nullptr, first, last)) {
      *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(user.quit_code), 0, 0, {0, 0}, 0};
      if (remove) user.quit = false;
      return true;
    }
    const std::size_t before = user.queue.size();
    DispatchInput();
    if (user.queue.size() != before) continue;
    // Painting: a window whose frame alone is stale is drawn here and now.
    while (Window* w = NextToPaint()) {
      if (Empty(w->update)) {
        Send(w, WM_NCPAINT, 1, 0);
        w->nc_dirty = false;
        continue;
      }
      const MSG paint{w->hwnd, WM_PAINT, 0, 0, TheDisplay().now(), {0, 0}, 0};
      if (!Matches(paint, filter, first, last)) break;
      *out = paint;
      return true;
    }
    return false;
  }
}

}  // namespace
}  // namespace plat

using plat::TheUser;

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return plat::Send(TheUser().Find(hwnd), message, wParam, lParam);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd && !IsWindow(hwnd)) return FALSE;
  // Another program's window: only dropped files reach it, through the desktop.
  if (plat::Window* w = TheUser().Find(hwnd); w && w->foreign) {
    return message == WM_DROPFILES && plat::PostFilesToForeign(w, HGLOBAL(static_cast<WORD>(wParam)));
  }
  const DWORD now = plat::HasDisplay() ? plat::TheDisplay().now() : 0;
  TheUser().queue.push_back(MSG{hwnd, message, wParam, lParam, now, {0, 0}, 0});
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  TheUser().quit = true;
  TheUser().quit_code = exitCode;
}

BOOL GetMessage(LPMSG msg, HWND hwnd, UINT first, UINT last) {
  for (;;) {
    if (plat::Peek(msg, hwnd, first, last, true)) return msg->message != WM_QUIT;
    plat::PresentDirty(true);
    plat::AnswerInspection();
    plat::TheDisplay().Wait();
  }
}

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove) {
  if (plat::Peek(msg, hwnd, first, last, remove & PM_REMOVE)) return TRUE;
  // Nothing: a loop that polls shows what it drew and lets a moment pass
  // rather than spin.
  if (plat::HasDisplay()) {
    plat::PresentDirty(true);
    plat::AnswerInspection();  // a polling loop (a drag) can be looked at too
    plat::TheDisplay().Pause();
  }
  return FALSE;
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  const int count = static_cast<int>(msg->platformChars >> 24);
  if (count == 0) return FALSE;
  // The characters come next, before anything already waiting.
  const UINT message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
  auto& queue = TheUser().queue;
  for (int i = count - 1; i >= 0; --i) {
    const WPARAM c = (msg->platformChars >> (8 * i)) & 0xFF;
    queue.push_front(MSG{msg->hwnd, message, c, msg->lParam, msg->time, msg->pt, 0});
  }
  return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}
