// LocalAlloc and LocalFree: fixed blocks, zero-filling, the platform's results,
// and refusals that never touch the heap.
#include <cstdint>
#include <cstring>

#include "kernel/kernel_test_util.h"

namespace kerneltest {
namespace {

class LocalMemory : public ::testing::Test {
 protected:
  void TearDown() override { CeClearFaults(); }
};

TEST_F(LocalMemory, ZeroInitGivesZeroedBytes) {
  constexpr size_t kSize = 4096;
  // A dirty block freed just before is the likeliest memory for the next one.
  auto* dirty = static_cast<unsigned char*>(LocalAlloc(LMEM_FIXED, kSize));
  ASSERT_NE(dirty, nullptr);
  memset(dirty, 0xAA, kSize);
  ASSERT_EQ(LocalFree(dirty), nullptr);

  for (UINT flags : {UINT(LMEM_ZEROINIT), UINT(LPTR)}) {
    auto* block = static_cast<unsigned char*>(LocalAlloc(flags, kSize));
    ASSERT_NE(block, nullptr);
    size_t nonZero = 0;
    for (size_t i = 0; i < kSize; ++i) nonZero += block[i] != 0;
    EXPECT_EQ(nonZero, 0u) << "flags " << flags;
    EXPECT_EQ(LocalFree(block), nullptr);
  }
}

TEST_F(LocalMemory, FixedBlockIsWritableToItsEnd) {
  for (SIZE_T size : {SIZE_T(0), SIZE_T(1), SIZE_T(17), SIZE_T(65536)}) {
    SetLastError(kSentinelError);
    auto* block = static_cast<unsigned char*>(LocalAlloc(LMEM_FIXED, size));
    ASSERT_NE(block, nullptr) << "a block of " << size << " bytes";
    if (size > 0) memset(block, 0x5C, size);  // the sanitizers catch a block shorter than asked
    EXPECT_EQ(LocalFree(block), nullptr) << "success is NULL";
    EXPECT_EQ(GetLastError(), kSentinelError) << "success leaves the last error alone";
  }
}

TEST_F(LocalMemory, FreeingWhatIsNotALiveBlockIsRefused) {
  auto* live = static_cast<char*>(LocalAlloc(LPTR, 64));
  ASSERT_NE(live, nullptr);
  auto* freed = LocalAlloc(LPTR, 64);
  ASSERT_NE(freed, nullptr);
  ASSERT_EQ(LocalFree(freed), nullptr);
  int onStack = 0;
  HANDLE semaphore = CreateSemaphoreW(nullptr, 0, 1, nullptr);
  ASSERT_NE(semaphore, nullptr);

  struct Case {
    const char* what;
    HLOCAL pointer;
  } cases[] = {
      {"a block freed before", freed},
      {"the inside of a live block", live + 8},
      {"a variable on the stack", &onStack},
      {"a kernel handle", semaphore},
      {"a made-up address", reinterpret_cast<HLOCAL>(uintptr_t(0x1000))},
  };
  for (const Case& c : cases) {
    SetLastError(kSentinelError);
    EXPECT_EQ(LocalFree(c.pointer), c.pointer) << c.what << ": failure returns the block itself";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE)) << c.what;
  }
  // The live block survived all of that.
  live[63] = 1;
  EXPECT_EQ(LocalFree(live), nullptr);
  CloseHandle(semaphore);
}

TEST_F(LocalMemory, FreeingNullSucceedsAndDoesNothing) {
  SetLastError(kSentinelError);
  EXPECT_EQ(LocalFree(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), kSentinelError);
}

TEST_F(LocalMemory, ImpossibleSizeFailsWithNotEnoughMemory) {
  for (SIZE_T size : {SIZE_T(-1), SIZE_T(-1) / 2, SIZE_T(0x80000000u), SIZE_T(1) << 40}) {
    SetLastError(kSentinelError);
    EXPECT_EQ(LocalAlloc(LMEM_FIXED, size), nullptr) << size;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY)) << size;
    SetLastError(kSentinelError);
    EXPECT_EQ(LocalAlloc(LPTR, size), nullptr) << size;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY)) << size;
  }
}

