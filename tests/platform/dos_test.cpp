// The DOS view of fixture trees made here and mapped as drives: 8.3 names
// and aliases, attributes, listings, current drives and directories, files,
// text streams, temporary files and the length limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/time.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tests/helpers/fixture.h"
#include "dos/dos.h"
#include "dos/names.h"
#include "testing/driver.h"
#include "win16/dos.h"
#include "win16/user.h"

namespace {

namespace fs = std::filesystem;

// Host names are UTF-8, whatever the compiler makes of narrow literals.
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

class Dos : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testhelpers::FreshTestDirectory("dos_test");
    fs::create_directories(root / "c");
    fs::create_directories(root / "d");
    const std::string map = "C=" + (root / "c").string() + ";D=" + (root / "d").string() +
                            ":removable;E=" + (root / "gone").string() + ":removable";
    testhelpers::MapDrives(map);
    _dos_setdrive(3, &count);
    _chdir("C:\\");
  }
  void TearDown() override {
    fs::permissions(root, fs::perms::all, fs::perm_options::add);
    fs::remove_all(root);
  }
  // A file with `content`; path relative to the C: drive's folder, UTF-8.
  void Make(const std::string& rel, const std::string& content = "") {
    fs::create_directories((root / "c" / rel).parent_path());
    std::ofstream(root / "c" / rel, std::ios::binary) << content;
  }
  // Name to attribute of a listing.
  std::map<std::string, int> List(const char* pattern, unsigned attributes = 0x17) {
    std::map<std::string, int> out;
    find_t f;
    for (unsigned r = _dos_findfirst(pattern, attributes, &f); r == 0; r = _dos_findnext(&f)) out[f.name] = f.attrib;
    return out;
  }
  std::vector<std::string> Order(const char* pattern, unsigned attributes = 0x17) {
    std::vector<std::string> out;
    find_t f;
    for (unsigned r = _dos_findfirst(pattern, attributes, &f); r == 0; r = _dos_findnext(&f)) out.emplace_back(f.name);
    return out;
  }
  std::string Read(const std::string& dos) {
    const HFILE h = _lopen(dos.c_str(), OF_READ);
    if (h == HFILE_ERROR) return "<none>";
    char buf[256];
    const UINT n = _lread(h, buf, sizeof buf);
    _lclose(h);
    return std::string(buf, n);
  }
  fs::path root;
  unsigned count = 0;
};

TEST_F(Dos, HostNamesAndTheirDosNames) {
  const std::vector<std::string> hosts = {"readme.txt",
                                          "README.TXT",
                                          "My Report 2024.final.pdf",
                                          "archive.tar.gz",
                                          ".bashrc",
                                          U8(u8"検索結果.txt"),
                                          U8(u8"検索結果一覧.txt"),
                                          U8(u8"ﾒﾓ.txt"),
                                          "caf\xC3\xA9.txt",
                                          "notes"};
  for (const auto& h : hosts) Make("N/" + h, h);
  fs::create_directories(root / "c" / "N" / ".git");
  const auto names = List("C:\\N\\*.*");
  // Kept: valid 8.3 names in Shift-JIS, in upper case.
  EXPECT_TRUE(names.count("README.TXT"));
  EXPECT_TRUE(names.count("NOTES"));
  EXPECT_TRUE(names.count("\x8C\x9F\x8D\xF5\x8C\x8B\x89\xCA.TXT")) << "検索結果 is 8 bytes: a valid name";
  EXPECT_TRUE(names.count("\xD2\xD3.TXT")) << "ﾒﾓ.TXT";
  // Aliased: the first bytes of the base, ~, three hash characters, the last extension.
  std::map<std::string, std::string> want_shape = {{"READ~", ".TXT"},
                                                   {"MYRE~", ".PDF"},
                                                   {"ARCH~", ".GZ"},
                                                   {"BASH~", ""},
                                                   {"GIT~", ""},
                                                   {"CAF~", ".TXT"},
                                                   {"\x8C\x9F\x8D\xF5~", ".TXT"}};
  for (const auto& [head, tail] : want_shape) {
    int found = 0;
    for (const auto& [name, attrib] : names) {
      if (name.rfind(head, 0) == 0 && name.size() == head.size() + 3 + tail.size() &&
          name.compare(name.size() - tail.size(), tail.size(), tail) == 0) {
        ++found;
      }
    }
    EXPECT_EQ(found, 1) << head << "..." << tail;
  }
  EXPECT_EQ(names.size(), hosts.size() + 1 + 2) << "every entry once, with . and ..";
  // Every name, alias or not, leads back to its own host file.
  std::set<std::string> contents;
  for (const auto& [name, attrib] : names) {
    if (attrib & _A_SUBDIR) continue;
    contents.insert(Read("C:\\N\\" + name));
  }
  EXPECT_EQ(contents, std::set<std::string>(hosts.begin(), hosts.end()));
  // The same names again, and after an unrelated file was added.
  EXPECT_EQ(List("C:\\N\\*.*"), names);
  Make("N/zzz unrelated.txt");
  auto again = List("C:\\N\\*.*");
  for (const auto& [name, attrib] : names) EXPECT_TRUE(again.count(name)) << name;
}

TEST_F(Dos, HostNamesThatAreNoUtf8) {
  const std::string report = "\x95\xF1\x8D\x90";                                    // 報告 in Shift-JIS
  const std::string summary = report + "\x8F\x91\x82\xCC\x82\xDC\x82\xC6\x82\xDF";  // 報告書のまとめ
  const std::vector<std::string> hosts = {"bad\xFF\xFE.txt", "a\x80.txt", report + ".txt", summary + ".txt"};
  for (const auto& h : hosts) Make("S/" + h, h);
  const auto names = List("C:\\S\\*.*");
  EXPECT_TRUE(names.count(report + ".TXT")) << "a Shift-JIS name is shown in its own bytes";
  const std::map<std::string, std::string> want_shape = {{"BAD~", ".TXT"}, {"A~", ".TXT"}, {report + "~", ".TXT"}};
  for (const auto& [head, tail] : want_shape) {
    int found = 0;
    for (const auto& [name, attrib] : names) {
      found += name.rfind(head, 0) == 0 && name.size() == head.size() + 3 + tail.size() &&
               name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
    }
    EXPECT_EQ(found, 1) << head << "..." << tail << ": the extension kept whatever came before it";
  }
  // Found as what they are: a search by the Shift-JIS name, and each name
  // back to its very host file, both ways.
  EXPECT_EQ(List(("C:\\S\\" + report + "*.TXT").c_str()).size(), 2u);
  EXPECT_EQ(List("C:\\S\\*.TXT").size(), 4u);
  auto& dos = plat::dos::TheDos();
  for (const auto& h : hosts) {
    const auto path = dos.FromHost((root / "c" / "S" / h).string());
    ASSERT_TRUE(path) << h;
    EXPECT_EQ(Read(*path), h);
    plat::dos::DosPath p;
    ASSERT_TRUE(dos.Parse(path->c_str(), p));
    std::string host;
    EXPECT_EQ(dos.ToHost(p, host), 0u);
    EXPECT_EQ(host, (root / "c" / "S" / h).string()) << "the same bytes";
  }
}

// `depth` folders of `length`-byte names, one in the other, below the host
// folder open as `fd`, each holding F.TXT; made through descriptors, as no
// path that long can be handed to the kernel whole. Closes `fd`.
void MakeDeep(int fd, int depth, std::size_t length) {
  const std::string name(length, 'd');
  for (int i = 0; i < depth && fd >= 0; ++i) {
    mkdirat(fd, name.c_str(), 0755);
    const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = next;
    if (fd >= 0) close(openat(fd, "F.TXT", O_WRONLY | O_CREAT, 0644));
  }
  if (fd >= 0) close(fd);
}

// The names of the files below a DOS folder, walked as a search walks.
void WalkNames(const std::string& dir, std::vector<std::string>& names) {
  std::vector<std::string> subdirs;
  find_t f;
  for (unsigned r = _dos_findfirst((dir + "\\*.*").c_str(), _A_SUBDIR | _A_HIDDEN | _A_SYSTEM, &f); r == 0;
       r = _dos_findnext(&f)) {
    const std::string name = f.name;
    if (f.attrib == _A_SUBDIR && name != "." && name != "..") subdirs.push_back(dir + "\\" + name);
    if (!(f.attrib & _A_SUBDIR)) names.push_back(dir + "\\" + name);
  }
  for (const std::string& d : subdirs) WalkNames(d, names);
}

