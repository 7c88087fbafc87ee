// Dropped-files handles read the block of the platform's format byte for
// byte, and refuse what does not hold together.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "user/dropblock.h"
#include "win16/dos.h"
#include "win16/kernel.h"
#include "win16/shell.h"
#include "win16/user.h"

namespace {

// Builds raw drop blocks in global memory and checks what the DragQuery calls read back from them.
// A block starts with four little-endian words: the offset of the path list, the signed x and y of
// the drop point, and a flag for a drop outside the client area. NUL-terminated paths follow,
// closed by an empty one. Tests either spell these bytes out through Block or let
// plat::MakeDropBlock and plat::CopyDropBlock produce them, and whoever ends up with a handle
// releases it with DragFinish. The last test concerns the program's own DOS path instead.
HDROP Block(const std::vector<BYTE>& bytes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(bytes.size()));
  std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
  GlobalUnlock(h);
  return h;
}

TEST(Drop, TheOneFileExampleReadsBack) {
  // One file C:\A.TXT dropped at client point (10, 20), inside the client area.
  HDROP drop = Block(
      {0x08, 0x00, 0x0A, 0x00, 0x14, 0x00, 0x00, 0x00, 0x43, 0x3A, 0x5C, 0x41, 0x2E, 0x54, 0x58, 0x54, 0x00, 0x00});
  EXPECT_EQ(DragQueryFile(drop, 0xFFFF, nullptr, 0), 1);
  char path[256];
  // The result counts the path's bytes without its NUL.
  EXPECT_EQ(DragQueryFile(drop, 0, path, sizeof path), 8);
  EXPECT_STREQ(path, "C:\\A.TXT");
  POINT p{};
  EXPECT_TRUE(DragQueryPoint(drop, &p));
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 20);
  DragFinish(drop);
  // The handle is used here only as a value, to see that DragFinish gave the memory back.
  EXPECT_EQ(GlobalSize(drop), 0u) << "freed";
}

TEST(Drop, ThreePathsANegativePointAndTheNonClientFlag) {
  // Coordinates are signed 16-bit words: bytes F6 FF are 0xFFF6, which is 65526 - 65536 = -10.
  std::vector<BYTE> b = {0x08, 0x00, 0xF6, 0xFF, 0xEC, 0xFF, 0x01, 0x00};  // (-10, -20), outside the client area
  for (std::string p : {"C:\\A.TXT", "D:\\\x95\x5C\\B.TMD", "C:\\LONG\\C"}) {
    b.insert(b.end(), p.begin(), p.end());
    b.push_back(0);
  }
  // Each path already has its NUL; this extra one is the empty string that ends the list.
  b.push_back(0);
  HDROP drop = Block(b);
  EXPECT_EQ(DragQueryFile(drop, 0xFFFF, nullptr, 0), 3);
  char path[256];
  DragQueryFile(drop, 1, path, sizeof path);
  EXPECT_STREQ(path, "D:\\\x95\x5C\\B.TMD");
  EXPECT_EQ(DragQueryFile(drop, 2, nullptr, 0), 9) << "without a buffer: the length";
  char small[5];
  EXPECT_EQ(DragQueryFile(drop, 1, small, sizeof small), 3) << "D:\\ and then 表 would not fit whole";
  EXPECT_STREQ(small, "D:\\");
  // Indexes run from 0 to 2 here, so 3 is past the end.
  EXPECT_EQ(DragQueryFile(drop, 3, path, sizeof path), 0);
  POINT p{};
  // FALSE reports the non-client flag, not a failure: the point is filled in all the same.
  EXPECT_FALSE(DragQueryPoint(drop, &p));
  EXPECT_EQ(p.x, -10);
  EXPECT_EQ(p.y, -20);
  DragFinish(drop);
}

TEST(Drop, MalformedBlocksGiveNoFiles) {
  const std::vector<std::vector<BYTE>> bad = {
      {0x08, 0x00},                                   // too short
      {0x40, 0x00, 0, 0, 0, 0, 0, 0, 'A', 0, 0},      // list offset beyond the block
      {0x08, 0x00, 0, 0, 0, 0, 0, 0, 'A', 'B', 'C'},  // a path without its NUL
  };
  for (const auto& bytes : bad) {
    HDROP drop = Block(bytes);
    EXPECT_EQ(DragQueryFile(drop, 0xFFFF, nullptr, 0), 0);
    char path[16] = "x";
    EXPECT_EQ(DragQueryFile(drop, 0, path, sizeof path), 0);
    DragFinish(drop);
  }
}

LRESULT Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

