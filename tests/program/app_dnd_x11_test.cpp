// Files between the program and other desktop programs, on a private Xvfb
// with real pointer input from xdotool: a GTK 3 drag source and drop target
// (tests/helpers/gtk_dnd.py) stand for the desktop's file managers and
// editors, and a second instance of the program for its own peers. What
// each side did is read from the program's inspection dump and from what
// the GTK peer reports; every wait is for a condition.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/helpers/desktop.h"
#include "tests/helpers/fixture.h"
#include "tests/helpers/inspect.h"
#include "tests/helpers/xvfb.h"

namespace fs = std::filesystem;

namespace {

using testhelpers::Shell;
using testhelpers::VisibleWindowsOf;

// UTF-8 text (the sources are compiled to Shift-JIS; host names and the dump are UTF-8).
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }
const std::string kRegistration = U8(u8"アプリケーションの登録");

using testhelpers::WaitUntil;
const auto Read = testhelpers::ReadFile;

// A process of the test's, ended with it.
struct Process {
  pid_t pid = -1;
  int out = -1;       // its standard output, when read
  std::string lines;  // what it printed so far
  Process() = default;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process() {
    testhelpers::Stop(pid);  // killed when it stays (pcmanfm has been seen to)
    if (out >= 0) close(out);
  }
  void Start(std::vector<std::string> args, bool capture) {
    std::vector<char*> argv;
    argv.reserve(args.size());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int fds[2] = {-1, -1};
    if (capture && pipe(fds) == 0) {
      posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
      posix_spawn_file_actions_addclose(&actions, fds[0]);
    }
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (fds[1] >= 0) close(fds[1]);
    out = fds[0];
    if (out >= 0) fcntl(out, F_SETFL, O_NONBLOCK);
  }
  // True once the process has printed `line` (a whole line) since it started.
  bool Printed(const std::string& line) {
    char buf[512];
    ssize_t n;
    while (out >= 0 && (n = read(out, buf, sizeof buf)) > 0) lines.append(buf, static_cast<std::size_t>(n));
    return ("\n" + lines).find("\n" + line + "\n") != std::string::npos;
  }
  bool WaitPrinted(const std::string& line, int ms = 10000) {
    return WaitUntil([&] { return Printed(line); }, ms);
  }
};