// The .TXT files below a DOS folder.
int CountTxt(const std::string& dir) {
  std::vector<std::string> names;
  WalkNames(dir, names);
  return static_cast<int>(std::count_if(names.begin(), names.end(), [](const std::string& n) {
    return n.size() > 4 && n.compare(n.size() - 4, 4, ".TXT") == 0;
  }));
}

TEST_F(Dos, TreesDeeperThanTheKernelTakesAPathAreWalkedWholeEveryTime) {
  // C: at a short root, its tree past 4,096 host bytes; D: at a root that
  // is itself 15,000 bytes long, its tree past 16,384.
  MakeDeep(open((root / "c").c_str(), O_RDONLY | O_DIRECTORY), 22, 200);
  MakeDeep(open(root.c_str(), O_RDONLY | O_DIRECTORY), 60, 250);
  std::string long_root = root.string();
  for (int i = 0; i < 60; ++i) long_root += "/" + std::string(250, 'd');
  ASSERT_GT(long_root.size(), 15000u);
  {
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < 60 && fd >= 0; ++i) {
      const int next = openat(fd, std::string(250, 'd').c_str(), O_RDONLY | O_DIRECTORY);
      close(fd);
      fd = next;
    }
    ASSERT_GE(fd, 0);
    MakeDeep(fd, 8, 250);
  }
  testhelpers::MapDrives("C=" + (root / "c").string() + ";D=" + long_root);
  EXPECT_EQ(GetDriveType(3), DRIVE_FIXED) << "a root that long is a drive like any other";
  for (int round = 0; round < 20; ++round) {
    EXPECT_EQ(CountTxt("C:"), 22) << "round " << round;
    EXPECT_EQ(CountTxt("D:"), 1 + 8) << "round " << round;  // the root's own F.TXT and the tree's
  }
  // Too deep for the clean-up's paths: taken down by a tool that walks by descriptors.
  EXPECT_EQ(std::system(("rm -rf '" + root.string() + "'").c_str()), 0);
  fs::create_directories(root);
}

TEST_F(Dos, AFolderSwappedForALinkDuringAWalkNeverLeadsOutOfTheDrive) {
  for (int i = 0; i < 20; ++i) {
    for (int j = 0; j < 5; ++j) Make("R" + std::to_string(i) + "/S" + std::to_string(j) + "/IN.TXT", "in");
  }
  fs::create_directories(root / "outside" / "DEEP");
  std::ofstream(root / "outside" / "OUTSIDE.TXT") << "out";
  std::ofstream(root / "outside" / "DEEP" / "OUTSIDE.TXT") << "out";
  // Another program swaps R7 for a link out of the drive and back, over and over.
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    const fs::path r7 = root / "c" / "R7", kept = root / "c" / "R7.kept", out = root / "outside";
    while (!stop) {
      rename(r7.c_str(), kept.c_str());
      symlink(out.c_str(), r7.c_str());
      sched_yield();
      unlink(r7.c_str());
      rename(kept.c_str(), r7.c_str());
      sched_yield();
    }
  });
  int outside = 0;
  for (int walk = 0; walk < 50; ++walk) {
    std::vector<std::string> names;
    WalkNames("C:", names);
    for (const std::string& n : names) outside += n.find("OUTSIDE") != std::string::npos;
  }
  stop = true;
  swapper.join();
  EXPECT_EQ(outside, 0) << "a walk went through the link";
}

// Phone photos: names that share their first four bytes and their
// extension, more of them than three hash characters can tell apart.
TEST_F(Dos, AFolderOfPhotosGetsADistinctNameForEveryFile) {
  constexpr int kPhotos = 40000;
  fs::create_directories(root / "c" / "DCIM");
  const int dir = open((root / "c" / "DCIM").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  for (int i = 0; i < kPhotos; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "IMG_20240101_%06d.jpg", i);
    close(openat(dir, name, O_WRONLY | O_CREAT, 0644));
  }
  close(dir);
  std::set<std::string> names;
  std::size_t wide = 0;
  find_t f;
  for (unsigned r = _dos_findfirst("C:\\DCIM\\*.JPG", _A_NORMAL, &f); r == 0; r = _dos_findnext(&f)) {
    const std::string name = f.name;
    EXPECT_EQ(name.substr(name.size() - 4), ".JPG");
    wide += name.rfind("IMG~", 0) == 0 && name.size() == 12;  // three bytes of base, four of hash
    names.insert(name);
  }
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kPhotos)) << "every file once, each its own name";
  EXPECT_EQ(wide, names.size()) << "a group too large for three hash characters gets four";
  EXPECT_EQ(Order("C:\\DCIM\\IMG~*.JPG").size(), names.size()) << "the same names again";
}

