// The test driver: see driver.h.
#include "testing/driver.h"

#include <cstdio>
#include <cstdlib>

#include "text/sjis.h"
#include "user/user.h"

namespace plat::testing {
namespace {

// Lets a test script act as the user of a program in the same process. One turn flag,
// program_turn_, passes between two threads: Resume hands it to the program and blocks, and Idle,
// which the display calls when the program waits, hands it back. The input methods inject an event
// and then call RunUntilIdle, which alternates Resume with FireHooks until no hook fires. Without
// Start there is no second thread, and Resume pumps messages on the caller's thread instead.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 0x20);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 0x20);
    if (x != y) return false;
  }
  return true;
}

// Depth first, a parent before its children, so a hook that matches both gets the outer window
// first. Handles that no longer resolve are skipped.
void Collect(Window* w, std::vector<Window*>& out) {
  out.push_back(w);
  for (HWND h : w->children) {
    if (Window* c = TheUser().Find(h)) Collect(c, out);
  }
}

// What a key types, as the keyboard would give it.
std::string TextOfKey(WORD vk, bool shift, bool ctrl) {
  if (vk >= 'A' && vk <= 'Z') {
    // Ctrl with a letter types a control character: 'C' gives 'C' - 'A' + 1 = 3. Ctrl takes
    // precedence over Shift here.
    if (ctrl) return std::string(1, static_cast<char>(vk - 'A' + 1));
    return std::string(1, static_cast<char>(shift ? vk : vk + 0x20));
  }
  if (vk >= '0' && vk <= '9' && !ctrl) return std::string(1, static_cast<char>(vk));
  switch (vk) {
    case VK_SPACE: return " ";
    case VK_RETURN: return "\r";
    case VK_TAB: return "\t";
    case VK_BACK: return "\b";
    case VK_ESCAPE: return "\x1b";
  }
  return "";
}

}  // namespace

Driver::Driver() {
  auto display = std::make_unique<HeadlessDisplay>();
  // SetDisplay takes ownership below, so this raw pointer is how the driver goes on reaching the
  // display.
  display_ = display.get();
  display_->set_waiter([this] { Idle(); });
  // A polling loop of the program (a drag) gives the test its turn too.
  display_->set_pauser([this] {
    // On another thread Idle would take its modal-loop branch, which aborts when no hook fires and
    // no input is queued; a mere pause must not end the test that way.
    if (started_ && std::this_thread::get_id() == program_.get_id()) Idle();
  });
  // A hook fires once a window; a handle given again later is another window.
  display_->set_destroyed_observer([this](HWND hwnd) {
    for (Hook& hook : hooks_) hook.fired.erase(hwnd.value);
  });
  SetDisplay(std::move(display));
}

Driver::~Driver() {
  if (started_ && !finished_) {
    // Close whatever is open, then let the program's loop end.
    for (int round = 0; round < 10 && !finished_; ++round) {
      // A copy, because DestroyWindow changes the list being walked. Each round then posts a quit
      // and gives the program a turn, as it may open new windows or sit in a nested loop that
      // takes one quit for itself.
      const std::vector<HWND> tops = TheUser().top_levels;
      for (HWND h : tops) DestroyWindow(h);
      PostQuitMessage(0);
      Resume();
    }
    if (!finished_) {
      std::fprintf(stderr, "test driver: the program did not end when its windows were closed\n");
      // Joining a thread that still waits for its turn would block forever, so a stuck program
      // ends the process with a message instead.
      std::abort();
    }
  }
  if (program_.joinable()) program_.join();
  // The callbacks capture this, and the display belongs to someone else, so they are taken off
  // before the driver goes. The join comes first, since the program needs the waiter until it
  // ends.
  display_->set_waiter(nullptr);
  display_->set_pauser(nullptr);
  display_->set_destroyed_observer(nullptr);
}

void Driver::Start(WinMainProc main, std::string command_line, int show) {
  started_ = true;
  program_ = std::thread([this, main, command_line, show]() mutable {
    {
      std::unique_lock lock(mutex_);
      // The program holds here until the first Resume, which comes after program_ has been
      // assigned. Idle compares thread ids with program_, so main must not run earlier.
      turn_changed_.wait(lock, [&] { return program_turn_; });
    }
    // The lambda is mutable so that main gets a writable command line; the captured copy lives as
    // long as the thread's function.
    const int code = main(HINSTANCE(), HINSTANCE(), command_line.data(), show);
    std::lock_guard lock(mutex_);
    exit_code_ = code;
    finished_ = true;
    // The last hand-over: without it the Resume that is waiting for the turn would never return.
    program_turn_ = false;
    turn_changed_.notify_all();
  });
  RunUntilIdle();
}