class DesktopDragAndDrop : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testhelpers::FreshDirectory("app_dnd_x11");
    c_ = root_ / "c";
    fs::create_directories(c_ / "SUB");
    for (const char8_t* f : {u8"A.TXT", u8"SUB/B.TXT", u8"My Report.final.pdf", u8"SUB/表計算ファイル名.TXT"})
      std::ofstream(c_ / f) << "x";
    std::ofstream(c_ / "SAVED.TMD") << "Tamrod Ver1.0\r\n*.TXT\r\n\r\n\r\n\r\nC:\\A.TXT\r\nC:\\SUB\\B.TXT\r\n";
    xvfb_ = std::make_unique<testhelpers::Xvfb>(scale_ == 1 ? "1024x768x24" : "3840x2160x24");
    ASSERT_FALSE(xvfb_->display().empty()) << "Xvfb did not start";
    setenv("DISPLAY", xvfb_->display().c_str(), 1);
    setenv("TAMROD_DRIVES", ("C=" + c_.string()).c_str(), 1);
    unsetenv("GDK_SCALE");
    if (scale_ == 1) unsetenv("TAMROD_SCALE");
    else setenv("TAMROD_SCALE", std::to_string(scale_).c_str(), 1);
    testhelpers::UsePrivateRegistry("app_dnd_x11");
    unsetenv("TAMROD_DISPLAY");
    unsetenv("XMODIFIERS");
  }
  void TearDown() override {
    instances_.clear();
    peers_.clear();
    xvfb_.reset();
    fs::remove_all(root_);
  }

  // An instance of the program with its own inspection folder; its main window shown.
  Process& StartProgram(const std::string& name, std::vector<std::string> args = {}) {
    fs::create_directories(root_ / name);
    setenv("TAMROD_INSPECT", (root_ / name).c_str(), 1);
    args.insert(args.begin(), TAMROD_EXE);
    instances_.push_back(std::make_unique<Process>());
    Process& p = *instances_.back();
    p.Start(args, false);
    EXPECT_FALSE(VisibleWindowsOf(p.pid).empty());
    dirs_[p.pid] = root_ / name;
    return p;
  }

  Process& StartPeer(const std::vector<std::string>& args) {
    peers_.push_back(std::make_unique<Process>());
    Process& p = *peers_.back();
    std::vector<std::string> argv = {"/usr/bin/python3", GTK_DND};
    argv.insert(argv.end(), args.begin(), args.end());
    p.Start(argv, true);
    EXPECT_TRUE(p.WaitPrinted("ready")) << "the GTK peer's window";
    return p;
  }

  // Two instances side by side: the sender with a list of C:\SUB\B.TXT,
  // the receiver moved right of it; the receiver's dump once it is there
  // (its last one, should it never get there).
  std::string StartSenderAndReceiver(Process*& sender, Process*& receiver) {
    std::ofstream(c_ / "ONE.TMD") << "Tamrod Ver1.0\r\n*.*\r\n\r\n\r\n\r\nC:\\SUB\\B.TXT\r\n";
    sender = &StartProgram("sender", {"C:\\ONE.TMD"});
    receiver = &StartProgram("receiver");
    const std::string window = VisibleWindowsOf(receiver->pid);
    Shell("xdotool windowmove " + window.substr(0, window.find('\n')) + " " + std::to_string(500 * scale_) + " " +
          std::to_string(300 * scale_));
    std::string json;
    WaitUntil([&] {
      const auto slot2 = RectOf(json = Inspect(*receiver), "\"id\":201");
      return slot2.size() == 4 && slot2[0] > 500;
    });
    return json;
  }

  // The instance's windows.json, written for this request.
  std::string Inspect(const Process& p) { return testhelpers::Inspect(p.pid, dirs_[p.pid]); }

  // The screen rectangle ("rect":[l,t,r,b]) of the first window in `json` whose entry holds `key`.
  static std::vector<int> RectOf(const std::string& json, const std::string& key) {
    const std::size_t at = json.find(key);
    if (at == std::string::npos) return {};
    const std::size_t start = json.rfind("{\"handle\"", at);
    const std::size_t r = json.find("\"rect\":[", start);
    std::vector<int> v(4);
    std::sscanf(json.c_str() + r, "\"rect\":[%d,%d,%d,%d]", &v[0], &v[1], &v[2], &v[3]);
    return v;
  }

  void Move(int x, int y) { testhelpers::MovePointer(xvfb_->display(), x, y); }
  void PressAndMove(int fx, int fy, int tx, int ty) {
    testhelpers::PressAndMovePointer(xvfb_->display(), fx, fy, tx, ty);
  }
  // The same, but by way of `via` (where nothing takes files) and from there
  // in one step: the only position a peer source reports over the program is
  // the last, so its status is the one that decides the drop.
  void PressAndMoveVia(int fx, int fy, int vx, int vy, int tx, int ty) {
    PressAndMove(fx, fy, vx, vy);
    Move(tx, ty);
  }
  static void Release() { Shell("xdotool mouseup 1"); }
  // C:\SUB\B.TXT dragged from a GTK source onto the program's slot 2 (at
  // `slot2`) and dropped; true once the registration it opens is shown, with
  // `json` the dump then (or the source's story when it never was).
  bool DropOntoSlotTwo(Process& app, const std::vector<int>& slot2, std::string& json) {
    Process& source = StartPeer({"source", "600", "400", "file://" + (c_ / "SUB" / "B.TXT").string()});
    // A GTK source drops where it last heard from the target; passing over the
    // main window (which takes files too) could leave that answer the main
    // window's when the button comes up.
    PressAndMoveVia(700, 475, slot2[0] + 19, 300, slot2[0] + 19, slot2[1] + 19);
    if (!source.WaitPrinted("status accepted")) {
      json = source.lines;
      return false;
    }
    Release();
    return WaitUntil([&] { return (json = Inspect(app)).find(kRegistration) != std::string::npos; });
  }

  // The DOS path the program shows for a host file (its 8.3 aliases).
  std::string DosPath(const fs::path& host) {
    auto dos = plat::dos::TheDos().FromHost(host.string());
    return dos ? *dos : std::string();
  }
  // As the inspection dump writes a DOS path in JSON.
  static std::string Json(std::string dos) {
    for (std::size_t i = 0; (i = dos.find('\\', i)) != std::string::npos; i += 2) dos.insert(i, 1, '\\');
    return dos;
  }

  // A line of the sender's list dragged onto the receiver's slot 2: the
  // block the receiver gets, its point the slot button's middle in the
  // receiver's client coordinates; Escape then reaches the dialog it opens.
  // The dump's rectangles are the program's; the pointer moves on the screen.
  void DragALineOntoTheOtherInstancesSlot() {
    Process *sender, *receiver;
    const std::string placed = StartSenderAndReceiver(sender, receiver);
    const auto slot2 = RectOf(placed, "\"id\":201");
    ASSERT_TRUE(slot2.size() == 4 && slot2[0] > 500) << "the receiver moved";
    const auto list = RectOf(Inspect(*sender), "\"id\":206");
    ASSERT_EQ(list.size(), 4u) << "the sender's list";
    PressAndMove((list[0] + 40) * scale_, (list[1] + 9) * scale_, (slot2[0] + 19) * scale_, (slot2[1] + 19) * scale_);
    ASSERT_TRUE(WaitUntil([&] { return Inspect(*sender).find("\"cursor\":\"DRPFIL_SINGLE\"") != std::string::npos; }));
    Release();
    std::string json;
    ASSERT_TRUE(WaitUntil([&] { return (json = Inspect(*receiver)).find(kRegistration) != std::string::npos; }))
        << json;
    // The block: its list at offset 8, the point, in the client area, the
    // path, a NUL and the closing NUL.
    const auto main = RectOf(json, "\"class\":\"Tamrod\"");
    const int client_left = main[0] + 4, client_top = main[1] + 4 + 20 + 18;
    const int px = slot2[0] + 19 - client_left, py = slot2[1] + 19 - client_top;
    char header[64];
    std::snprintf(header, sizeof header, "0800%02x%02x%02x%02x0000", px & 0xFF, px >> 8, py & 0xFF, py >> 8);
    EXPECT_NE(json.find(std::string("\"desktopDrop\":\"") + header + "433a5c5355425c422e5458540000\""),
              std::string::npos)
        << json.substr(json.find("desktopDrop"));
    EXPECT_NE(json.find("\"text\":\"C:\\\\SUB\\\\B.TXT\""), std::string::npos);
    // The sender took the keyboard when its line was pressed; the dialog the
    // drop opened takes it from there: Escape closes the dialog.
    Shell("xdotool key Escape");
    EXPECT_TRUE(WaitUntil([&] { return Inspect(*receiver).find(kRegistration) == std::string::npos; }))
        << "Escape reached the dialog";
  }

  int scale_ = 1;  // TAMROD_SCALE, on a screen as many times larger
  fs::path root_;
  fs::path c_;  // drive C:
  std::unique_ptr<testhelpers::Xvfb> xvfb_;
  std::vector<std::unique_ptr<Process>> instances_, peers_;
  std::map<pid_t, fs::path> dirs_;
};