TEST_F(Dos, AttributesOfTheEntries) {
  Make("A/plain.txt", "12345");
  Make("A/ro.txt", "x");
  fs::permissions(root / "c/A/ro.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  Make("A/empty.txt");
  fs::create_directories(root / "c/A/.cache/inner");
  fs::create_directories(root / "c/A/sub");
  fs::create_directory_symlink(root / "c/A/sub", root / "c/A/linkdir");
  fs::create_symlink(root / "c/A/nowhere", root / "c/A/dangling");
  fs::create_symlink(root / "c/A/loop", root / "c/A/loop");
  const auto a = List("C:\\A\\*.*");
  EXPECT_EQ(a.at("PLAIN.TXT"), _A_ARCH);
  EXPECT_EQ(a.at("RO.TXT"), _A_ARCH | _A_RDONLY);
  EXPECT_EQ(a.at("EMPTY.TXT"), _A_ARCH);
  EXPECT_EQ(a.at("SUB"), _A_SUBDIR);
  EXPECT_EQ(a.at("LINKDIR"), _A_SUBDIR | _A_SYSTEM);
  EXPECT_EQ(a.at("DANGLING"), _A_SYSTEM);
  EXPECT_EQ(a.at("LOOP"), _A_SYSTEM);
  int cache = 0;
  for (const auto& [n, attrib] : a) cache += n.rfind("CACH~", 0) == 0 && attrib == (_A_SUBDIR | _A_HIDDEN);
  EXPECT_EQ(cache, 1);
  find_t f;
  ASSERT_EQ(_dos_findfirst("C:\\A\\PLAIN.TXT", 0, &f), 0u);
  EXPECT_EQ(f.size, 5u);
  ASSERT_EQ(_dos_findfirst("C:\\A\\DANGLING", 0x17, &f), 0u);
  EXPECT_EQ(f.size, 0u);
  // Without the attributes asked for, only the plain files come.
  EXPECT_EQ(List("C:\\A\\*.*", 0).size(), 3u);
  const auto order = Order("C:\\A\\*.*");
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(order[0], ".");
  EXPECT_EQ(order[1], "..");
  EXPECT_TRUE(std::is_sorted(order.begin() + 2, order.end()));
  EXPECT_FALSE(List("C:\\*.*").count(".")) << "no . and .. at a drive root";
}

TEST_F(Dos, AWalkNeverEntersLinkedDirectories) {
  Make("W/a.txt");
  Make("W/deep/b.txt");
  fs::create_directory_symlink(root / "c/W", root / "c/W/deep/back");  // a loop, were it entered
  std::vector<std::string> files;
  std::function<void(const std::string&)> walk = [&](const std::string& dir) {
    ASSERT_EQ(_chdir(dir.c_str()), 0) << dir;
    std::vector<std::string> subdirs;
    find_t f;
    for (unsigned r = _dos_findfirst("*.*", 0x17, &f); r == 0; r = _dos_findnext(&f)) {
      const std::string name = f.name;
      if (f.attrib == _A_SUBDIR) {
        if (name != "." && name != "..") subdirs.push_back(name);
      } else {
        files.push_back(dir + "\\" + name);
      }
    }
    for (const auto& s : subdirs) walk(dir + "\\" + s);
  };
  walk("C:\\W");
  EXPECT_EQ(files, std::vector<std::string>({"C:\\W\\A.TXT", "C:\\W\\DEEP\\B.TXT", "C:\\W\\DEEP\\BACK"}));
}

// A walk as a search makes it: each directory listed whole, then its plain
// subdirectories entered in listing order. Its listings are read ahead on
// other threads; what it sees must be what the files are when it looks.
std::vector<std::string> Walk(const std::string& dir) {
  std::vector<std::string> seen;
  if (_chdir(dir.c_str()) != 0) return seen;
  std::vector<std::string> subdirs;
  find_t f;
  for (unsigned r = _dos_findfirst("*.*", 0x17, &f); r == 0; r = _dos_findnext(&f)) {
    if (f.name[0] == '.') continue;
    seen.push_back(dir + (dir.back() == '\\' ? "" : "\\") + f.name);
    if (f.attrib == _A_SUBDIR) subdirs.push_back(seen.back());
  }
  for (const std::string& s : subdirs) {
    std::vector<std::string> below = Walk(s);
    seen.insert(seen.end(), below.begin(), below.end());
  }
  return seen;
}

TEST_F(Dos, AWalkSeesTheFilesAsTheyAreWhenItLooks) {
  for (int i = 0; i < 40; ++i) Make("T" + std::to_string(i % 5) + "/S" + std::to_string(i) + "/F.TXT");
  const std::vector<std::string> first = Walk("C:\\");
  EXPECT_EQ(first.size(), 5u + 40u + 40u);
  EXPECT_EQ(first.front(), "C:\\T0");
  EXPECT_EQ(Walk("C:\\"), first) << "the same tree, the same walk";

  // Changed from outside between two walks, and by the program during one.
  Make("T3/S8/NEW.TXT");
  fs::remove(root / "c" / "T4" / "S9" / "F.TXT");
  std::vector<std::string> second = Walk("C:\\");
  EXPECT_NE(std::find(second.begin(), second.end(), "C:\\T3\\S8\\NEW.TXT"), second.end());
  EXPECT_EQ(std::find(second.begin(), second.end(), "C:\\T4\\S9\\F.TXT"), second.end());

  ASSERT_EQ(_chdir("C:\\"), 0);
  EXPECT_EQ(List("*.*").size(), 5u);  // the next directories are read ahead now
  // Until all of them were (T0 to T4, then each one's eight folders):
  // the listing of S0 below must be one read before the file goes.
  for (int i = 0; i < 10000 && plat::dos::TheDos().ReadAheadForTesting() < 5 + 40; ++i) usleep(1000);
  ASSERT_EQ(plat::dos::TheDos().ReadAheadForTesting(), 5u + 40u);
  ASSERT_EQ(dos_remove("C:\\T0\\S0\\F.TXT"), 0);
  ASSERT_EQ(_chdir("C:\\T0\\S0"), 0);
  EXPECT_EQ(List("*.*").count("F.TXT"), 0u) << "not the listing read before the file went";
}

// The walk's thread takes each listing from its box without the workers'
// lock: a listing taken must already lead on to the directories below it,
// or the walk would find one missing, take it for the start of another
// walk and drop all that was read ahead, again and again.
TEST_F(Dos, AWalkTakenFromTheWorkersStaysOneWalk) {
  for (int i = 0; i < 240; ++i) {
    Make("T" + std::to_string(i % 6) + "/U" + std::to_string(i % 48) + "/S" + std::to_string(i) + "/F.TXT");
  }
  for (int round = 0; round < 5; ++round) {
    const std::size_t walks = plat::dos::TheDos().ReadAheadWalksForTesting();
    EXPECT_EQ(Walk("C:\\").size(), 6u + 48u + 240u + 240u);
    EXPECT_EQ(plat::dos::TheDos().ReadAheadWalksForTesting(), walks + 1) << "round " << round;
  }
}

// A walk does not keep the listings of directories with none to enter
// (most of a tree's): paths through each of them still lead to their
// files, long names and all, after the walk and during the next.
TEST_F(Dos, PathsThroughTheDirectoriesAWalkLeftLeadToTheirFiles) {
  Make("A/Long name one.txt", "a");
  Make("B/Long name two.txt", "b");
  Make("B/C/Long name three.txt", "c");
  auto alias = [&](const std::string& dir) {  // the one file's DOS name, as the walk gave it
    const auto names = List((dir + "\\*.TXT").c_str());
    return names.empty() ? std::string() : dir + "\\" + names.begin()->first;
  };
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(Walk("C:\\").size(), 6u);
    EXPECT_EQ(Read(alias("C:\\A")), "a");
    EXPECT_EQ(Read(alias("C:\\B\\C")), "c");
    EXPECT_EQ(Read(alias("C:\\B")), "b");
  }
  // B listed while it held C; its folder gone, the next walk's listing of
  // B is the one paths go by, not the one before.
  fs::remove_all(root / "c" / "B" / "C");
  ASSERT_EQ(Walk("C:\\").size(), 4u);
  EXPECT_NE(_chdir("C:\\B\\C"), 0) << "C is gone";
  EXPECT_EQ(Read(alias("C:\\B")), "b");
  // The walk ended in B, which it entered for D. D gone, a listing of B
  // read afresh (not a walk's step) is the one paths go by, not the walk's.
  fs::create_directories(root / "c" / "B" / "D");
  ASSERT_EQ(Walk("C:\\").size(), 5u);
  fs::remove_all(root / "c" / "B" / "D");
  EXPECT_EQ(List("C:\\B\\*.TXT").size(), 1u);
  EXPECT_NE(_chdir("C:\\B\\D"), 0) << "D is gone";
}

// Every entry a walk sees, as "path attributes size date time": with
// `names_only`, the walk takes each entry it does not enter by its status
// (as the search takes a match).
std::vector<std::string> WalkWithStatus(const std::string& dir, bool names_only) {
  std::vector<std::string> seen;
  if (_chdir(dir.c_str()) != 0) return seen;
  std::vector<std::string> subdirs;
  find_t f;
  const unsigned asked = 0x17 | (names_only ? _A_NAMESONLY : 0);
  for (unsigned r = _dos_findfirst("*.*", asked, &f); r == 0; r = _dos_findnext(&f)) {
    if (f.name[0] == '.') continue;
    const std::string path = dir + (dir.back() == '\\' ? "" : "\\") + f.name;
    if (f.attrib == _A_SUBDIR) {
      subdirs.push_back(path);
      seen.push_back(path + " dir");
      continue;
    }
    if (names_only && _dos_findstatus(&f) != 0) continue;
    seen.push_back(path + " " + std::to_string(f.attrib) + " " + std::to_string(f.size) + " " +
                   std::to_string(f.wr_date) + " " + std::to_string(f.wr_time));
  }
  for (const std::string& s : subdirs) {
    std::vector<std::string> below = WalkWithStatus(s, names_only);
    seen.insert(seen.end(), below.begin(), below.end());
  }
  return seen;
}

