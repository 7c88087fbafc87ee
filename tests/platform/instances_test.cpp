// Instances of one executable: the first sees no previous instance, later
// ones see one and make windows of the class only the first registered; the
// class outlives its registering instance while another runs, and goes with
// the last one, a crashed one included. A class travels between instances
// as a record that keeps its fields.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/helpers/fixture.h"
#include "gdi/gdi.h"
#include "kernel/exports.h"
#include "user/shared_classes.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

class Instances : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testhelpers::FreshDirectory("instances_test");
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
  }
  void TearDown() override { fs::remove_all(root); }

  struct Instance {
    pid_t pid = -1;
    fs::path out, go;
  };

  Instance Start(const std::string& name, bool register_class, int delay_ms = 0) {
    Instance i{-1, root / (name + ".out"), root / (name + ".go")};
    std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + (root / "run").string(),
                                    "INST_OUT=" + i.out.string(),
                                    "INST_GO=" + i.go.string(),
                                    std::string("INST_REGISTER=") + (register_class ? "1" : "0"),
                                    "INST_DELAY_MS=" + std::to_string(delay_ms),
                                    "TAMROD_DISPLAY=headless"};
    for (char** e = environ; *e; ++e) {
      const std::string s = *e;
      if (s.rfind("XDG_RUNTIME_DIR=", 0) && s.rfind("INST_", 0) && s.rfind("TAMROD_DISPLAY=", 0)) env.push_back(s);
    }
    std::vector<char*> envp;
    envp.reserve(env.size());
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string exe = INSTANCE_MAIN;
    char* argv[] = {exe.data(), nullptr};
    EXPECT_EQ(posix_spawn(&i.pid, exe.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    return i;
  }

  // "previous created" once the instance has written it.
  static std::string Report(const Instance& i) {
    for (int tries = 0; tries < 1000 && !fs::exists(i.out); ++tries) usleep(10000);
    std::ifstream in(i.out);
    std::string line;
    std::getline(in, line);
    return line;
  }

  static int Stop(const Instance& i) {
    std::ofstream(i.go) << "";
    int status = 0;
    waitpid(i.pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  static void Crash(const Instance& i) {
    kill(i.pid, SIGKILL);
    int status = 0;
    waitpid(i.pid, &status, 0);
  }

  fs::path root;
};

TEST_F(Instances, ClassesBelongToTheModuleWhileAnyInstanceRuns) {
  const Instance a = Start("a", true);
  EXPECT_EQ(Report(a), "0 1") << "first: no previous instance, registers and creates";
  const Instance b = Start("b", false);
  EXPECT_EQ(Report(b), "1 1") << "second: a previous instance, a window of a class it never registered";
  EXPECT_EQ(Stop(a), 0);
  const Instance c = Start("c", false);
  EXPECT_EQ(Report(c), "1 1") << "the class outlives the instance that registered it";
  Crash(b);
  EXPECT_EQ(Stop(c), 0);
  // All have ended, one of them by a crash: the next is first, and the
  // module's class went with the last instance.
  const Instance d = Start("d", false);
  EXPECT_EQ(Report(d), "0 0");
  EXPECT_EQ(Stop(d), 0);
  EXPECT_TRUE(
      fs::is_empty(root / "run/tamrod" / fs::directory_iterator(root / "run/tamrod")->path().filename() / "instances"));
}

// Started together (a file manager opening several result files at once),
// every instance makes its window: those that join after the first wait
// for the class it registers, here a moment after it started.
TEST_F(Instances, InstancesStartedTogetherAllMakeTheirWindows) {
  for (int n : {3, 8}) {
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(std::to_string(n) + " at once, round " + std::to_string(round));
      std::vector<Instance> all;
      all.reserve(n);
      for (int k = 0; k < n; ++k)
        all.push_back(Start(std::to_string(n) + "_" + std::to_string(round) + "_" + std::to_string(k), true, 300));
      int first = 0;
      for (const Instance& i : all) {
        const std::string report = Report(i);
        EXPECT_EQ(report.substr(1), " 1") << "the window was made by the class's procedure";
        first += report[0] == '0';
      }
      EXPECT_EQ(first, 1) << "one of them is the first";
      for (const Instance& i : all) EXPECT_EQ(Stop(i), 0);
    }
  }
}

TEST_F(Instances, ARegistryFolderOthersCanWriteIsNotUsed) {
  fs::permissions(root / "run", fs::perms::all);  // world-writable: someone could plant instances
  const Instance a = Start("a", true);
  EXPECT_EQ(Report(a), "0 1");
  const Instance b = Start("b", false);
  EXPECT_EQ(Report(b), "0 0") << "without a registry every instance is the first";
  EXPECT_EQ(Stop(a), 0);
  EXPECT_EQ(Stop(b), 0);
}

LRESULT CALLBACK RecordedProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}
LRESULT CALLBACK UnexportedProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

TEST(ClassRecord, KeepsTheFieldsAndFindsTheProcedureByName) {
  static const plat::ExportEntry exports[] = {{"RECORDEDPROC", reinterpret_cast<FARPROC>(&RecordedProc)}};
  plat::SetModuleExports(exports, 1);
  plat::WindowClass cls;
  cls.name = "検索Class";
  cls.style = CS_DBLCLKS | CS_HREDRAW;
  cls.proc = RecordedProc;
  cls.window_extra = 6;
  cls.cursor = LoadCursor(HINSTANCE(), MAKEINTRESOURCE(IDC_WAIT));
  cls.background = CreateSolidBrush(RGB(0, 128, 128));
  cls.menu_name = "メニュー";
  const std::string record = plat::ClassRecord(cls);
  const auto back = plat::ClassFromRecord(record, HINSTANCE());
  ASSERT_TRUE(back) << record;
  EXPECT_EQ(back->name, cls.name);
  EXPECT_EQ(back->style, cls.style);
  EXPECT_EQ(back->proc, &RecordedProc);
  EXPECT_EQ(back->window_extra, 6);
  EXPECT_EQ(back->menu_name, cls.menu_name);
  EXPECT_EQ(back->menu_id, 0);
  EXPECT_FALSE(back->icon);
  EXPECT_EQ(back->cursor, cls.cursor) << "the stock wait cursor is one image";
  const plat::Brush* brush = plat::TheGdi().BrushOf(back->background);
  ASSERT_TRUE(brush);
  EXPECT_EQ(brush->colour, RGB(0, 128, 128));

  cls.proc = UnexportedProc;
  EXPECT_EQ(plat::ClassRecord(cls), "") << "a procedure the module does not export cannot be shared";
  for (const char* damaged : {"", "name zz\nproc RECORDEDPROC\n", "name 41\nproc NOSUCHPROC\n"}) {
    EXPECT_FALSE(plat::ClassFromRecord(damaged, HINSTANCE())) << damaged;
  }
}

}  // namespace
