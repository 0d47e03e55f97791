// The platform's parker, the place a thread of the device clock blocks: a wake is
// kept until its thread blocks, only one is kept, a deadline ends a block no
// sooner than it says, and two threads handing work to each other through their
// parkers never both sleep.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "kernel/parker.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Far enough that a block ended by it shows as a fault rather than passing by.
constexpr auto kLongWait = std::chrono::seconds(20);

TEST(Parker, AWakeGivenBeforeTheBlockEndsItAtOnce) {
  std::shared_ptr<ce::Parker> parker = ce::Parker::Current();
  parker->Unpark();
  auto start = Clock::now();
  parker->Park(start + kLongWait);
  EXPECT_LT(Clock::now() - start, kLongWait / 2) << "the wake was lost and the block ran to its deadline";
}

TEST(Parker, OnlyOneWakeIsKeptAndADeadlineIsNotCutShort) {
  std::shared_ptr<ce::Parker> parker = ce::Parker::Current();
  parker->Unpark();
  parker->Unpark();
  parker->Park(Clock::now() + kLongWait);  // takes the one wake
  for (auto wait : {milliseconds(1), milliseconds(30)}) {
    auto deadline = Clock::now() + wait;
    parker->Park(deadline);
    EXPECT_GE(Clock::now(), deadline) << "a block of " << wait.count() << " ms ended early";
  }
}

TEST(Parker, AWakeFromAnotherThreadEndsABlock) {
  std::mutex mutex;
  std::shared_ptr<ce::Parker> sleeperParker;
  bool woken = false;
  Clock::duration slept{};
  std::thread sleeper([&] {
    std::unique_lock<std::mutex> lock(mutex);
    sleeperParker = ce::Parker::Current();
    auto start = Clock::now();
    while (!woken && Clock::now() - start < kLongWait) {
      lock.unlock();
      sleeperParker->Park(start + kLongWait);
      lock.lock();
    }
    slept = Clock::now() - start;
  });
  std::shared_ptr<ce::Parker> parker;
  while (!parker) {
    std::this_thread::sleep_for(milliseconds(5));  // most often the sleeper is in the kernel by then
    std::lock_guard<std::mutex> lock(mutex);
    parker = sleeperParker;
    woken = parker != nullptr;
  }
  parker->Unpark();
  sleeper.join();
  EXPECT_LT(slept, kLongWait / 2) << "the wake did not reach the blocked thread";
  EXPECT_NE(parker.get(), ce::Parker::Current().get()) << "each thread has its own parker";
}

// The pattern of the device clock: each side changes shared state under a lock,
// wakes the other with the lock let go, and blocks until its own turn comes. A
// lost wake leaves both asleep: the block's deadline then ends the test.
TEST(Parker, HandOffsBackAndForthLoseNoWake) {
  constexpr int kRounds = 20000;
  std::mutex mutex;
  int turn = 0;  // even: the first thread's turn, odd: the second's
  std::shared_ptr<ce::Parker> parkers[2];
  bool stuck = false;
  auto side = [&](int self) {
    std::unique_lock<std::mutex> lock(mutex);
    parkers[self] = ce::Parker::Current();
    if (std::shared_ptr<ce::Parker> other = parkers[1 - self]) {
      lock.unlock();
      other->Unpark();  // it may be waiting for this side to be there
      lock.lock();
    }
    while (turn < kRounds && !stuck) {
      if (turn % 2 != self || !parkers[1 - self]) {
        auto deadline = Clock::now() + kLongWait;
        lock.unlock();
        parkers[self]->Park(deadline);
        lock.lock();
        if (Clock::now() >= deadline) stuck = true;
        continue;
      }
      ++turn;
      std::shared_ptr<ce::Parker> next = parkers[1 - self];
      lock.unlock();
      next->Unpark();
      lock.lock();
    }
    // Whoever ends lets the other see it.
    std::shared_ptr<ce::Parker> next = parkers[1 - self];
    lock.unlock();
    if (next) next->Unpark();
  };
  std::thread second(side, 1);
  side(0);
  second.join();
  EXPECT_FALSE(stuck) << "a wake was lost at turn " << turn;
  EXPECT_EQ(turn, kRounds);
}

}  // namespace