TEST_F(DesktopDragAndDrop, AResultFileDraggedFromAGtkProgramOntoTheMainWindowOpens) {
  Process& app = StartProgram("app");
  Process& source = StartPeer({"source", "600", "100", "file://" + (c_ / "SAVED.TMD").string()});
  const auto list = RectOf(Inspect(app), "\"id\":206");
  ASSERT_EQ(list.size(), 4u);
  PressAndMove(700, 175, list[0] + 100, list[1] + 30);
  ASSERT_TRUE(source.WaitPrinted("status accepted")) << source.lines;
  Release();
  ASSERT_TRUE(source.WaitPrinted("drag ended"));
  std::string json;
  ASSERT_TRUE(WaitUntil([&] { return (json = Inspect(app)).find("(SAVED.TMD)") != std::string::npos; })) << json;
  EXPECT_NE(json.find("\"text\":\"Tamrod : (*.TXT) (SAVED.TMD)\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"items\":[\"C:\\\\A.TXT\",\"C:\\\\SUB\\\\B.TXT\"]"), std::string::npos) << json;
}

TEST_F(DesktopDragAndDrop, AFileDroppedOnSlotTwoOpensItsRegistrationAndWhatNoDriveReachesIsRefusedWhileItHovers) {
  Process& app = StartProgram("app");
  const auto slot2 = RectOf(Inspect(app), "\"id\":201");
  ASSERT_EQ(slot2.size(), 4u);
  // A web address, and a file no drive reaches: refused while they hover,
  // so the source shows it cannot drop there; nothing is dropped.
  for (const std::string& uri :
       {std::string("https://example.com/SAVED.TMD"), "file://" + (root_ / "outside.txt").string()}) {
    std::ofstream(root_ / "outside.txt") << "x";
    Process& refused = StartPeer({"source", "600", "100", uri});
    PressAndMove(700, 175, slot2[0] + 19, slot2[1] + 19);
    Move(slot2[0] + 21, slot2[1] + 21);  // one more position: its status is the verdict's too
    Release();
    ASSERT_TRUE(refused.WaitPrinted("drag ended")) << refused.lines;
    EXPECT_EQ(refused.lines.find("status accepted"), std::string::npos) << uri << ": " << refused.lines;
    const std::string json = Inspect(app);
    EXPECT_EQ(json.find(kRegistration), std::string::npos) << "nothing was dropped";
    EXPECT_NE(json.find("\"desktopDrop\":\"\""), std::string::npos) << "no block was made";
  }
  std::string json;
  ASSERT_TRUE(DropOntoSlotTwo(app, slot2, json)) << json;
  EXPECT_NE(json.find("\"text\":\"C:\\\\SUB\\\\B.TXT\""), std::string::npos) << json;
  Shell("xdotool key Escape");
}

