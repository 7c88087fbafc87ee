// The headless display: a virtual 640x480 screen for tests. Input is
// injected at screen coordinates with a clock the test controls; the screen
// is composed from the windows' framebuffers when a screenshot is asked for.
// A waiter, when set, is called where the process would wait for input: the
// test driver hands control back to the test there. Tests may put other
// programs' windows on the screen (SetForeignWindows); files dragged onto
// them are kept (drops()), and files another program drops come as injected
// FilesDropped events, whose answers are kept too.
#pragma once

#include <deque>
#include <set>
#include <functional>
#include <map>

#include "core/api.h"
#include "display/display.h"

namespace plat {

class TAMROD_API HeadlessDisplay final : public Display {
 public:
  HeadlessDisplay(int width = 640, int height = 480);
  ~HeadlessDisplay() override;

  int width() const override { return width_; }
  int height() const override { return height_; }
  void Present(HWND top, const Surface&, const RECT&) override {
    ++presents_;
    presented_.insert(top.value);
  }
  void TopLevelChanged(HWND top, const TopLevel& description) override { tops_[top.value] = description; }
  void TopLevelDestroyed(HWND hwnd) override {
    tops_.erase(hwnd.value);
    if (destroyed_) destroyed_(hwnd);
  }
  void ActiveChanged(HWND top) override { active_ = top; }
  bool Poll(InputEvent& event) override;
  void Wait() override;
  void Wake() override;
  void Pause() override {
    if (pauser_) pauser_();
  }
  void SetCursor(WORD, const Image* image) override { cursor_ = image; }
  void GrabPointer(bool grab) override { grabbed_ = grab; }
  void Bell() override { ++bells_; }
  POINT pointer() const override { return pointer_; }
  bool button_down(int button) const override { return buttons_[std::clamp(button, 0, 2)]; }
  DWORD now() const override { return clock_; }

  // Queues an event; the pointer and buttons change at once, as the hardware's do.
  // The event's time is the clock, which each event moves on by `step` ms.
  void Inject(InputEvent event, DWORD step = 10);
  void Advance(DWORD ms) { clock_ += ms; }
  bool HasInput() const { return !events_.empty(); }

  // Other programs' top levels, the topmost first; a point over one of them
  // is over that program (the test keeps them clear of the process's windows).
  void SetForeignWindows(std::vector<ForeignWindow> windows) { foreign_ = std::move(windows); }
  std::vector<ForeignWindow> ForeignWindowsAt(POINT screen) override;
  void DragOver(std::uint64_t top, std::uint64_t target, POINT) override { over_top_ = top, over_target_ = target; }
  void DragReleased() override { released_ = over_target_ != 0; }
  bool DropFiles(std::uint64_t top, OutgoingFiles files) override;
  void DropAnswered(bool accepted) override { answers_.push_back(accepted); }
  struct Drop {
    std::uint64_t target;
    OutgoingFiles files;
  };
  const std::vector<Drop>& drops() const { return drops_; }
  int leaves() const { return leaves_; }                         // drags released over a target without files
  const std::vector<bool>& answers() const { return answers_; }  // DropAnswered, in order
  void set_waiter(std::function<void()> waiter) { waiter_ = std::move(waiter); }
  // Called where a polling loop lets a moment pass (the test driver gives
  // the test its turn there, as at a wait).
  void set_pauser(std::function<void()> pauser) { pauser_ = std::move(pauser); }
  // Told of each top level that goes, before its handle can be given again.
  void set_destroyed_observer(std::function<void(HWND)> observer) { destroyed_ = std::move(observer); }

  const Image* cursor() const { return cursor_; }
  // What USER last told of a top level; nullptr for one it never told of or destroyed.
  const TopLevel* top_level(HWND top) const {
    auto it = tops_.find(top.value);
    return it == tops_.end() ? nullptr : &it->second;
  }
  HWND active() const { return active_; }
  int bells() const { return bells_; }
  int presents() const { return presents_; }
  // Whether anything of top level `top` was shown on the screen yet.
  bool WasPresented(HWND top) const { return presented_.count(top.value) != 0; }
  bool grabbed() const { return grabbed_; }

 private:
  int width_, height_;
  std::deque<InputEvent> events_;
  std::function<void()> waiter_;
  std::function<void()> pauser_;
  std::function<void(HWND)> destroyed_;
  POINT pointer_{0, 0};
  bool buttons_[3] = {false, false, false};  // left, right, middle
  DWORD clock_ = 1000;
  const Image* cursor_ = nullptr;
  std::map<WORD, TopLevel> tops_;
  HWND active_;
  int bells_ = 0, presents_ = 0;
  std::set<WORD> presented_;
  bool grabbed_ = false;
  int wake_pipe_[2] = {-1, -1};
  std::vector<ForeignWindow> foreign_;
  std::uint64_t over_top_ = 0, over_target_ = 0;
  bool released_ = false;
  std::vector<Drop> drops_;
  int leaves_ = 0;
  std::vector<bool> answers_;
};

}  // namespace plat