void Driver::Idle() {
  if (!started_ || std::this_thread::get_id() != program_.get_id()) {
    // The test's own thread waits only inside a modal loop it started: hooks
    // may act there; a wait that nothing can end is a broken test.
    if (!FireHooks() && !display_->HasInput()) {
      std::fprintf(stderr, "test driver: waiting for input that the test never gives\n");
      std::abort();
    }
    // Returning lets the modal loop look at its queue again, where a hook's action or pending
    // input may have left something to do.
    return;
  }
  std::unique_lock lock(mutex_);
  program_turn_ = false;
  turn_changed_.notify_all();
  // The wait releases the mutex while it sleeps, so the test's thread can take it in Resume. The
  // predicate also covers spurious wake-ups.
  turn_changed_.wait(lock, [&] { return program_turn_; });
}

void Driver::Resume() {
  if (!started_) {
    Pump();
    return;
  }
  std::unique_lock lock(mutex_);
  // Once main has returned, nobody is left to clear program_turn_, and the wait below would hang.
  if (finished_) return;
  program_turn_ = true;
  turn_changed_.notify_all();
  turn_changed_.wait(lock, [&] { return !program_turn_; });
}

void Driver::Pump() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The quit code is kept as the exit code, but finished_ stays false: it is set when a
      // program's main returns.
      exit_code_ = static_cast<int>(msg.wParam);
      break;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  PresentDirty(true);
}

void Driver::RunUntilIdle() {
  do {
    // A hook's action can leave new messages or open further windows, so the program gets another
    // turn after each pass that fired something.
    Resume();
  } while (!finished_ && FireHooks());
}

bool Driver::FireHooks() {
  bool fired = false;
  // By index: a hook may add hooks, and the vector moves when it grows.
  for (std::size_t i = 0; i < hooks_.size(); ++i) {  // NOLINT(modernize-loop-convert)
    std::vector<Window*> all;
    for (HWND h : TheUser().top_levels) {
      if (Window* w = TheUser().Find(h)) Collect(w, all);
    }
    for (Window* w : all) {
      Hook& hook = hooks_[i];
      // A hidden window is passed over without being marked, so the hook can still fire once it is
      // shown.
      if (hook.fired.count(w->hwnd.value) || !ReallyVisible(w)) continue;
      if (!hook.match.class_name.empty() && !SameText(hook.match.class_name, w->cls->name)) continue;
      if (!hook.match.caption.empty() && hook.match.caption != w->text) continue;
      if (!hook.match.dialog.empty() && !SameText(hook.match.dialog, w->dialog_template)) continue;
      // Marked before the action runs: an action that clicks or types calls RunUntilIdle, which
      // comes back into FireHooks and would otherwise fire the same hook on the same window again.
      hook.fired.insert(w->hwnd.value);
      const auto action = hook.action;  // the hook may add hooks
      action(w->hwnd);
      fired = true;
      // The action may have destroyed windows, leaving dangling pointers in the list. Stopping
      // here is enough, because the true result makes RunUntilIdle come round again for other
      // matches.
      break;
    }
  }
  return fired;
}

void Driver::When(WindowMatch match, std::function<void(HWND)> hook) {
  hooks_.push_back({std::move(match), std::move(hook), {}});
}

POINT Driver::ScreenPoint(HWND hwnd, int x, int y) const {
  RECT c;
  GetClientRect(hwnd, &c);
  // Each axis is chosen by itself: in a 200 by 100 client area, x = -1 and y = 10 give (100, 10).
  POINT p{x < 0 ? c.right / 2 : x, y < 0 ? c.bottom / 2 : y};
  ClientToScreen(hwnd, &p);
  return p;
}

void Driver::MoveTo(POINT screen) {
  InputEvent e;
  e.kind = InputEvent::Kind::MouseMove;
  e.pos = screen;
  display_->Inject(e);
  RunUntilIdle();
}

void Driver::Button(bool down, int button) {
  InputEvent e;
  e.kind = down ? InputEvent::Kind::ButtonDown : InputEvent::Kind::ButtonUp;
  e.pos = display_->pointer();
  e.button = button;
  display_->Inject(e);
  RunUntilIdle();
}

void Driver::Wheel(int notches) {
  InputEvent e;
  e.kind = InputEvent::Kind::Wheel;
  e.pos = display_->pointer();
  e.wheel = notches;
  display_->Inject(e);
  RunUntilIdle();
}

void Driver::Press(int button) { Button(true, button); }
void Driver::Release(int button) { Button(false, button); }

void Driver::ClickAt(POINT screen, int button) {
  MoveTo(screen);
  Press(button);
  Release(button);
  display_->Advance(600);  // so that the next click is not taken as the second of a double click
}

void Driver::Click(HWND hwnd, int x, int y, int button) { ClickAt(ScreenPoint(hwnd, x, y), button); }