TEST_F(Dos, AWalkByNamesAndKindsSeesWhatAWalkByStatusSees) {
  // Links only at the top, which the walk reads itself: below, the workers
  // reading ahead look at nothing, so the count of looks is the walk's own.
  Make("plain.txt", "12345");
  Make("ro.txt", "x");
  fs::permissions(root / "c/ro.txt", fs::perms::owner_read);
  Make(".hidden/inner.txt", "abc");
  Make("A/B/deep.txt", "0123456789");
  Make("A/Long name of a file.text", "z");
  for (int i = 0; i < 30; ++i)
    Make("A/many/f" + std::to_string(i) + ".txt", std::string(static_cast<std::size_t>(i), 'q'));
  fs::create_directory_symlink(root / "c/A", root / "c/linkdir");
  fs::create_symlink(root / "c/plain.txt", root / "c/linkfile");
  fs::create_symlink(root / "c/nowhere", root / "c/dangling");
  ASSERT_EQ(mkfifo((root / "c/A/pipe").c_str(), 0600), 0);
  struct timeval old[2] = {{315532800 + 86400 * 400 + 3723, 0}, {315532800 + 86400 * 400 + 3723, 0}};
  ASSERT_EQ(utimes((root / "c/A/B/deep.txt").c_str(), old), 0);

  const std::vector<std::string> full = WalkWithStatus("C:\\", false);
  ASSERT_EQ(full.size(), 7u + 4 + 1 + 30) << "the tree as made: the top, A, B, many (.hidden is not entered)";
  plat::dos::Dos& dos = plat::dos::TheDos();
  struct Case {
    const char* what;
    bool hide_kinds;
    std::size_t looks;  // status calls the walk makes
  } cases[] = {
      // Each entry taken (the files, the pipe, the hidden folder) once; each
      // link twice, as it is read (itself and what it leads to).
      {"kinds from the directory", false, 2 + 1 + 1 + 1 + 1 + 30 + 2 * 3},
      // A file system that gives no kinds: every entry looked at as it is read.
      {"no kinds given", true, std::size_t(-1)},
  };
  for (const Case& c : cases) {
    dos.HideKindsForTesting(c.hide_kinds);
    const std::size_t before = dos.StatsForTesting();
    EXPECT_EQ(WalkWithStatus("C:\\", true), full) << c.what;
    if (c.looks != std::size_t(-1)) {
      EXPECT_EQ(dos.StatsForTesting() - before, c.looks) << c.what;
    }
  }
  dos.HideKindsForTesting(false);

  // Told what the walk will keep, the listings bring those entries' status
  // along (the others still come without): a size is there before it is asked for.
  ASSERT_EQ(_chdir("C:\\A\\MANY"), 0);
  find_t f;
  std::size_t sized = 0;
  for (unsigned r = _dos_findfirstex("*.*", 0x17 | _A_NAMESONLY, "F1*.TXT", &f); r == 0; r = _dos_findnext(&f)) {
    const std::string name = f.name;
    if (name[0] == '.') continue;
    const bool told = name.rfind("F1", 0) == 0;
    EXPECT_EQ(f.size, told ? std::stoul(name.substr(1)) : 0u) << name;
    sized += told;
    ASSERT_EQ(_dos_findstatus(&f), 0u);
    EXPECT_EQ(f.size, std::stoul(name.substr(1))) << name;
  }
  EXPECT_EQ(sized, 11u) << "F1 and F10 to F19";

  // A file changed between the listing and the look is seen as it is then;
  // one gone is no entry.
  ASSERT_EQ(_chdir("C:\\"), 0);
  for (unsigned r = _dos_findfirst("*.*", 0x17 | _A_NAMESONLY, &f); r == 0; r = _dos_findnext(&f)) {
    if (std::string(f.name) == "PLAIN.TXT") {
      std::ofstream(root / "c/plain.txt", std::ios::app) << "678";
      ASSERT_EQ(_dos_findstatus(&f), 0u);
      EXPECT_EQ(f.size, 8u);
    } else if (std::string(f.name) == "RO.TXT") {
      fs::remove(root / "c/ro.txt");
      EXPECT_EQ(_dos_findstatus(&f), unsigned(ERROR_FILE_NOT_FOUND));
    }
  }
}

TEST(DosPseudoFileSystems, TheirFoldersAreSystemOnesWhicheverWayTheyAreListed) {
  // The root, where /proc and /sys are mounted, and a folder inside /proc,
  // whose root lies behind a link below the other drive's: it is reached
  // from its own root after the other drive's was listed.
  testhelpers::MapDrives("P=/proc/self;Z=/");
  for (const char* pattern : {"Z:\\*.*", "P:\\*.*"}) {
    std::map<std::string, int> by_status, by_kind;
    find_t f;
    for (unsigned r = _dos_findfirst(pattern, 0x17, &f); r == 0; r = _dos_findnext(&f)) by_status[f.name] = f.attrib;
    for (unsigned r = _dos_findfirst(pattern, 0x17 | _A_NAMESONLY, &f); r == 0; r = _dos_findnext(&f)) {
      if (!(f.attrib & _A_SUBDIR)) continue;
      by_kind[f.name] = f.attrib;
      EXPECT_EQ(by_status[f.name], f.attrib) << pattern << " " << f.name;
    }
    EXPECT_GT(by_kind.size(), 2u) << pattern;
  }
  std::map<std::string, int> root;
  find_t f;
  for (unsigned r = _dos_findfirst("Z:\\*.*", 0x17 | _A_NAMESONLY, &f); r == 0; r = _dos_findnext(&f))
    root[f.name] = f.attrib;
  EXPECT_EQ(root["PROC"], _A_SUBDIR | _A_SYSTEM);
  for (unsigned r = _dos_findfirst("P:\\*.*", 0x17 | _A_NAMESONLY, &f); r == 0; r = _dos_findnext(&f)) {
    if (std::string(f.name) == "FD") {
      EXPECT_EQ(f.attrib, _A_SUBDIR | _A_SYSTEM);
    }
  }
}

// A file server is bound by its round trips: a walk of a remote drive
// reads many listings at once, in the walk's order all the same, and a
// local walk after it keeps to the processors.
TEST(DosRemote, AWalkOfARemoteDriveReadsManyListingsAtOnceAndSeesWhatALocalOneSees) {
  // The same tree twice: on a local drive and on one the map calls remote.
  const fs::path root = testhelpers::FreshDirectory("dos_remote");
  for (const char* drive : {"local", "share"}) {
    for (int i = 0; i < 60; ++i) {
      const fs::path dir = root / drive / ("T" + std::to_string(i % 6)) / ("S" + std::to_string(i));
      fs::create_directories(dir);
      std::ofstream(dir / "F.TXT") << i;
    }
  }
  testhelpers::MapDrives("C=" + (root / "local").string() + ";R=" + (root / "share").string() + ":remote");
  const std::vector<std::string> local = Walk("C:\\");
  ASSERT_EQ(local.size(), 6u + 60u + 60u);
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  EXPECT_EQ(plat::dos::TheDos().ReadAheadWorkersForTesting(), static_cast<std::size_t>(CPU_COUNT(&allowed)))
      << "one worker for each processor the process may use";
  unsigned drives = 0;
  _dos_setdrive(18, &drives);
  std::vector<std::string> remote = Walk("R:\\");
  EXPECT_GE(plat::dos::TheDos().ReadAheadWorkersForTesting(), plat::dos::kRemoteWorkers);
  for (std::string& p : remote) p[0] = 'C';
  EXPECT_EQ(remote, local);
  _dos_setdrive(3, &drives);
  EXPECT_EQ(Walk("C:\\"), local) << "and locally again, with the workers a local walk has";
  fs::remove_all(root);
}

TEST_F(Dos, DrivesAndTheirCurrentDirectories) {
  fs::create_directories(root / "c/X/Y");
  fs::create_directories(root / "d/Q");
  EXPECT_EQ(GetDriveType(2), DRIVE_FIXED);
  EXPECT_EQ(GetDriveType(3), DRIVE_REMOVABLE);
  EXPECT_EQ(GetDriveType(1), 0u);
  unsigned d = 0;
  _dos_setdrive(2, &count);  // B: is not mapped
  _dos_getdrive(&d);
  EXPECT_EQ(d, 3u);
  char buf[256];
  ASSERT_EQ(_chdir("X\\Y"), 0);
  EXPECT_STREQ(_getcwd(buf, sizeof buf), "C:\\X\\Y");
  ASSERT_EQ(_chdir("D:\\Q"), 0);  // D's directory changes, the drive stays C
  _dos_getdrive(&d);
  EXPECT_EQ(d, 3u);
  EXPECT_STREQ(_getdcwd(4, buf, sizeof buf), "D:\\Q");
  EXPECT_STREQ(_getcwd(buf, sizeof buf), "C:\\X\\Y");
  ASSERT_EQ(_chdir(".."), 0);
  ASSERT_EQ(_chdir("..\\..\\.."), 0);  // never above the root
  EXPECT_STREQ(_getcwd(buf, sizeof buf), "C:\\");
  EXPECT_EQ(_chdir("C:\\NOWHERE"), -1);
  EXPECT_EQ(_chdir("C:\\X\\Y\\..\\..\\X"), 0);
  EXPECT_STREQ(_getcwd(buf, sizeof buf), "C:\\X");
  // E: is mapped to a folder that is not there: no search goes there, and it is not ready.
  EXPECT_EQ(GetDriveType(4), DRIVE_NO_ROOT_DIR);
  _dos_setdrive(5, &count);
  _dos_getdrive(&d);
  EXPECT_EQ(d, 5u);
  EXPECT_EQ(_getcwd(buf, sizeof buf), nullptr);
  EXPECT_EQ(_chdir("E:\\"), -1);
  find_t f;
  EXPECT_NE(_dos_findfirst("E:\\*.*", 0x17, &f), 0u);
}

