// WinExec: DOS paths become host paths, other words arrive as they stand
// (a shell's characters included), the working folder is the current DOS
// directory's, the failures answer their numbers, and no zombie is left.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/helpers/fixture.h"
#include "win16/dos.h"
#include "win16/kernel.h"

namespace {

namespace fs = std::filesystem;

// Runs WinExec against a fresh directory mapped as drive C: and observes the started program from
// outside. SetUp puts a helper there as ECHO, which reports its working folder, its arguments and
// its show state to the file named in ECHO_ARGS_OUT. Since WinExec does not hand back that report,
// Output polls the file until the closing show= line is there.
class Exec : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testhelpers::FreshTestDirectory("exec_test");
    fs::create_directories(root / "c/WORK");
    fs::copy_file(ECHO_ARGS, root / "c/ECHO", fs::copy_options::overwrite_existing);
    std::ofstream(root / "c/WORK/A.TXT") << "a";
    std::ofstream(root / "c/PLAIN.TXT") << "not a program";
    std::ofstream(root / "c/OLD.EXE") << "MZ old";
    // With the execute right granted, the refusal of OLD.EXE must come from its contents, unlike
    // that of PLAIN.TXT.
    fs::permissions(root / "c/OLD.EXE", fs::perms::owner_all);
    out = (root / "out.txt").string();
    setenv("ECHO_ARGS_OUT", out.c_str(), 1);
    testhelpers::MapDrives("C=" + (root / "c").string());
    unsigned n;
    // Drives count from 1 for A:, so 3 is C:, which has to be mapped first.
    _dos_setdrive(3, &n);
  }
  void TearDown() override { fs::remove_all(root); }
  // What the helper wrote, once it has.
  std::vector<std::string> Output() {
    for (int i = 0; i < 500 && !fs::exists(out + ".done"); ++i) {
      if (fs::exists(out) && fs::file_size(out) > 0) {
        std::ifstream in(out);
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        // The show= line comes last, so a file without it is still being written and is read again
        // on the next round.
        if (!lines.empty() && lines.back().rfind("show=", 0) == 0) return lines;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // After about five seconds (500 waits of 10 ms) an empty list makes the caller's comparison
    // fail rather than hang.
    return {};
  }
  fs::path root;
  std::string out;
};

TEST_F(Exec, WordsBecomeHostPathsOrStayAsTheyAre) {
  ASSERT_EQ(_chdir("C:\\WORK"), 0);
  const UINT r = WinExec("C:\\ECHO C:\\WORK\\A.TXT A.TXT ..\\PLAIN.TXT /X $(rm) a;b|c NOSUCH.TXT", 3);
  ASSERT_GE(r, 33u);
  const auto lines = Output();
  const std::vector<std::string> want = {(root / "c/WORK").string(),
                                         (root / "c/WORK/A.TXT").string(),
                                         (root / "c/WORK/A.TXT").string(),
                                         (root / "c/PLAIN.TXT").string(),
                                         "/X",
                                         "$(rm)",
                                         "a;b|c",
                                         "NOSUCH.TXT",
                                         "show=3"};
  EXPECT_EQ(lines, want);
}

TEST_F(Exec, FailuresAnswerTheirNumbers) {
  EXPECT_EQ(WinExec("C:\\NONE.EXE", 1), 2u);
  // A missing folder answers 3, a missing file in an existing folder 2.
  EXPECT_EQ(WinExec("C:\\NODIR\\NONE.EXE", 1), 3u);
  EXPECT_EQ(WinExec("C:\\PLAIN.TXT", 1), 11u) << "no execute right";
  EXPECT_EQ(WinExec("C:\\OLD.EXE", 1), 11u) << "a DOS or Windows program";
  EXPECT_EQ(WinExec("nosuchprogram-tamrod", 1), 2u);
  EXPECT_GE(WinExec("true", 1), 33u) << "a bare name on PATH";
}

TEST_F(Exec, NoZombieIsLeft) {
  ASSERT_GE(WinExec("C:\\ECHO", 1), 33u);
  // Called only to wait for the helper's report; the lines are not needed.
  Output();
  // The child has ended; give its waiter a moment, then look for zombies of ours.
  bool zombie = true;
  for (int i = 0; i < 200 && zombie; ++i) {
    // Each round assumes there is none until the scan finds one.
    zombie = false;
    for (const auto& e : fs::directory_iterator("/proc")) {
      std::ifstream stat(e.path() / "stat");
      std::string pid, comm, state, ppid;
      // Entries that are not processes, or processes that vanish during the scan, fail to read and
      // are skipped.
      if (!(stat >> pid >> comm >> state >> ppid)) continue;
      if (ppid == std::to_string(getpid()) && state == "Z") zombie = true;
    }
    if (zombie) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(zombie);
}

}  // namespace