// Under a window manager the dialog a drop opens is the window the keys go
// to, not the drag source the user pressed on: Escape closes it.
TEST_F(DesktopDragAndDrop, UnderAWindowManagerTheDialogADropOpensHasTheKeyboard) {
  testhelpers::Openbox wm(xvfb_->display());
  ASSERT_TRUE(wm.ready()) << "openbox runs";
  Process& app = StartProgram("app");
  std::vector<int> slot2;
  ASSERT_TRUE(WaitUntil([&] { return (slot2 = RectOf(Inspect(app), "\"id\":201")).size() == 4; }));
  std::string json;
  ASSERT_TRUE(DropOntoSlotTwo(app, slot2, json)) << json;
  std::string focus;
  EXPECT_TRUE(WaitUntil([&] {
    return (focus = Shell("xdotool getwindowfocus getwindowname")).find(kRegistration) != std::string::npos;
  })) << "the keyboard is with "
      << focus;
  Shell("xdotool key Escape");
  EXPECT_TRUE(WaitUntil([&] { return Inspect(app).find(kRegistration) == std::string::npos; }))
      << "Escape reached the dialog";
  // The keyboard goes on to the source: the program's caption no longer says it has it.
  Shell("xdotool search --name '^dnd source$' windowactivate --sync");
  EXPECT_TRUE(WaitUntil([&] { return Inspect(app).find("\"desktopFocus\":false") != std::string::npos; }))
      << Shell("xdotool getwindowfocus getwindowname");
}