// The layer starts in the process's folder, wherever that is: at a drive's
// root (a terminal in the home folder, with the default map), inside a
// drive under an aliased name, or outside every drive. Every drive is
// usable in each.
TEST(DosStart, TheProcesssFolderIsTheCurrentDirectoryAndEveryDriveWorks) {
  const fs::path root = testhelpers::FreshDirectory("dos_start");
  fs::create_directories(root / "c/My Folder/SUB");
  fs::create_directories(root / "d");
  fs::create_directories(root / "outside");
  std::ofstream(root / "c/A.TXT") << "x";
  std::ofstream(root / "d/B.TXT") << "x";
  const struct {
    fs::path start;
    const char* cwd;  // how it begins: an alias has a hashed part
    unsigned drive;
  } starts[] = {{root / "c", "C:\\", 3},
                {root / "c/My Folder/SUB", "C:\\MYFO~", 3},
                {root / "d", "D:\\", 4},
                {root / "outside", "C:\\", 3}};
  for (const auto& s : starts) {
    SCOPED_TRACE(s.start.string());
    fs::current_path(s.start);
    testhelpers::MapDrives("C=" + (root / "c").string() + ";D=" + (root / "d").string());
    unsigned drive = 0;
    _dos_getdrive(&drive);
    EXPECT_EQ(drive, s.drive);
    char buf[256];
    ASSERT_NE(_getcwd(buf, sizeof buf), nullptr);
    const std::string cwd = buf;
    EXPECT_EQ(cwd.rfind(s.cwd, 0), 0u) << cwd;
    if (s.start.filename() == "SUB") {
      EXPECT_EQ(cwd.substr(cwd.size() - 4), "\\SUB") << cwd;
    }
    find_t f;
    EXPECT_EQ(_dos_findfirst("C:\\A.TXT", 0x17, &f), 0u) << "C: lists";
    ASSERT_EQ(_dos_findfirst("D:\\*.TXT", 0x17, &f), 0u) << "D: lists";
    EXPECT_STREQ(f.name, "B.TXT");
    OFSTRUCT of;
    EXPECT_NE(OpenFile("C:\\A.TXT", &of, OF_READ), HFILE_ERROR) << "a file opens";
  }
  fs::current_path("/");
  fs::remove_all(root);
}

TEST_F(Dos, ChangingToANeighbourDirectoryLandsWhereTheWholePathWould) {
  for (const char* d : {"A/B/C/F", "A/D", "E", "A/B/G"}) fs::create_directories(root / "c" / d);
  ASSERT_EQ(_chdir("C:\\A\\B\\C"), 0);
  const struct {
    const char* to;
    const char* host;
    const char* shown = nullptr;  // by _getcwd, when not `to` itself
  } moves[] = {{"C:\\A\\B\\C\\F", "A/B/C/F"},
               {"C:\\A\\B\\C", "A/B/C"},
               {"C:\\A\\B\\G", "A/B/G"},
               {"C:\\A\\D", "A/D"},
               {"C:\\E", "E"},
               {"C:\\A\\B", "A/B"},
               {"c:\\a\\b\\c", "A/B/C", "C:\\A\\B\\C"},
               {"C:/A//B\\G\\", "A/B/G", "C:\\A\\B\\G"},
               {"C:\\A\\B\\.\\..\\D", "A/D", "C:\\A\\D"},
               {"C:\\NONE", nullptr},
               {"C:\\A\\B\\NONE", nullptr},
               {"C:\\A\\B\\C\\NONE\\F", nullptr}};
  for (const auto& m : moves) {
    SCOPED_TRACE(m.to);
    if (!m.host) {
      EXPECT_EQ(_chdir(m.to), -1) << "no such directory";
      continue;
    }
    ASSERT_EQ(_chdir(m.to), 0);
    char cwd[256];
    EXPECT_STREQ(_getcwd(cwd, sizeof cwd), m.shown ? m.shown : m.to);
    OFSTRUCT of;
    const HFILE h = OpenFile("HERE.TXT", &of, OF_CREATE | OF_WRITE);
    ASSERT_NE(h, HFILE_ERROR);
    _lclose(h);
    EXPECT_TRUE(fs::exists(root / "c" / m.host / "HERE.TXT")) << "made in the directory changed to";
  }
}

TEST_F(Dos, KeptListingsStayWithinTheirBudgetAndWhatWentIsReadAgain) {
  for (int d = 0; d < 40; ++d) {
    for (int f = 0; f < 30; ++f) Make("K" + std::to_string(d) + "/F" + std::to_string(f) + ".TXT", std::to_string(d));
  }
  auto& dos = plat::dos::TheDos();
  dos.SetKeptBudgetForTesting(32 * 1024);
  for (int round = 0; round < 2; ++round) {
    for (int d = 0; d < 40; ++d) {
      SCOPED_TRACE(d);
      const std::string dir = "C:\\K" + std::to_string(d);
      EXPECT_EQ(List((dir + "\\*.TXT").c_str()).size(), 30u);
      EXPECT_EQ(Read(dir + "\\F7.TXT"), std::to_string(d)) << "found through a listing read again";
      EXPECT_LE(dos.kept_bytes(), 32u * 1024 + 16 * 1024) << "the budget and at most the listing just read";
    }
  }
}