void Driver::DoubleClick(HWND hwnd, int x, int y) {
  MoveTo(ScreenPoint(hwnd, x, y));
  // No time is advanced between the two presses, so they can count as a double click; the advance
  // at the end keeps a later click apart from them.
  Press();
  Release();
  Press();
  Release();
  display_->Advance(600);
}

void Driver::Drag(POINT from, POINT to, int steps) {
  MoveTo(from);
  Press();
  for (int i = 1; i <= steps; ++i) {
    // Multiplying before dividing keeps the rounding small and lands the last step exactly on the
    // target: from x = 10 to 21 in 4 steps gives 12, 15, 18, 21.
    MoveTo({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
  }
  Release();
}

void Driver::KeyDown(WORD vk, std::string text) {
  InputEvent e;
  e.kind = InputEvent::Kind::KeyDown;
  e.vk = vk;
  e.text = std::move(text);
  display_->Inject(e);
  RunUntilIdle();
}

void Driver::KeyUp(WORD vk) {
  InputEvent e;
  e.kind = InputEvent::Kind::KeyUp;
  e.vk = vk;
  display_->Inject(e);
  RunUntilIdle();
}

void Driver::Key(WORD vk, unsigned modifiers) {
  if (modifiers & kShift) KeyDown(VK_SHIFT);
  if (modifiers & kCtrl) KeyDown(VK_CONTROL);
  if (modifiers & kAlt) KeyDown(VK_MENU);
  KeyDown(vk, TextOfKey(vk, modifiers & kShift, modifiers & kCtrl));
  KeyUp(vk);
  // Released in the reverse order of pressing, so the modifiers are still down when the main key
  // goes up.
  if (modifiers & kAlt) KeyUp(VK_MENU);
  if (modifiers & kCtrl) KeyUp(VK_CONTROL);
  if (modifiers & kShift) KeyUp(VK_SHIFT);
}

void Driver::Type(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t n = sjis::CharLength(text, pos);
    const auto c = static_cast<unsigned char>(text[pos]);
    // Printable single bytes go as keys. Control characters, single-byte katakana and double-byte
    // characters take the other branch, a double-byte one as a single event so that its two bytes
    // stay together.
    if (n == 1 && c >= 0x20 && c < 0x7F) {
      WORD vk = 0;
      bool shift = false;
      if (c >= 'a' && c <= 'z') vk = static_cast<WORD>(c - 0x20);
      else if (c >= 'A' && c <= 'Z') {
        vk = c;
        shift = true;
      } else if (c >= '0' && c <= '9') vk = c;
      else if (c == ' ') vk = VK_SPACE;
      if (shift) KeyDown(VK_SHIFT);
      // Punctuation has no key code here and goes with vk 0, carried by its text alone.
      KeyDown(vk, std::string(1, static_cast<char>(c)));
      KeyUp(vk);
      if (shift) KeyUp(VK_SHIFT);
    } else {
      InputEvent e;
      e.kind = InputEvent::Kind::Text;
      e.text = std::string(text.substr(pos, n));
      display_->Inject(e);
      RunUntilIdle();
    }
    pos += n;
  }
}

HWND Driver::FindTopLevel(std::string_view class_name, std::string_view caption) const {
  for (HWND h : TheUser().top_levels) {
    Window* w = TheUser().Find(h);
    if (w && SameText(class_name, w->cls->name) && (caption.empty() || caption == w->text)) return h;
  }
  return nullptr;
}

HWND Driver::FindDialog(std::string_view template_name) const {
  for (HWND h : TheUser().top_levels) {
    Window* w = TheUser().Find(h);
    if (w && w->dialog_template == template_name) return h;
  }
  return nullptr;
}

std::size_t Driver::TopLevelCount() const { return TheUser().top_levels.size(); }

std::string Driver::Text(HWND hwnd) const {
  Window* w = TheUser().Find(hwnd);
  return w ? w->text : "";
}

std::string Driver::ClassName(HWND hwnd) const {
  Window* w = TheUser().Find(hwnd);
  return w ? w->cls->name : "";
}

std::vector<HWND> Driver::Children(HWND hwnd) const {
  Window* w = TheUser().Find(hwnd);
  return w ? w->children : std::vector<HWND>{};
}

std::string Driver::DesktopDrop() const { return TheUser().desktop_drop; }

Surface Driver::Screen() const { return ComposeScreen(display_->width(), display_->height()); }

bool Driver::Screenshot(const std::string& path) const { return WritePng(Screen(), path); }

bool Driver::Screenshot(HWND top, const std::string& path) const {
  Window* w = TopLevelOf(TheUser().Find(top));
  // A window without a surface gives false and writes no file.
  return w && w->surface && WritePng(*w->surface, path);
}

}  // namespace plat::testing
