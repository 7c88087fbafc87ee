// The inspection hook: see inspect.h.
#include "user/inspect.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "display/display.h"
#include "gdi/gdi.h"
#include "text/sjis.h"
#include "user/menu.h"

namespace plat {
namespace {

std::atomic<bool> inspect_requested{false};  // set by the signal, answered at a wait

void OnSignal(int) {
  inspect_requested = true;
  // The flag is set before the wake, so the wait that this ends already finds the request.
  if (HasDisplay()) TheDisplay().Wake();
}

// Gives the four edges, not a position and a size: a window 100 wide and 50 high at 10,20 comes
// out as [10,20,110,70].
std::string Rect(const RECT& r) {
  return "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + "]";
}

// Calls itself for popups, so submenus nest as "items" arrays. A handle that finds no menu gives
// an empty array, which keeps the JSON well formed.
std::string MenuJson(HMENU handle) {
  Menu* m = FindMenu(handle);
  if (!m) return "[]";
  std::string out = "[";
  for (const MenuItem& i : m->items) {
    if (out.size() > 1) out += ",";
    out += "{\"text\":" + JsonString(i.text) + ",\"id\":" + std::to_string(i.id) +
           ",\"separator\":" + ((i.flags & MF_SEPARATOR) ? "true" : "false") +
           ",\"checked\":" + ((i.flags & MF_CHECKED) ? "true" : "false") +
           ",\"grayed\":" + ((i.flags & MF_GRAYED) ? "true" : "false");
    if (i.flags & MF_POPUP) out += ",\"items\":" + MenuJson(i.popup);
    out += "}";
  }
  return out + "]";
}

// Writes the window's object and then those of its children after it, in one flat list; "parent"
// is what ties them together. The caller puts the comma before the first object, and this function
// puts one before each child's.
void AddWindow(Window* w, std::string& out) {
  User& user = TheUser();
  const RECT s = ScreenRect(w);
  const POINT o = ClientOrigin(w);
  const RECT c = ClientArea(w);
  // The client rectangle is moved to its screen origin: an origin of 104,142 and a client area of
  // 200 by 100 give [104,142,304,242]. The text ends in a comma on purpose, so that further fields
  // can follow.
  out += "{\"handle\":" + std::to_string(w->hwnd.value) + ",\"parent\":" + std::to_string(w->parent.value) +
         ",\"owner\":" + std::to_string(w->owner.value) + ",\"class\":" + JsonString(w->cls->name) +
         ",\"id\":" + std::to_string(static_cast<std::int16_t>(w->id)) + ",\"text\":" + JsonString(w->text) +
         ",\"rect\":" + Rect(s) + ",\"client\":" + Rect({o.x, o.y, o.x + c.right - c.left, o.y + c.bottom - c.top}) +
         ",\"style\":" + std::to_string(w->style) + ",\"exstyle\":" + std::to_string(w->ex_style) +
         ",\"visible\":" + (ReallyVisible(w) ? "true" : "false") +
         ",\"enabled\":" + ((w->style & WS_DISABLED) ? "false" : "true") +
         ",\"focused\":" + (user.focus == w->hwnd ? "true" : "false") +
         ",\"active\":" + (user.active == w->hwnd ? "true" : "false") + ",";
  // Inspectors are registered under upper-case names, so the class name is folded the same way for
  // the lookup.
  std::string upper = w->cls->name;
  for (auto& ch : upper) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 0x20);
  }
  // An inspector has to leave a comma as the last character, even after its last field, because
  // that character is overwritten below.
  if (auto it = user.inspectors.find(upper); it != user.inspectors.end()) it->second(*w, out);
  if (!w->child() && w->menu) out += "\"menu\":" + MenuJson(w->menu) + ",";
  // Turns the last comma into the closing brace. This works without an inspector or a menu too,
  // since the common fields end in a comma.
  out.back() = '}';
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
    if (Window* c2 = user.Find(*it)) {
      out += ",";
      AddWindow(c2, out);
    }
  }
}