TEST_F(Dos, FilesByHandle) {
  OFSTRUCT of;
  HFILE h = OpenFile("C:\\NEW.TMD", &of, OF_CREATE | OF_WRITE);
  ASSERT_NE(h, HFILE_ERROR);
  EXPECT_STREQ(of.szPathName, "C:\\NEW.TMD");
  EXPECT_EQ(_lwrite(h, "Tamrod", 6), 6u);
  _lclose(h);
  EXPECT_TRUE(fs::exists(root / "c/NEW.TMD")) << "made under the name given";
  EXPECT_NE(OpenFile("c:\\new.tmd", &of, OF_EXIST), HFILE_ERROR);
  EXPECT_EQ(Read("C:\\NEW.TMD"), "Tamrod");
  EXPECT_EQ(OpenFile("C:\\NONE.TMD", &of, OF_EXIST), HFILE_ERROR);
  EXPECT_EQ(of.nErrCode, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(OpenFile("C:\\NODIR\\A.TMD", &of, OF_CREATE | OF_WRITE), HFILE_ERROR);
  EXPECT_EQ(of.nErrCode, ERROR_PATH_NOT_FOUND);
  fs::create_directories(root / "c/ADIR");
  EXPECT_EQ(OpenFile("C:\\ADIR", &of, OF_DELETE), HFILE_ERROR) << "a directory is not deleted";
  EXPECT_TRUE(fs::exists(root / "c/ADIR"));
  EXPECT_NE(OpenFile("C:\\NEW.TMD", &of, OF_DELETE), HFILE_ERROR);
  EXPECT_FALSE(fs::exists(root / "c/NEW.TMD"));
  Make("GONE.TMD");
  EXPECT_NE(OpenFile("C:\\GONE.TMD", &of, OF_EXIST), HFILE_ERROR);
  fs::remove(root / "c/GONE.TMD");  // by another program: the kept listing still names it
  EXPECT_EQ(OpenFile("C:\\GONE.TMD", &of, OF_EXIST), HFILE_ERROR) << "the disk is asked, not the listing";
}

TEST_F(Dos, TextStreamsWriteCrLfAndReadLinesAsTheRuntimeDid) {
  DOSFILE* f = dos_fopen("C:\\T.TXT", "w");
  ASSERT_NE(f, nullptr);
  dos_fprintf(f, "%s\n", "C:\\WORK\\A.TMD");
  dos_fprintf(f, "%d\r\n", 2);
  dos_fclose(f);
  std::ifstream in(root / "c/T.TXT", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "C:\\WORK\\A.TMD\r\n2\r\r\n");
  // Bare LF and CR LF read alike; a 300-byte line comes as 255 and 45 bytes;
  // a 255-byte line before its CR LF comes as itself and then an empty line,
  // a 254-byte one as itself and its line end; a lone CR stays, a NUL ends
  // the text but not the line, a CR at the end of the file stays.
  Make("R.TXT", "one\ntwo\r\n" + std::string(300, 'x') + "\r\n" + std::string(255, 'y') + "\r\n" +
                    std::string(254, 'z') + "\r\na\r\rb\r\n" + std::string("n\0l\r\n", 5) + "after\nlast\r");
  DOSFILE* r = dos_fopen("C:\\R.TXT", "r");
  ASSERT_NE(r, nullptr);
  std::vector<std::string> lines;
  char buf[256];
  while (dos_fgets(buf, sizeof buf, r)) lines.emplace_back(buf);
  dos_fclose(r);
  const std::vector<std::string> want = {"one\n",
                                         "two\n",
                                         std::string(255, 'x'),
                                         std::string(45, 'x') + "\n",
                                         std::string(255, 'y'),
                                         "\n",
                                         std::string(254, 'z') + "\n",
                                         "a\r\rb\n",
                                         "n",
                                         "after\n",
                                         "last\r"};
  EXPECT_EQ(lines, want);
  EXPECT_EQ(dos_fopen("C:\\NONE.TXT", "r"), nullptr);
  EXPECT_EQ(dos_rename("C:\\R.TXT", "C:\\S.TXT"), 0);
  EXPECT_TRUE(fs::exists(root / "c/S.TXT"));
  EXPECT_EQ(dos_remove("C:\\S.TXT"), 0);
  EXPECT_FALSE(fs::exists(root / "c/S.TXT"));
}

// A file another program is still writing is read as far as it was when
// it was opened: what was there when the user asked, and an end.
TEST_F(Dos, AStreamReadsWhatTheFileHeldWhenItWasOpened) {
  Make("GROWING.TMD", "one\r\ntwo\r\n");
  DOSFILE* in = dos_fopen("C:\\GROWING.TMD", "r");
  ASSERT_NE(in, nullptr);
  std::ofstream(root / "c" / "GROWING.TMD", std::ios::app | std::ios::binary)
      << std::string(1 << 20, 'x') << "\r\nthree\r\n";
  std::vector<std::string> lines;
  char buf[256];
  while (dos_fgets(buf, sizeof buf, in)) lines.emplace_back(buf);
  EXPECT_EQ(lines, (std::vector<std::string>{"one\n", "two\n"}));
  dos_fclose(in);
}

TEST_F(Dos, OnlyRegularFilesOpenAndOpeningNeverWaits) {
  ASSERT_EQ(mkfifo((root / "c" / "FIFO.TMD").c_str(), 0644), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sock_path = (root / "c" / "SOCK.TMD").string();
  ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, sock_path.c_str(), sock_path.size() + 1);
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  fs::create_symlink("/dev/zero", root / "c" / "DEV.TMD");
  alarm(10);  // a FIFO that held an open would end the test here
  for (const char* path : {"C:\\FIFO.TMD", "C:\\SOCK.TMD", "C:\\DEV.TMD"}) {
    SCOPED_TRACE(path);
    OFSTRUCT of;
    EXPECT_EQ(OpenFile(path, &of, OF_READ), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, ERROR_ACCESS_DENIED);
    EXPECT_EQ(OpenFile(path, &of, OF_CREATE | OF_WRITE), HFILE_ERROR);
    EXPECT_EQ(_lopen(path, OF_READWRITE), HFILE_ERROR);
    EXPECT_EQ(dos_fopen(path, "r"), nullptr);
    EXPECT_EQ(dos_fopen(path, "w"), nullptr);
    EXPECT_EQ(dos_fopen(path, "a"), nullptr);
    EXPECT_EQ(dos_freplace(path), nullptr);
  }
  alarm(0);
  close(sock);
  EXPECT_TRUE(fs::is_fifo(root / "c" / "FIFO.TMD")) << "left as it was";
  EXPECT_EQ(List("C:\\*.TMD").size(), 3u) << "still listed";
}

TEST_F(Dos, AFileReplacedWholeOrNotAtAll) {
  Make("KEEP.TXT", "old\r\n");
  fs::permissions(root / "c" / "KEEP.TXT", fs::perms(0604));
  DOSFILE* given_up = dos_freplace("C:\\KEEP.TXT");
  ASSERT_NE(given_up, nullptr);
  EXPECT_EQ(dos_fputs("half\n", given_up), 0);
  dos_fclose(given_up);
  EXPECT_EQ(Read("C:\\KEEP.TXT"), "old\r\n") << "closed without its commit: nothing replaced";
  DOSFILE* f = dos_freplace("C:\\KEEP.TXT");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(dos_fputs("new\n", f), 0);
  EXPECT_EQ(Read("C:\\KEEP.TXT"), "old\r\n") << "nothing shows before the commit";
  EXPECT_EQ(dos_fcommit(f), 0);
  EXPECT_EQ(Read("C:\\KEEP.TXT"), "new\r\n");
  EXPECT_EQ(fs::status(root / "c" / "KEEP.TXT").permissions(), fs::perms(0604));
  DOSFILE* fresh = dos_freplace("C:\\FRESH.TXT");
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(dos_fcommit(fresh), 0);
  EXPECT_TRUE(fs::exists(root / "c" / "FRESH.TXT")) << "a new file is made too";
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(root / "c")) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"FRESH.TXT", "KEEP.TXT"})) << "no twin left";
  EXPECT_EQ(dos_freplace("C:\\NODIR\\X.TXT"), nullptr);
}

// A file the user may not write is not replaced (for root: one with no
// write permission at all), as opening it to write would fail.
TEST_F(Dos, AReadOnlyFileIsNotReplaced) {
  Make("RO.TMD", "old\r\n");
  fs::permissions(root / "c" / "RO.TMD", fs::perms(0444));
  EXPECT_EQ(dos_freplace("C:\\RO.TMD"), nullptr);
  EXPECT_EQ(Read("C:\\RO.TMD"), "old\r\n");
}

// Twins a killed save left behind go at the next save of that file; a twin
// that a running save is writing, one younger than a minute and the twins
// of other files stay.
TEST_F(Dos, TheNextSaveRemovesTheTwinsLeftBehind) {
  Make("LIST.TMD", "old\r\n");
  const fs::path dir = root / "c";
  for (const char* twin : {".LIST.TMD.0000dead", ".LIST.TMD.0000beef", ".LIST.TMD.00001234", ".OTHER.TMD.0000dead"}) {
    std::ofstream(dir / twin) << std::string(4096, 'x');
  }
  const timeval an_hour_ago[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
  for (const char* old : {".LIST.TMD.0000dead", ".LIST.TMD.0000beef", ".OTHER.TMD.0000dead"}) {
    ASSERT_EQ(utimes((dir / old).c_str(), an_hour_ago), 0);
  }
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t writer = fork();  // still writing .LIST.TMD.0000beef
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    const int fd = open((dir / ".LIST.TMD.0000beef").c_str(), O_RDWR);
    flock(fd, LOCK_EX);
    (void)!write(ready[1], "x", 1);
    pause();
    _exit(0);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  DOSFILE* f = dos_freplace("C:\\LIST.TMD");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(dos_fcommit(f), 0);
  kill(writer, SIGKILL);
  waitpid(writer, nullptr, 0);
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  EXPECT_EQ(names,
            (std::set<std::string>{"LIST.TMD", ".LIST.TMD.0000beef", ".LIST.TMD.00001234", ".OTHER.TMD.0000dead"}));
}

TEST_F(Dos, TemporaryFilesAreNewAndOnlyTheUsers) {
  setenv("TAMROD_TEMP", (root / "c/tmp").c_str(), 1);
  plat::dos::ResetDosForTesting();
  char a[256], b[256];
  ASSERT_NE(GetTempFileName(GetTempDrive(0), "TMD", 0, a), 0);
  ASSERT_NE(GetTempFileName(GetTempDrive(0), "TMD", 0, b), 0);
  EXPECT_STRNE(a, b);
  for (const char* p : {a, b}) {
    EXPECT_EQ(std::string(p).rfind("C:\\TMP\\TMD", 0), 0u) << p;
    const std::string host = (root / "c/tmp" / (std::string(p).substr(7))).string();
    struct stat st {};
    ASSERT_EQ(stat(host.c_str(), &st), 0) << host;
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);
  }
  EXPECT_EQ(GetTempDrive(0), 'C');
  unsetenv("TAMROD_TEMP");
}

