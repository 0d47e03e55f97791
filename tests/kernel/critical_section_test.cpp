// Critical sections: one thread at a time, and the owner may enter again.
#include "kernel/kernel_test_util.h"

namespace kerneltest {
namespace {

class CriticalSection : public ::testing::Test {
 protected:
  void SetUp() override { InitializeCriticalSection(&section); }
  void TearDown() override { DeleteCriticalSection(&section); }

  // Starts a thread that enters the section, notes it, and leaves.
  std::unique_ptr<TestThread> StartEnterer() {
    return std::make_unique<TestThread>([this] {
      EnterCriticalSection(&section);
      entered = true;
      LeaveCriticalSection(&section);
      return 0u;
    });
  }

  CRITICAL_SECTION section{};
  std::atomic<bool> entered{false};
};

TEST_F(CriticalSection, ExcludesUnderContention) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 20000;
  long counter = 0;  // guarded by the section alone
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::vector<std::unique_ptr<TestThread>> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.push_back(std::make_unique<TestThread>([&] {
      for (int i = 0; i < kRounds; ++i) {
        EnterCriticalSection(&section);
        if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
        ++counter;
        inside.fetch_sub(1);
        LeaveCriticalSection(&section);
      }
      return 0u;
    }));
    ASSERT_TRUE(threads.back()->handle());
  }
  threads.clear();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(counter, long(kThreads) * kRounds);
}

TEST_F(CriticalSection, OwnerEntersAgainAndHoldsItUntilTheLastLeave) {
  for (int depth : {1, 2, 5}) {
    entered = false;
    for (int i = 0; i < depth; ++i) EnterCriticalSection(&section);  // must not block on itself
    auto other = StartEnterer();
    ASSERT_TRUE(other->handle());
    for (int i = 0; i < depth - 1; ++i) LeaveCriticalSection(&section);
    EXPECT_FALSE(other->EndsWithin(20)) << "depth " << depth << ": another thread got in before the last Leave";
    EXPECT_FALSE(entered) << "depth " << depth;
    LeaveCriticalSection(&section);
    EXPECT_TRUE(other->EndsWithin(10000)) << "depth " << depth;
    EXPECT_TRUE(entered) << "depth " << depth;
  }
}

TEST_F(CriticalSection, LeaveByAThreadThatDoesNotHoldItIsIgnored) {
  EnterCriticalSection(&section);
  {
    TestThread stranger([this] {
      LeaveCriticalSection(&section);
      return 0u;
    });
    ASSERT_TRUE(stranger.EndsWithin(10000));
  }
  auto other = StartEnterer();
  ASSERT_TRUE(other->handle());
  EXPECT_FALSE(other->EndsWithin(20)) << "a stranger's Leave released the owner's section";
  LeaveCriticalSection(&section);
  EXPECT_TRUE(other->EndsWithin(10000));
  EXPECT_TRUE(entered);
}

}  // namespace
}  // namespace kerneltest
