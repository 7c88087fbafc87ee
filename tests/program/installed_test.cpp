// The installed program as people use it: scripts/install into a prefix,
// started through the Exec line of the installed desktop entry (as a file
// manager opens a .TMD: %f its absolute path, the working folder the home
// folder), with the default drive map (C: the home folder), under openbox on
// Xvfb. The file opens; a search of C: fills the list; both saves write; a
// found line dragged onto pcmanfm arrives; a restart shows the history; the
// new search starts a second instance with its search dialog. Once in a
// prefix of the user's own, once in a prefix owned by root with the program
// run as an ordinary user, whose history must persist outside the prefix.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/helpers/desktop.h"
#include "tests/helpers/fixture.h"
#include "tests/helpers/program.h"
#include "tests/helpers/xvfb.h"

namespace {

namespace fs = std::filesystem;
using testhelpers::Program;
using testhelpers::Shell;
using testhelpers::WaitUntil;

// Everything under `dir` with its size and modification time, a line each.
std::string Snapshot(const fs::path& dir) {
  std::vector<std::string> lines;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    struct stat st {};
    lstat(e.path().c_str(), &st);
    lines.push_back(e.path().string() + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) +
                    "." + std::to_string(st.st_mtim.tv_nsec));
  }
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// The words of the desktop entry's Exec line, %f replaced by `file`.
std::vector<std::string> ExecLine(const fs::path& entry, const std::string& file) {
  std::istringstream in(testhelpers::ReadFile(entry));
  std::vector<std::string> words;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Exec=", 0) != 0) continue;
    std::istringstream exec(line.substr(5));
    for (std::string w; exec >> w;) {
      if (w == "%f") {
        if (!file.empty()) words.push_back(file);
      } else {
        words.push_back(w);
      }
    }
    break;
  }
  return words;
}

void Own(const fs::path& path, std::optional<uid_t> user) {
  if (!user) return;
  for (const auto& e : fs::recursive_directory_iterator(path)) lchown(e.path().c_str(), *user, *user);
  lchown(path.c_str(), *user, *user);
}