TEST_F(Dos, PathsLongerThan255BytesAreRefused) {
  const std::string longest = "C:\\" + std::string(252, 'A');  // 255 bytes: allowed, though not there
  const std::string too_long = longest + "A";
  OFSTRUCT of;
  EXPECT_EQ(OpenFile(too_long.c_str(), &of, OF_CREATE | OF_WRITE), HFILE_ERROR);
  EXPECT_EQ(_chdir(too_long.c_str()), -1);
  EXPECT_EQ(dos_fopen(too_long.c_str(), "w"), nullptr);
  find_t f;
  EXPECT_NE(_dos_findfirst(too_long.c_str(), 0, &f), 0u);
  EXPECT_EQ(OpenFile(longest.c_str(), &of, OF_EXIST), HFILE_ERROR);
  EXPECT_EQ(of.nErrCode, ERROR_FILE_NOT_FOUND) << "255 bytes are looked for";
}

TEST_F(Dos, HostPathsBackToDosPaths) {
  Make("My Files/report.txt");
  auto& dos = plat::dos::TheDos();
  const auto p = dos.FromHost((root / "c/My Files/report.txt").string());
  ASSERT_TRUE(p);
  EXPECT_EQ(p->rfind("C:\\MYFI~", 0), 0u) << *p;
  EXPECT_EQ(p->substr(p->size() - 11), "\\REPORT.TXT");
  EXPECT_EQ(dos.FromHost((root / "c").string()).value(), "C:\\");
  EXPECT_FALSE(dos.FromHost("/proc/nowhere-mapped")) << "outside every drive";
}

TEST_F(Dos, ListBoxDirectoryListing) {
  Make("L/file.txt");
  fs::create_directories(root / "c/L/SYSTEM");
  fs::create_directories(root / "c/L/DOS");
  fs::create_directories(root / "c/L/.hidden");
  plat::testing::Driver driver;
  HWND list =
      CreateWindow("LISTBOX", "", WS_CHILD | LBS_SORT, 0, 0, 100, 100,
                   CreateWindow("BUTTON", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, HINSTANCE(), nullptr),
                   HMENU(190), HINSTANCE(), nullptr);
  auto items = [&] {
    std::vector<std::string> out;
    char buf[256];
    for (LRESULT i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
      SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
      out.emplace_back(buf);
    }
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    return out;
  };
  SendMessage(list, LB_DIR, 0x8010, reinterpret_cast<LPARAM>("C:\\L\\*.*"));
  EXPECT_EQ(items(), std::vector<std::string>({"[..]", "[DOS]", "[SYSTEM]"}));
  SendMessage(list, LB_DIR, 0xC010, reinterpret_cast<LPARAM>("C:\\*.*"));
  EXPECT_EQ(items(), std::vector<std::string>({"[-c-]", "[-d-]", "[L]"}))
      << "no [..] at a root, no E: that cannot be read";
  SendMessage(list, LB_DIR, DDL_DIRECTORY, reinterpret_cast<LPARAM>("C:\\L\\*.*"));
  EXPECT_EQ(items(), std::vector<std::string>({"FILE.TXT", "[..]", "[DOS]", "[SYSTEM]"}));  // sorted: F before [
  EXPECT_EQ(SendMessage(list, LB_DIR, 0x8010, reinterpret_cast<LPARAM>("E:\\*.*")), LB_ERR) << "not ready: nothing";
}