TEST(Drop, AcceptingFilesIsTheExtendedStyle) {
  WNDCLASS wc{};
  wc.lpfnWndProc = Plain;
  wc.lpszClassName = "DropTarget";
  RegisterClass(&wc);
  HWND w = CreateWindow("DropTarget", "", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, HINSTANCE(), nullptr);
  DragAcceptFiles(w, TRUE);
  EXPECT_EQ(GetWindowLong(w, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, WS_EX_ACCEPTFILES);
  DragAcceptFiles(w, FALSE);
  EXPECT_EQ(GetWindowLong(w, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
}

// The window procedure leaves the handle here for the test to pick up after the message loop.
HDROP received;
LRESULT CALLBACK DropTarget(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DROPFILES) {
    received = HDROP(static_cast<WORD>(wParam));
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

TEST(Drop, APostedDropReachesTheWindowWithTheBlockAsBuilt) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DropTarget;
  wc.lpszClassName = "DropQueue";
  RegisterClass(&wc);
  HWND w = CreateWindow("DropQueue", "", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, HINSTANCE(), nullptr);
  HDROP drop = Block({0x08, 0x00, 0x0A, 0x00, 0x14, 0x00, 0x00, 0x00, 'C', ':', '\\', 'B', 0x00, 0x00});
  // Posting only queues the message; the window procedure sees it in the loop below, so received
  // is not checked before that.
  ASSERT_TRUE(PostMessage(w, WM_DROPFILES, drop.value, 0));
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  ASSERT_EQ(received, drop);
  char path[16];
  EXPECT_EQ(DragQueryFile(received, 0, path, sizeof path), 4);
  EXPECT_STREQ(path, "C:\\B");
  // received and drop are the same handle, so it is finished once.
  DragFinish(received);
}

// Copies a whole block, with its length given explicitly because the header and the list contain
// NULs.
std::string Bytes(HGLOBAL h) {
  const char* p = static_cast<const char*>(GlobalLock(h));
  std::string bytes(p, GlobalSize(h));
  GlobalUnlock(h);
  return bytes;
}

TEST(Drop, BlocksForFilesFromTheDesktopTakeWhatFitsBelow64KbInOrder) {
  // 300 paths of 249 bytes: 8 + 262 * 250 + 1 is the most below 0x10000.
  std::vector<std::string> paths;
  paths.reserve(300);
  // The filler shrinks as the number grows, so every path has 3 + 246 = 249 bytes, 250 with its
  // NUL.
  for (int i = 0; i < 300; ++i)
    paths.push_back("C:\\" + std::string(246 - std::to_string(i).size(), 'A') + std::to_string(i));
  HDROP drop = plat::MakeDropBlock(paths, {-3, 7}, true);
  ASSERT_TRUE(drop);
  // 262 paths take 65509 bytes; one more would make 65759, over the limit of 65535.
  EXPECT_EQ(DragQueryFile(drop, 0xFFFF, nullptr, 0), 262u);
  EXPECT_LE(GlobalSize(drop), 0xFFFFu);
  char last[256];
  EXPECT_EQ(DragQueryFile(drop, 261, last, sizeof last), 249u);
  EXPECT_EQ(std::string(last), paths[261]);
  POINT p{};
  EXPECT_FALSE(DragQueryPoint(drop, &p)) << "outside the client area";
  EXPECT_EQ(p.x, -3);
  EXPECT_EQ(p.y, 7);

  // Another instance's block keeps its bytes; only the point is the receiver's.
  const std::string sent = Bytes(drop);
  HDROP copy = plat::CopyDropBlock(sent, {40, 50}, false);
  ASSERT_TRUE(copy);
  std::string expected = sent;
  // Bytes 2 to 7 hold the point and the flag: 40 is 0x28, 50 is 0x32, and the flag becomes 0. The
  // explicit length keeps the embedded NULs.
  expected.replace(2, 6, std::string("\x28\x00\x32\x00\x00\x00", 6));
  EXPECT_EQ(Bytes(copy), expected);
  DragFinish(copy);
  DragFinish(drop);

  // In turn: a path that runs to the end without a NUL, a list offset of 4 that falls inside the
  // eight-byte header, and a header with offset 0 and no list after it.
  for (const std::string& bad : {std::string("\x08\0\0\0\0\0\0\0C:\\A", 12),
                                 std::string("\x04\0\0\0\0\0\0\0C\0\0\0", 12), std::string(8, '\0')}) {
    EXPECT_FALSE(plat::CopyDropBlock(bad, {0, 0}, false)) << "a block that does not hold together";
  }
}

TEST(Module, TheExecutablesOwnDosPath) {
  char path[256];
  const int n = GetModuleFileName(HINSTANCE(), path, sizeof path);
  ASSERT_GT(n, 3);
  EXPECT_EQ(path[1], ':');
  // Opening the path through the DOS call shows that it maps back to the real host file.
  const HFILE f = _lopen(path, OF_READ);
  ASSERT_NE(f, HFILE_ERROR) << path;
  char magic[4];
  EXPECT_EQ(_lread(f, magic, 4), 4u);
  EXPECT_EQ(std::memcmp(magic,
                        "\x7F"
                        "ELF",
                        4),
            0);
  _lclose(f);
  char tiny[4];
  // The path was found longer than three characters above, so it cannot fit four bytes with its
  // NUL.
  EXPECT_EQ(GetModuleFileName(HINSTANCE(), tiny, sizeof tiny), 0) << "refused, not cut";
}

}  // namespace