// The temporary file lies beside the final one, so the rename stays within one directory and
// replaces the old file in one step. On a failure before that, the old file is left as it was.
bool WriteAtomically(const std::string& path, const std::string& data) {
  const std::string temp = path + ".part";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // Closing flushes what is still buffered, so a full disk may show only here. The close comes
  // first in the test so that the file is closed after a short write as well.
  if (std::fclose(f) != 0 || !ok) return false;
  return std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace

std::string JsonString(const std::string& sjis) {
  std::string utf8;
  if (auto whole = sjis::ToUtf8(sjis)) {
    utf8 = *whole;
  } else {
    // Character by character, with a replacement for what has no form.
    for (std::size_t pos = 0; pos < sjis.size();) {
      const std::size_t n = sjis::CharLength(sjis, pos);
      auto part = sjis::ToUtf8(std::string_view(sjis).substr(pos, n));
      utf8 += part ? *part : "\xEF\xBF\xBD";
      pos += n;
    }
  }
  std::string out = "\"";
  for (unsigned char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// One inspector a class: registering the same name again replaces the earlier one.
void RegisterInspector(const std::string& class_name_upper, Inspector inspector) {
  TheUser().inspectors[class_name_upper] = std::move(inspector);
}

std::string WindowsJson() {
  User& user = TheUser();
  std::string out = "{\"windows\":[";
  // A handle that no longer finds its window is skipped, so the comma depends on what was written
  // and not on the place in the list.
  bool first = true;
  for (auto it = user.top_levels.rbegin(); it != user.top_levels.rend(); ++it) {
    if (Window* w = user.Find(*it)) {
      if (!first) out += ",";
      first = false;
      AddWindow(w, out);
    }
  }
  const Image* cursor = TheGdi().FindImage(user.cursor.value, HandleKind::Cursor);
  out +=
      "],\"cursor\":" + JsonString(cursor ? cursor->name : "") + ",\"capture\":" + std::to_string(user.capture.value) +
      ",\"focus\":" + std::to_string(user.focus.value) + ",\"active\":" + std::to_string(user.active.value) +
      ",\"desktopFocus\":" + (user.desktop_focus ? "true" : "false") +
      ",\"inputMethod\":" + (HasDisplay() && TheDisplay().HasInputMethod() ? "true" : "false") + ",\"desktopDrop\":\"";
  // The last block made of files another program dropped, as hex bytes.
  static const char hex[] = "0123456789abcdef";
  // Two digits a byte, high half first: 0x0A gives "0a".
  for (unsigned char c : user.desktop_drop) {
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  out += "\"}\n";
  return out;
}

void InstallInspectionSignal() {
  const char* dir = std::getenv("TAMROD_INSPECT");
  // Without a directory the signal keeps the action it had.
  if (!dir || !*dir) return;
  TheUser();  // made here, never inside the handler
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  // Lets system calls that can be restarted go on after the signal, where they would otherwise
  // fail with EINTR.
  sa.sa_flags = SA_RESTART;
  sigaction(SIGUSR1, &sa, nullptr);
}

void AnswerInspection() {
  // The request is cleared before the files are written: a signal that comes during the writing is
  // kept for the next wait, and several before one wait give one answer.
  if (!inspect_requested.exchange(false)) return;
  const char* dir = std::getenv("TAMROD_INSPECT");
  if (!dir || !*dir) return;
  const std::string base = dir;
  WriteAtomically(base + "/windows.json", WindowsJson());
  // The picture needs a display; windows.json is written without one too, and before the picture.
  if (HasDisplay()) {
    const Surface screen = ComposeScreen(TheDisplay().width(), TheDisplay().height());
    const std::string temp = base + "/screen.png.part";
    if (WritePng(screen, temp)) std::rename(temp.c_str(), (base + "/screen.png").c_str());
  }
}

}  // namespace plat