class Installed : public ::testing::Test {
 protected:
  // Installs, then uses the program as a person would, run as `user` when
  // given (an ordinary user that root's prefix does not belong to).
  void UseAsAPersonWould(const std::string& name, std::optional<uid_t> user) {
    root_ = testhelpers::FreshDirectory("installed_" + name);
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    const fs::path prefix = root_ / "prefix", home = root_ / "home", run = root_ / "run", dest = root_ / "dest";
    ASSERT_EQ(std::system((std::string(SOURCE_DIR) + "/scripts/install --tree " BUILD_DIR " " + prefix.string() +
                           " > " + (root_ / "install.log").string() + " 2>&1")
                              .c_str()),
              0)
        << testhelpers::ReadFile(root_ / "install.log");
    fs::create_directories(home / "My Docs");
    fs::create_directories(dest);
    fs::create_directories(run);
    std::ofstream(home / "A.TXT") << "a";
    std::ofstream(home / "My Docs" / "B.TXT") << "b";
    std::string tmd = "Tamrod Ver1.1\r\n*.DOC\r\n1\r\n";
    for (int i = 0; i < 10; ++i) tmd += "\r\n";
    for (int slot = 0; slot < 3; ++slot) tmd += "\r\n\r\n\r\n0\r\n0\r\n0\r\n\r\n\r\n";
    std::ofstream(home / "LIST.TMD", std::ios::binary) << tmd << "C:\\A.TXT\r\n";
    fs::permissions(run, fs::perms::owner_all);
    Own(home, user);
    Own(run, user);

    testhelpers::Xvfb xvfb("1024x768x24");
    ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    testhelpers::Openbox wm(xvfb.display());
    ASSERT_TRUE(wm.ready()) << "openbox runs";
    testhelpers::FileManager fm(dest, root_ / "fmhome");
    ASSERT_TRUE(fm.ready()) << "pcmanfm's window";
    // As a desktop session has it: no drive map, no data folder set (and
    // the prefix's bin not necessarily on PATH: the entry names the program).
    unsetenv("TAMROD_DRIVES");
    unsetenv("TAMROD_DISPLAY");
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    const std::string installed = Snapshot(prefix);
    const fs::path entry = prefix / "share/applications/tamrod.desktop";
    int inspections = 0;
    // The program started as the desktop starts it, in the home folder.
    auto start = [&](const std::string& file) {
      std::vector<std::string> words = ExecLine(entry, file);
      if (user) {
        const std::string id = std::to_string(*user);
        words.insert(words.begin(), {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "--"});
      }
      const fs::path inspect = root_ / ("inspect" + std::to_string(++inspections));
      fs::create_directories(inspect);
      Own(inspect, user);
      const std::string exe = words.front();
      words.erase(words.begin());
      return std::make_unique<Program>(exe, words, home, inspect);
    };
    ASSERT_EQ(ExecLine(entry, "F"), (std::vector<std::string>{(prefix / "bin/tamrod").string(), "F"}));

    {  // A .TMD opened from the file manager.
      auto p = start((home / "LIST.TMD").string());
      ASSERT_FALSE(p->Windows().empty()) << p->Errors();
      ASSERT_TRUE(p->Shows("\"text\":\"Tamrod : (*.DOC) (LIST.TMD)\"")) << p->json();
      // A search of C:, the home folder.
      Shell("xdotool key alt+k");
      ASSERT_TRUE(p->Search("*.txt", 1)) << p->json();
      EXPECT_NE(p->json().find("\"items\":[\"C:\\\\A.TXT\",\"C:\\\\MYDO~"), std::string::npos) << p->json();
      // 上書き保存, then 名前を付けて保存 under a new name.
      Shell("xdotool key alt+f f");
      EXPECT_TRUE(WaitUntil([&] {
        return testhelpers::ReadFile(home / "LIST.TMD").find("\\B.TXT\r\n") != std::string::npos;
      })) << "saved over the file";
      Shell("xdotool key alt+f h");
      ASSERT_TRUE(p->Shows(reinterpret_cast<const char*>(u8"\"text\":\"ファイルの保存\""))) << p->json();
      Shell("xdotool type --delay 20 'C:\\SAVED2.TMD'");
      Shell("xdotool key Return");
      EXPECT_TRUE(WaitUntil([&] {
        return testhelpers::ReadFile(home / "SAVED2.TMD").find("\\B.TXT\r\n") != std::string::npos;
      })) << "saved under a new name: "
          << p->json();
      ASSERT_TRUE(p->Shows("\"text\":\"Tamrod : (*.txt) (SAVED2.TMD)\"")) << p->json();
      // The first found line dragged into the file manager's folder.
      const std::size_t at = p->json().find("\"id\":206");
      int l = 0, t = 0;
      ASSERT_EQ(std::sscanf(p->json().c_str() + p->json().find("\"rect\":[", at), "\"rect\":[%d,%d", &l, &t), 2);
      testhelpers::PressAndMovePointer(xvfb.display(), l + 40, t + 9, fm.kViewX, fm.kViewY);
      Shell("xdotool mouseup 1");
      EXPECT_TRUE(WaitUntil([&] { return testhelpers::ReadFile(dest / "A.TXT") == "a"; })) << "the file arrived";
      Shell("xdotool key alt+x");
      EXPECT_EQ(p->Exited(), 0) << "no question: the list was saved";
    }
    {  // Started again from the menu: the history of both saves.
      auto p = start("");
      ASSERT_FALSE(p->Windows().empty()) << p->Errors();
      EXPECT_TRUE(p->Shows("\"items\":[\"C:\\\\LIST.TMD\",\"C:\\\\SAVED2.TMD\"]")) << p->json();
      const fs::path data = user ? home / ".local/share/tamrod/TAMROD.DAT" : prefix / "bin/TAMROD.DAT";
      EXPECT_EQ(testhelpers::ReadFile(data), "C:\\LIST.TMD\r\nC:\\SAVED2.TMD\r\n") << data;
      // 新規検索: a second instance, its search dialog open.
      Shell("xdotool key alt+f n");
      std::string found;
      EXPECT_TRUE(WaitUntil(
          [&] {
            return !(found = Shell(reinterpret_cast<const char*>(
                         u8"xdotool search --onlyvisible --name '^検索ファイル指定$' 2>/dev/null")))
                        .empty();
          },
          20000))
          << "the new instance's search dialog; " << p->Errors();
      if (!found.empty()) {
        const std::string pid = Shell("xdotool getwindowpid " + found.substr(0, found.find('\n')));
        EXPECT_NE(pid, std::to_string(p->pid()) + "\n") << "another process";
        if (!pid.empty()) kill(std::stoi(pid), SIGTERM);
      }
    }
    if (user) {
      EXPECT_EQ(Snapshot(prefix), installed) << "nothing was written into the prefix";
    }
  }
  void TearDown() override {
    if (!root_.empty()) fs::remove_all(root_);
  }
  fs::path root_;
};

TEST_F(Installed, InAPrefixOfTheUsersOwn) { UseAsAPersonWould("own", std::nullopt); }

TEST_F(Installed, ByRootAndRunByAnOrdinaryUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to install as root and run as another user";
  UseAsAPersonWould("root", 53127);
}

}  // namespace