TEST_F(DesktopDragAndDrop, FoundLinesDraggedOntoAGtkTargetArriveAsFileUrisInListOrder) {
  const std::string alias = DosPath(c_ / "My Report.final.pdf"), japanese = DosPath(c_ / u8"SUB/表計算ファイル名.TXT");
  ASSERT_NE(alias.find('~'), std::string::npos) << alias;
  ASSERT_NE(japanese.find('~'), std::string::npos) << japanese;
  std::ofstream(c_ / "FOUND.TMD") << "Tamrod Ver1.0\r\n*.*\r\n\r\n\r\n\r\nC:\\A.TXT\r\n"
                                  << alias << "\r\n"
                                  << japanese << "\r\n";
  Process& app = StartProgram("app", {"C:\\FOUND.TMD"});
  const fs::path got = root_ / "got.txt";
  Process& target = StartPeer({"target", "600", "100", got.string()});
  const auto list = RectOf(Inspect(app), "\"id\":206");
  ASSERT_EQ(list.size(), 4u);
  const int line = 16, x = list[0] + 40, first = list[1] + 1 + line / 2;

  // One line: pressed on the first and dragged over.
  PressAndMove(x, first, 700, 175);
  ASSERT_TRUE(target.WaitPrinted("motion"));
  EXPECT_NE(Inspect(app).find("\"cursor\":\"DRPFIL_SINGLE\""), std::string::npos);
  Release();
  ASSERT_TRUE(target.WaitPrinted("received 1")) << target.lines;
  EXPECT_EQ(Read(got), "file://" + (c_ / "A.TXT").string() + "\n");
  fs::remove(got);

  // All three: the first line is selected; Shift extends the selection to the third.
  Shell("xdotool keydown shift");
  PressAndMove(x, first + 2 * line, 700, 175);
  Shell("xdotool keyup shift");
  target.lines.clear();
  ASSERT_TRUE(target.WaitPrinted("motion"));
  EXPECT_NE(Inspect(app).find("\"cursor\":\"DRPFIL_MULTIPLE\""), std::string::npos);
  Release();
  ASSERT_TRUE(target.WaitPrinted("received 3")) << target.lines;
  const std::string dir = "file://" + c_.string();
  EXPECT_EQ(Read(got), dir + "/A.TXT\n" + dir + "/My%20Report.final.pdf\n" + dir +
                           "/SUB/%E8%A1%A8%E8%A8%88%E7%AE%97%E3%83%95%E3%82%A1%E3%82%A4%E3%83%AB%E5%90%8D.TXT\n");
}

TEST_F(DesktopDragAndDrop, ALineDraggedOntoAnotherInstancesSlotGivesItTheSendersBlock) {
  DragALineOntoTheOtherInstancesSlot();
}

// Both instances at TAMROD_SCALE=2 on a 4K screen: the drag, its position
// messages and the drop point go through the screen's pixels and arrive in
// the program's.
class DesktopDragAndDropAtTwice : public DesktopDragAndDrop {
 protected:
  DesktopDragAndDropAtTwice() { scale_ = 2; }
};

TEST_F(DesktopDragAndDropAtTwice, ALineDraggedOntoAnotherInstancesSlotLandsOnIt) {
  DragALineOntoTheOtherInstancesSlot();
}

// The last move and the release reach the program together (a quick flick
// onto the button): the drop lands where the button was let go, not where
// the pointer was last seen with it held.
TEST_F(DesktopDragAndDrop, ADropLandsWhereTheButtonWasReleased) {
  Process *sender, *receiver;
  const std::string placed = StartSenderAndReceiver(sender, receiver);
  const auto slot2 = RectOf(placed, "\"id\":201"), rlist = RectOf(placed, "\"id\":206");
  ASSERT_TRUE(slot2.size() == 4 && slot2[0] > 500) << "the receiver moved";
  ASSERT_EQ(rlist.size(), 4u);
  const auto list = RectOf(Inspect(*sender), "\"id\":206");
  ASSERT_EQ(list.size(), 4u) << "the sender's list";
  // Held over the receiver's list (the main window takes no files there)...
  PressAndMove(list[0] + 40, list[1] + 9, rlist[0] + 20, rlist[1] + 20);
  ASSERT_TRUE(WaitUntil([&] { return Inspect(*sender).find("\"cursor\":\"DRPFIL_SINGLE\"") != std::string::npos; }));
  // ...then onto slot 2 and let go in one go.
  Shell("xdotool mousemove " + std::to_string(slot2[0] + 19) + " " + std::to_string(slot2[1] + 19) + " mouseup 1");
  std::string json;
  ASSERT_TRUE(WaitUntil([&] { return (json = Inspect(*receiver)).find(kRegistration) != std::string::npos; })) << json;
}

