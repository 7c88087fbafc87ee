// Global and local memory as the program relies on it: handles that are
// never 0 or 1, contents kept across growth, zero-filled growth, and
// failures that answer no handle instead of ending the process.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/handles.h"
#include "kernel/memory.h"
#include "win16/kernel.h"

namespace {

TEST(Memory, ZeroInitAndHandlesAreNeverZeroOrOne) {
  std::vector<HGLOBAL> blocks;
  // All 300 blocks stay allocated at once, so each handle has to differ from the others still
  // live, and the check below sees many values instead of one reused value.
  for (int i = 0; i < 300; ++i) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64);
    ASSERT_TRUE(h);
    EXPECT_GT(h.value, 1);
    blocks.push_back(h);
  }
  auto* p = static_cast<unsigned char*>(GlobalLock(blocks[0]));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(p[i], 0);
  GlobalUnlock(blocks[0]);
  EXPECT_EQ(GlobalSize(blocks[0]), 64u);
  for (HGLOBAL h : blocks) EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(Memory, ReAllocKeepsTheBytesAndZeroFillsTheGrowth) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, 9);
  ASSERT_TRUE(h);
  auto* p = static_cast<unsigned char*>(GlobalLock(h));
  // The nonzero pattern A0 to A8 tells kept bytes apart from zero-filled ones.
  for (int i = 0; i < 9; ++i) p[i] = static_cast<unsigned char>(0xA0 + i);
  GlobalUnlock(h);

  // Grow far enough that the block cannot stay in place.
  HGLOBAL grown = GlobalReAlloc(h, 100000, GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT);
  ASSERT_TRUE(grown);
  EXPECT_EQ(GlobalSize(grown), 100000u);
  // The block may have moved while growing, so the earlier pointer is stale and the address must
  // come from a new lock.
  p = static_cast<unsigned char*>(GlobalLock(grown));
  for (int i = 0; i < 9; ++i) EXPECT_EQ(p[i], 0xA0 + i);
  // ASSERT stops at the first wrong byte, where EXPECT could report 99991 failures.
  for (int i = 9; i < 100000; ++i) ASSERT_EQ(p[i], 0) << i;
  GlobalUnlock(grown);

  HGLOBAL shrunk = GlobalReAlloc(grown, 4, GMEM_MOVEABLE);
  ASSERT_TRUE(shrunk);
  p = static_cast<unsigned char*>(GlobalLock(shrunk));
  EXPECT_EQ(std::memcmp(p, "\xA0\xA1\xA2\xA3", 4), 0);
  GlobalUnlock(shrunk);
  GlobalFree(shrunk);
}

TEST(Memory, LockedBlocksAreNotMoved) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
  void* p = GlobalLock(h);
  ASSERT_NE(p, nullptr);
  // The outstanding lock means a caller still holds p, so growing to 1 MiB must be refused instead
  // of moving the bytes.
  EXPECT_FALSE(GlobalReAlloc(h, 1 << 20, GMEM_MOVEABLE));
  EXPECT_EQ(GlobalLock(h), p);    // still the same block, now locked twice
  EXPECT_TRUE(GlobalUnlock(h));   // still locked once
  EXPECT_FALSE(GlobalUnlock(h));  // unlocked
  EXPECT_TRUE(GlobalReAlloc(h, 1 << 20, GMEM_MOVEABLE));
  GlobalFree(h);
}

TEST(Memory, FailureAnswersNoHandleAndKeepsTheOldBlock) {
  // The limit belongs to the shared memory object, so it outlives this test unless the last line
  // lifts it again.
  plat::TheMemory().SetLimitForTesting(1000);
  EXPECT_FALSE(GlobalAlloc(GMEM_MOVEABLE, 2000));
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 600);
  ASSERT_TRUE(h);
  static_cast<char*>(GlobalLock(h))[0] = 'X';
  GlobalUnlock(h);
  // 1200 bytes exceed the limit of 1000 on their own; the refusal must leave size, contents and
  // handle of the 600-byte block as they were.
  EXPECT_FALSE(GlobalReAlloc(h, 1200, GMEM_MOVEABLE | GMEM_ZEROINIT));
  EXPECT_EQ(GlobalSize(h), 600u);
  EXPECT_EQ(static_cast<char*>(GlobalLock(h))[0], 'X');
  GlobalUnlock(h);
  // 600 + 500 = 1100 is over 1000; once the global block is freed, the same 500 fit.
  EXPECT_FALSE(LocalAlloc(LMEM_MOVEABLE, 500));  // both kinds share the budget
  GlobalFree(h);
  HLOCAL l = LocalAlloc(LMEM_MOVEABLE, 500);
  EXPECT_TRUE(l);
  LocalFree(l);
  plat::TheMemory().SetLimitForTesting(UINT64_MAX);
}

TEST(Memory, StaleAndForeignHandlesAreRefused) {
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, 8);
  ASSERT_TRUE(g);
  EXPECT_EQ(LocalLock(HLOCAL(g.value)), nullptr);  // a global handle is no local one
  EXPECT_EQ(GlobalFree(g), nullptr);
  EXPECT_EQ(GlobalLock(g), nullptr);
  // GlobalFree answers a null handle on success and the handle itself on failure.
  EXPECT_EQ(GlobalFree(g), g);  // the second free fails
  EXPECT_EQ(GlobalSize(HGLOBAL()), 0u);
}

TEST(Memory, RunningOutOfHandlesAnswersNoHandle) {
  std::vector<HLOCAL> all;
  for (;;) {
    // One byte per block makes the handles run out long before memory does.
    HLOCAL h = LocalAlloc(LMEM_FIXED, 1);
    if (!h) break;
    all.push_back(h);
  }
  EXPECT_EQ(plat::TheHandles().live(), 65534u);  // every value but 0 and 1
  // Handles already live elsewhere count towards live() but not towards this list, hence the
  // looser bound.
  EXPECT_GT(all.size(), 65000u);
  for (HLOCAL h : all) LocalFree(h);
  HLOCAL again = LocalAlloc(LMEM_FIXED, 1);
  EXPECT_TRUE(again);
  LocalFree(again);
}

TEST(Memory, LocalBlocksGrowLikeGlobalOnes) {
  HLOCAL h = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, 13);
  // Ten characters and the NUL make 11 bytes; bytes 11 and 12 stay zero from the allocation, and
  // the growth starts at 13.
  std::memcpy(LocalLock(h), "SUBDIR.TXT", 11);
  LocalUnlock(h);
  h = LocalReAlloc(h, 26, LMEM_MOVEABLE | LMEM_ZEROINIT);
  ASSERT_TRUE(h);
  EXPECT_EQ(LocalSize(h), 26u);
  const char* p = static_cast<const char*>(LocalLock(h));
  EXPECT_STREQ(p, "SUBDIR.TXT");
  for (int i = 13; i < 26; ++i) EXPECT_EQ(p[i], 0);
  LocalUnlock(h);
  EXPECT_EQ(LocalFree(h), nullptr);
}

}  // namespace