TEST_F(LocalMemory, UnknownFlagsAreRefused) {
  for (UINT flags : {0x0002u /* moveable */, 0x0100u, 0x8000u}) {
    SetLastError(kSentinelError);
    EXPECT_EQ(LocalAlloc(flags, 16), nullptr) << flags;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << flags;
  }
}

TEST_F(LocalMemory, InjectedFaultFailsExactlyTheChosenAllocations) {
  struct Case {
    unsigned skip;
    unsigned count;
    DWORD error;
    const char* expected;  // per call of six: 'o' succeeds, 'x' fails
  } cases[] = {
      {0, 1, ERROR_NOT_ENOUGH_MEMORY, "xooooo"},
      {2, 1, ERROR_OUTOFMEMORY, "ooxooo"},
      {1, 3, ERROR_NOT_ENOUGH_MEMORY, "oxxxoo"},
      {5, 1, ERROR_OUTOFMEMORY, "ooooox"},
  };
  for (const Case& c : cases) {
    CeInjectFault(CeFault::LocalAlloc, c.skip, c.count, c.error);
    std::string outcome;
    for (int call = 0; call < 6; ++call) {
      SetLastError(kSentinelError);
      HLOCAL block = LocalAlloc(LPTR, 32);
      outcome += block ? 'o' : 'x';
      if (block) {
        EXPECT_EQ(LocalFree(block), nullptr);
      } else {
        EXPECT_EQ(GetLastError(), c.error) << "call " << call;
      }
    }
    EXPECT_EQ(outcome, c.expected) << "skip " << c.skip << ", count " << c.count;
    CeClearFaults();
  }
}

TEST_F(LocalMemory, BlocksFromManyThreadsStayApart) {
  constexpr int kThreads = 8;
  constexpr int kBlocks = 500;
  std::atomic<int> failures{0};
  std::vector<std::unique_ptr<TestThread>> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.push_back(std::make_unique<TestThread>([&failures, t] {
      std::vector<unsigned char*> blocks;
      for (int i = 0; i < kBlocks; ++i) {
        auto* block = static_cast<unsigned char*>(LocalAlloc(LMEM_FIXED, 24));
        if (!block) {
          ++failures;
          continue;
        }
        memset(block, t, 24);
        blocks.push_back(block);
      }
      for (unsigned char* block : blocks) {
        for (int i = 0; i < 24; ++i) failures += block[i] != t;
        if (LocalFree(block) != nullptr) ++failures;
      }
      return 0u;
    }));
    ASSERT_TRUE(threads.back()->handle());
  }
  threads.clear();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
// The statistics count what is alive: a block and its bytes while it lives, and
// nothing for a refused free.
TEST_F(LocalMemory, StatisticsCountTheLiveBlocks) {
  const CeLocalMemoryStats before = CeLocalMemoryStatistics();
  void* a = LocalAlloc(LMEM_FIXED, 100);
  void* b = LocalAlloc(LPTR, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  CeLocalMemoryStats during = CeLocalMemoryStatistics();
  EXPECT_EQ(during.blocks, before.blocks + 2);
  EXPECT_EQ(during.bytes, before.bytes + 100);
  int notABlock = 0;
  LocalFree(&notABlock);
  EXPECT_EQ(CeLocalMemoryStatistics().blocks, during.blocks);
  LocalFree(a);
  during = CeLocalMemoryStatistics();
  EXPECT_EQ(during.blocks, before.blocks + 1);
  EXPECT_EQ(during.bytes, before.bytes);
  LocalFree(b);
  EXPECT_EQ(CeLocalMemoryStatistics().blocks, before.blocks);
}

}  // namespace kerneltest