// The X cursor's picture, as another client sees it.
std::vector<unsigned long> CursorPicture(const std::string& display) {
  ::Display* x = testhelpers::OpenDisplay(display);
  if (!x) return {};
  std::vector<unsigned long> picture;
  if (XFixesCursorImage* c = XFixesGetCursorImage(x)) {
    picture.assign(c->pixels, c->pixels + c->width * c->height);
    picture.push_back(static_cast<unsigned long>(c->xhot) << 16 | c->yhot);
    XFree(c);
  }
  XCloseDisplay(x);
  return picture;
}

TEST_F(DesktopDragAndDrop, EachOfThreeDragsShowsTheCursorOfWhereItIs) {
  Process& app = StartProgram("app", {"C:\\SAVED.TMD"});
  const std::string json = Inspect(app);
  const auto list = RectOf(json, "\"id\":206"), slot3 = RectOf(json, "\"id\":202");
  ASSERT_EQ(list.size(), 4u);
  ASSERT_EQ(slot3.size(), 4u);
  std::vector<unsigned long> no_entry, one_file;
  for (int drag = 0; drag < 3; ++drag) {
    // Each drag from the other line: two presses on one spot would be a double click.
    const int x = list[0] + 40, y = list[1] + 9 + 16 * (drag % 2);
    // Over the list nothing takes the file; over a slot button it does.
    PressAndMove(x, y, x + 60, y + 40);
    ASSERT_TRUE(WaitUntil([&] { return Inspect(app).find("\"cursor\":\"DRPFIL_NOTALLOWED\"") != std::string::npos; }));
    const auto over_list = CursorPicture(xvfb_->display());
    Move(slot3[0] + 19, slot3[1] + 19);
    ASSERT_TRUE(WaitUntil([&] { return Inspect(app).find("\"cursor\":\"DRPFIL_SINGLE\"") != std::string::npos; }));
    const auto over_slot = CursorPicture(xvfb_->display());
    Move(x + 60, y + 40);  // let go where nothing happens
    ASSERT_TRUE(WaitUntil([&] { return Inspect(app).find("\"cursor\":\"DRPFIL_NOTALLOWED\"") != std::string::npos; }));
    Release();
    ASSERT_TRUE(WaitUntil([&] { return Inspect(app).find("\"capture\":0") != std::string::npos; }));
    ASSERT_FALSE(over_list.empty());
    EXPECT_NE(over_list, over_slot) << "drag " << drag;
    if (drag == 0) {
      no_entry = over_list;
      one_file = over_slot;
    }
    EXPECT_EQ(over_list, no_entry) << "drag " << drag << " over the list";
    EXPECT_EQ(over_slot, one_file) << "drag " << drag << " over slot 3";
  }
}