TEST_F(Dos, AReadOnlyFileIsNotDeletedWhoeverAsks) {
  Make("RO.TXT", "x");
  Make("RW.TXT", "x");
  fs::permissions(root / "c" / "RO.TXT", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  find_t f;
  ASSERT_EQ(_dos_findfirst("C:\\RO.TXT", 0x17, &f), 0u);
  EXPECT_EQ(f.attrib & _A_RDONLY, _A_RDONLY) << "no write permission: read-only, for root too";
  OFSTRUCT of{};
  EXPECT_EQ(OpenFile("C:\\RO.TXT", &of, OF_DELETE), HFILE_ERROR);
  EXPECT_EQ(of.nErrCode, 5) << "access denied";
  EXPECT_EQ(dos_remove("C:\\RO.TXT"), -1);
  EXPECT_TRUE(fs::exists(root / "c" / "RO.TXT"));
  EXPECT_EQ(OpenFile("C:\\RW.TXT", &of, OF_DELETE), 1);
  EXPECT_FALSE(fs::exists(root / "c" / "RW.TXT"));
}

// What a search shows of folder C:\DOCS, whose files each hold their own
// host name: host name to DOS name, had as the search has them (names and
// kinds, then the status of each match), then saved as a save does.
std::map<std::string, std::string> SearchAndSave() {
  std::map<std::string, std::string> shown;
  std::vector<std::string> names;
  find_t f;
  EXPECT_EQ(_chdir("C:\\DOCS"), 0);
  for (unsigned r = _dos_findfirst("*.*", 0x17 | _A_NAMESONLY, &f); r == 0; r = _dos_findnext(&f)) {
    if (f.attrib != _A_SUBDIR && _dos_findstatus(&f) == 0) names.emplace_back(f.name);
  }
  for (const std::string& n : names) {
    const HFILE h = _lopen(("C:\\DOCS\\" + n).c_str(), OF_READ);
    char text[64];
    const UINT got = h == HFILE_ERROR ? 0 : _lread(h, text, sizeof text);
    if (h != HFILE_ERROR) _lclose(h);
    shown[std::string(text, got)] = "C:\\DOCS\\" + n;
  }
  plat::dos::TheDos().KeepNames();
  return shown;
}

// A DOS name the program showed keeps naming its file while the file
// exists, across runs and instances: siblings that come later (one whose
// alias hash is Report January's and that sorts first, one that is
// report.txt in another case) get other names, and their going gives no
// name to another file. A name whose file is gone names nothing.
TEST(KeptNames, ANameOnceShownKeepsNamingItsFileAcrossRunsAndInstances) {
  const fs::path root = testhelpers::FreshDirectory("kept_names");
  const fs::path docs = root / "c" / "DOCS";
  fs::create_directories(docs);
  auto make = [&](const std::vector<std::string>& files) {
    for (const std::string& f : files) std::ofstream(docs / f) << f;
  };
  const std::vector<std::string> first = {"Report January.txt", "Report February.txt", "report.txt"};
  const std::vector<std::string> later = {"Report 67892.txt", "Report.txt"};
  make(first);
  const std::string map = "C=" + (root / "c").string();
  testhelpers::MapDrives(map);  // each MapDrives is a new run
  const auto before = SearchAndSave();
  ASSERT_EQ(before.size(), 3u);
  EXPECT_EQ(before.at("report.txt"), "C:\\DOCS\\REPORT.TXT");
  {  // Settled afresh, the later siblings would take the names shown.
    std::vector<std::string> all = first;
    all.insert(all.end(), later.begin(), later.end());
    const std::vector<std::string_view> hosts(all.begin(), all.end());
    const auto fresh = plat::dos::AssignNames(hosts);
    EXPECT_EQ("C:\\DOCS\\" + fresh[3], before.at("Report January.txt")) << "Report 67892.txt would take it";
    EXPECT_EQ(fresh[4], "REPORT.TXT") << "Report.txt would take it";
  }
  make(later);
  testhelpers::MapDrives(map);
  const auto after = SearchAndSave();
  ASSERT_EQ(after.size(), 5u);
  std::set<std::string> distinct;
  for (const auto& [host, dos] : after) distinct.insert(dos);
  EXPECT_EQ(distinct.size(), 5u) << "every file a name of its own";
  for (const std::string& f : first) EXPECT_EQ(after.at(f), before.at(f)) << f << " keeps its name in the next run";

  // Deleting by the name shown deletes that file; the name then names nothing.
  OFSTRUCT of;
  ASSERT_NE(OpenFile(before.at("Report January.txt").c_str(), &of, OF_DELETE), HFILE_ERROR);
  EXPECT_FALSE(fs::exists(docs / "Report January.txt"));
  EXPECT_TRUE(fs::exists(docs / "Report 67892.txt"));
  fs::remove(docs / "Report.txt");  // a sibling goes again
  testhelpers::MapDrives(map);
  const auto last = SearchAndSave();
  EXPECT_EQ(last.at("report.txt"), before.at("report.txt"));
  EXPECT_EQ(last.at("Report 67892.txt"), after.at("Report 67892.txt")) << "it keeps the name it was shown by";
  EXPECT_EQ(OpenFile(before.at("Report January.txt").c_str(), &of, OF_EXIST), HFILE_ERROR) << "names nothing";

  // Another instance shows a newcomer while this one runs; then comes one
  // that would take its name. Once this instance lists the folder again it
  // names it as the other showed it.
  make({"march.txt"});
  const pid_t other = fork();
  if (other == 0) {
    testhelpers::MapDrives(map);
    const auto shown = SearchAndSave();
    _exit(shown.count("march.txt") && shown.at("march.txt") == "C:\\DOCS\\MARCH.TXT" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(other, &status, 0), other);
  ASSERT_EQ(status, 0) << "the other instance showed march.txt as MARCH.TXT";
  make({"March.txt"});
  std::string march;
  for (int i = 0; i < 2000 && march != "C:\\DOCS\\MARCH.TXT"; ++i) {  // the book is looked at every fifth of a second
    march = SearchAndSave().at("march.txt");
    if (march != "C:\\DOCS\\MARCH.TXT") usleep(1000);
  }
  EXPECT_EQ(march, "C:\\DOCS\\MARCH.TXT");
  EXPECT_NE(SearchAndSave().at("March.txt"), march);
  fs::remove_all(root);
}

// A name in use never ages out of the book: a file's and its folder's,
// shown again more than a day after they were last given, are given anew;
// within the day they are not written again.
TEST(KeptNames, ANameShownIsGivenAgainOnceADay) {
  const fs::path root = testhelpers::FreshDirectory("kept_names_renewed");
  fs::create_directories(root / "c" / "My Docs");
  std::ofstream(root / "c" / "My Docs" / "Report January.txt") << "Report January.txt";
  const std::string data = std::getenv("XDG_DATA_HOME");
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  const fs::path book = root / "data" / "tamrod" / "book";
  // As a search walks: into the folder, and the file shown.
  auto walk = [] {
    find_t f;
    EXPECT_EQ(_chdir("C:\\"), 0);
    std::string folder;
    for (unsigned r = _dos_findfirst("*.*", 0x17 | _A_NAMESONLY, &f); r == 0; r = _dos_findnext(&f)) folder = f.name;
    EXPECT_EQ(_chdir(folder.c_str()), 0);
    std::string file;
    for (unsigned r = _dos_findfirst("*.*", 0x17 | _A_NAMESONLY, &f); r == 0; r = _dos_findnext(&f)) {
      if (f.attrib != _A_SUBDIR && _dos_findstatus(&f) == 0) file = f.name;
    }
    plat::dos::TheDos().KeepNames();
    return folder + "\\" + file;
  };
  // The book's records (32 bytes: key, folder, first and last given, name), by file.
  auto records = [&] {
    std::map<fs::path, std::string> out;
    for (const auto& f : fs::directory_iterator(book)) {
      std::ifstream in(f.path(), std::ios::binary);
      out[f.path()].assign(std::istreambuf_iterator<char>(in), {});
    }
    return out;
  };
  auto count = [](const std::map<fs::path, std::string>& all) {
    std::size_t n = 0;
    for (const auto& [file, bytes] : all) n += bytes.size() / 32;
    return n;
  };
  const std::string map = "C=" + (root / "c").string();
  testhelpers::MapDrives(map);
  const std::string shown = walk();
  ASSERT_EQ(count(records()), 2u) << shown;
  testhelpers::MapDrives(map);
  EXPECT_EQ(walk(), shown);
  EXPECT_EQ(count(records()), 2u) << "given again within the day: nothing written";

  // Last given two days ago (the files written anew, as a compaction does).
  const auto now = static_cast<std::uint32_t>(std::time(nullptr) - 1577836800);
  for (auto [file, bytes] : records()) {
    for (std::size_t at = 0; at + 32 <= bytes.size(); at += 32) {
      const std::uint32_t old = now - 2 * 86400;
      std::memcpy(&bytes[at + 12], &old, 4);
      std::memcpy(&bytes[at + 16], &old, 4);
    }
    const fs::path fresh = file.string() + ".new";
    std::ofstream(fresh, std::ios::binary) << bytes;
    fs::rename(fresh, file);
  }
  testhelpers::MapDrives(map);
  EXPECT_EQ(walk(), shown);
  const auto renewed = records();
  ASSERT_EQ(count(renewed), 4u) << "both given anew";
  for (const auto& [file, bytes] : renewed) {
    std::uint32_t stamp;
    std::memcpy(&stamp, &bytes[bytes.size() - 16], 4);
    EXPECT_GE(stamp, now) << "the record appended last says it was given today";
  }
  testhelpers::MapDrives(map);
  walk();
  EXPECT_EQ(count(records()), 4u);
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  fs::remove_all(root);
}

TEST(DriveMap, EveryEntryIsReadOrTheWholeMapRefusedWithWhatIsWrong) {
  using E = plat::dos::DriveMapEntry;
  std::string error;
  const auto map = plat::dos::ParseDriveMap("C=/home/me;d=/media/USB:removable;;N=/srv/a:b/share:remote;Z=/", error);
  ASSERT_TRUE(map) << error;
  ASSERT_EQ(map->size(), 4u);
  const std::vector<std::tuple<int, std::string, UINT>> expected = {
      {2, "/home/me", 0}, {3, "/media/USB", DRIVE_REMOVABLE}, {13, "/srv/a:b/share", DRIVE_REMOTE}, {25, "/", 0}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const E& e = (*map)[i];
    EXPECT_EQ(std::make_tuple(e.drive, e.root, e.type.value_or(0)), expected[i]);
  }
  const struct {
    const char* map;
    const char* error;
  } wrong[] = {
      {"C:/home", "TAMROD_DRIVES entry \"C:/home\": not LETTER=/path[:removable|fixed|remote]"},
      {"=/x", "TAMROD_DRIVES entry \"=/x\": not LETTER=/path[:removable|fixed|remote]"},
      {"C=/x;1=/y", "TAMROD_DRIVES entry \"1=/y\": not LETTER=/path[:removable|fixed|remote]"},
      {"C=/x:bogus", "TAMROD_DRIVES entry \"C=/x:bogus\": the type is not removable, fixed or remote"},
      {"C=home/me", "TAMROD_DRIVES entry \"C=home/me\": the folder is not an absolute path"},
      {"C=/a;c=/b", "TAMROD_DRIVES entry \"c=/b\": the drive letter is given twice"},
  };
  for (const auto& w : wrong) {
    error.clear();
    EXPECT_FALSE(plat::dos::ParseDriveMap(w.map, error)) << w.map;
    EXPECT_EQ(error, w.error);
  }
}

TEST(DosPatterns, WildcardsAsDosMatchedThem) {
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README.TXT", true},   {"*.*", "NOTES", true},     {"*", "NOTES", true},      {"*", "README.TXT", false},
      {"*.TXT", "A.TXT", true},      {"*.txt", "A.TXT", true},   {"A?C", "AC", false},      {"AB??", "AB", true},
      {"????????.???", "X.Y", true}, {"A*.T*", "ABC.TMD", true}, {"A*.T*", "B.TXT", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(plat::dos::MatchesPattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

}  // namespace
