// Two instances of the program as separate processes: the first registers
// the class "Tamrod", the second registers none and still makes its main
// window of that class, with an empty list. What each shows is read through
// the inspection signal.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/helpers/fixture.h"

// Drives real child processes and judges them from outside, by the files they leave: registry
// files under one shared run directory, and a windows.json in a directory of its own for each
// process. A test starts a process, polls until the registry shows that it has joined, and then
// has Inspect signal it and read its windows. Start records the process ids in pids, and TearDown
// ends those processes before their files go.
extern char** environ;

namespace {

namespace fs = std::filesystem;

class TwoInstances : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testhelpers::FreshDirectory("app_instances");
    fs::create_directories(root / "run");
    // The XDG specification wants the runtime directory open to its owner alone, mode 0700, which
    // is owner_all.
    fs::permissions(root / "run", fs::perms::owner_all);
  }
  void TearDown() override {
    for (pid_t pid : pids) {
      kill(pid, SIGTERM);
      // Waiting for the end reaps the child and keeps it from writing into root while that is
      // being removed.
      waitpid(pid, nullptr, 0);
    }
    fs::remove_all(root);
  }

  pid_t Start(const std::string& name) {
    fs::create_directories(root / name);
    std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + (root / "run").string(), "TAMROD_DISPLAY=headless",
                                    "TAMROD_INSPECT=" + (root / name).string()};
    for (char** e = environ; *e; ++e) {
      const std::string s = *e;
      // rfind from position 0 can match only at the start: it gives 0 for a string with the prefix
      // and npos otherwise. A variable is inherited only if both results are nonzero, so none
      // competes with the three set above.
      if (s.rfind("XDG_RUNTIME_DIR=", 0) && s.rfind("TAMROD_", 0)) env.push_back(s);
    }
    std::vector<char*> envp;
    envp.reserve(env.size());
    // envp points into the strings of env, so env must not grow from here on.
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string exe = TAMROD_EXE;
    char* argv[] = {exe.data(), nullptr};
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    pids.push_back(pid);
    return pid;
  }

  // Files of the registry folder whose path holds `part`.
  int RegistryFiles(const std::string& part) {
    int n = 0;
    // With an error_code a run directory that cannot be opened gives the end iterator and a count
    // of 0, not an exception.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root / "run", ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (it->is_regular_file() && it->path().string().find(part) != std::string::npos) ++n;
    }
    return n;
  }

  static bool WaitFor(const std::function<bool()>& done) {
    // 500 rounds of 10 ms make about five seconds, plus the time done itself takes; done may have
    // side effects and runs once a round.
    for (int i = 0; i < 500; ++i) {
      if (done()) return true;
      usleep(10000);
    }
    return false;
  }

  // The instance's windows, once it has answered the inspection signal.
  std::string Inspect(pid_t pid, const std::string& name) {
    const fs::path json = root / name / "windows.json";
    WaitFor([&] {
      // SIGUSR1 ends a process that does not catch it, so callers wait for the registry first. It
      // is sent again each round until the file is there; after a timeout the result is an empty
      // string.
      kill(pid, SIGUSR1);
      usleep(20000);
      return fs::exists(json);
    });
    std::ifstream in(json);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

  fs::path root;
  std::vector<pid_t> pids;
};

TEST_F(TwoInstances, TheLaterOneUsesTheFirstOnesClassAndShowsAnEmptyList) {
  const pid_t first = Start("first");
  ASSERT_TRUE(WaitFor([&] { return RegistryFiles("/classes/") == 1; })) << "the first instance registers the class";
  const std::string first_windows = Inspect(first, "first");
  EXPECT_NE(first_windows.find("\"class\":\"Tamrod\""), std::string::npos) << first_windows;

  const pid_t later = Start("later");
  ASSERT_TRUE(WaitFor([&] { return RegistryFiles("/instances/") == 2; }));
  const std::string windows = Inspect(later, "later");
  EXPECT_NE(windows.find("\"class\":\"Tamrod\",\"id\":0,\"text\":\"Tamrod\""), std::string::npos) << windows;
  EXPECT_NE(windows.find("\"class\":\"LISTBOX\""), std::string::npos);
  EXPECT_NE(windows.find("\"count\":0,\"items\":[]"), std::string::npos);
  EXPECT_EQ(windows.find("#32770"), std::string::npos) << "no message box: the window was made";
  EXPECT_EQ(RegistryFiles("/classes/"), 1);
  int status = 0;
  // With WNOHANG, waitpid gives 0 while the child runs and its pid once it has ended.
  EXPECT_EQ(waitpid(later, &status, WNOHANG), 0) << "still running";
}

TEST_F(TwoInstances, EachOpensFurtherDownTheCascade) {
  auto origin = [&](pid_t pid, const std::string& name) {
    const std::string json = Inspect(pid, name);
    const std::size_t at = json.find("\"class\":\"Tamrod\"");
    int left = -1, top = -1;
    // Searching on from the main window's class finds that window's own rectangle; without the
    // class the pair stays -1, -1 and matches no expectation.
    if (at != std::string::npos)
      std::sscanf(json.c_str() + json.find("\"rect\":[", at), "\"rect\":[%d,%d", &left, &top);
    return std::make_pair(left, top);
  };
  // Each is asked once it has joined the registry (and catches the signal).
  const pid_t first = Start("first");
  ASSERT_TRUE(WaitFor([&] { return RegistryFiles("/instances/") == 1; }));
  const auto a = origin(first, "first");
  const pid_t later = Start("later");
  ASSERT_TRUE(WaitFor([&] { return RegistryFiles("/instances/") == 2; }));
  const auto b = origin(later, "later");
  EXPECT_EQ(a, std::make_pair(24, 24));
  EXPECT_EQ(b, std::make_pair(24 + 22, 24 + 22)) << "not on top of the first";
}

}  // namespace