// Under a window manager (openbox) the program's windows sit inside its
// frames: over them the drag is still over the program itself, and a file
// manager that asks for the files while they hover gets them once they are let go.
TEST_F(DesktopDragAndDrop, UnderAWindowManagerAFileManagerThatAsksFirstGetsTheFiles) {
  testhelpers::Openbox wm(xvfb_->display());
  ASSERT_TRUE(wm.ready()) << "openbox runs";
  Process& app = StartProgram("app", {"C:\\SAVED.TMD"});
  const fs::path got = root_ / "got.txt";
  Process& target = StartPeer({"asking", "600", "300", got.string()});
  std::vector<int> list;
  ASSERT_TRUE(WaitUntil([&] { return (list = RectOf(Inspect(app), "\"id\":206")).size() == 4; }));

  // Over its own list nothing takes the file, frame or not; let go there, nothing happens.
  PressAndMove(list[0] + 40, list[1] + 9, list[0] + 120, list[1] + 50);
  ASSERT_TRUE(WaitUntil([&] { return Inspect(app).find("\"capture\":0") == std::string::npos; }));
  EXPECT_NE(Inspect(app).find("\"cursor\":\"DRPFIL_NOTALLOWED\""), std::string::npos);
  Release();
  ASSERT_TRUE(WaitUntil([&] { return Inspect(app).find("\"capture\":0") != std::string::npos; }));
  EXPECT_NE(Inspect(app).find("\"text\":\"Tamrod : (*.TXT) (SAVED.TMD)\""), std::string::npos) << "still the same list";

  // The other line onto the asking target: it looks, accepts, and takes the file.
  PressAndMove(list[0] + 40, list[1] + 25, 700, 375);
  ASSERT_TRUE(target.WaitPrinted("motion"));
  Release();
  ASSERT_TRUE(target.WaitPrinted("looked at 1")) << target.lines;
  ASSERT_TRUE(target.WaitPrinted("received 1")) << target.lines;
  EXPECT_EQ(Read(got), "file://" + (c_ / "SUB" / "B.TXT").string() + "\n");
}

// The desktop's own file manager as the target, under a window manager:
// pcmanfm asks for the files as soon as they hover over its folder view and
// refuses until it has read what they are. One line, then three (one under
// the 8.3 alias of a long name, one Japanese) land in its folder as the
// real files.
TEST_F(DesktopDragAndDrop, FoundLinesDraggedIntoAFileManagersFolderArriveAsTheRealFiles) {
  testhelpers::Openbox wm(xvfb_->display());
  ASSERT_TRUE(wm.ready()) << "openbox runs";
  const fs::path dest = root_ / "dest";
  fs::create_directories(dest);
  const std::string alias = DosPath(c_ / "My Report.final.pdf"), japanese = DosPath(c_ / u8"SUB/表計算ファイル名.TXT");
  std::ofstream(c_ / "FOUND.TMD") << "Tamrod Ver1.0\r\n*.*\r\n\r\n\r\n\r\nC:\\A.TXT\r\n"
                                  << alias << "\r\n"
                                  << japanese << "\r\n";
  testhelpers::FileManager fm(dest, root_ / "fmhome");
  ASSERT_TRUE(fm.ready()) << "pcmanfm's window";
  const int fx = fm.kViewX, fy = fm.kViewY;
  Process& app = StartProgram("app", {"C:\\FOUND.TMD"});
  std::vector<int> list;
  ASSERT_TRUE(WaitUntil([&] { return (list = RectOf(Inspect(app), "\"id\":206")).size() == 4; }));
  const int line = 16, x = list[0] + 40, first = list[1] + 1 + line / 2;
  auto arrived = [&](const fs::path& name) {
    return WaitUntil([&] { return fs::exists(dest / name) && Read(dest / name) == "x"; }, 10000);
  };

  PressAndMove(x, first, fx, fy);
  Release();
  ASSERT_TRUE(arrived("A.TXT")) << "one line";
  ASSERT_TRUE(WaitUntil([&] { return Inspect(app).find("\"capture\":0") != std::string::npos; }));
  fs::remove(dest / "A.TXT");  // so that no question of replacing it holds up the next copy

  Shell("xdotool keydown shift");
  PressAndMove(x, first + 2 * line, fx, fy + 60);
  Shell("xdotool keyup shift");
  Release();
  EXPECT_TRUE(arrived("My Report.final.pdf")) << "the long name behind " << alias;
  EXPECT_TRUE(arrived(U8(u8"表計算ファイル名.TXT"))) << "the Japanese name behind " << japanese;
  EXPECT_TRUE(fs::exists(c_ / "A.TXT")) << "copied, not moved";
}

}  // namespace
