// Share modes: a new open is refused with ERROR_SHARING_VIOLATION when an existing
// open's share mode does not allow the new access, or the new share mode does not
// allow an existing open's access. They hold between two opens of one process and
// between processes; a process that dies lets go of its files.
#include <ceemu.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "files/file_test_support.h"

extern char** environ;

namespace {

constexpr DWORD R = GENERIC_READ;
constexpr DWORD W = GENERIC_WRITE;
constexpr DWORD RW = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD SR = FILE_SHARE_READ;
constexpr DWORD SW = FILE_SHARE_WRITE;
constexpr DWORD SRW = FILE_SHARE_READ | FILE_SHARE_WRITE;

struct Open {
  DWORD access;
  DWORD share;
};

struct ShareCase {
  const char* rule;
  Open first;
  Open second;
  bool allowed;
};

class ShareModeTest : public ::testing::Test {
 protected:
  void SetUp() override { device_.WriteFile("Windows/Clock.clv", "clock"); }
  HANDLE OpenClock(Open open) { return OpenDevice(u"\\Windows\\Clock.clv", open.access, open.share); }
  TempDeviceRoot device_;
};

TEST_F(ShareModeTest, TwoOpensInOneProcessFollowTheShareRule) {
  const ShareCase cases[] = {
      {"share mode 0 refuses a second reader", {R, 0}, {R, SRW}, false},
      {"share mode 0 refuses a second writer", {W, 0}, {W, SRW}, false},
      {"readers that share reading coexist", {R, SR}, {R, SR}, true},
      {"a reader that shares only reading refuses a writer", {R, SR}, {W, SRW}, false},
      {"a new share mode must allow the existing reader", {R, SR}, {R, 0}, false},
      {"a new share mode must allow the existing writer", {W, SRW}, {R, SR}, false},
      {"a writer that shares reading admits a reader who shares writing", {W, SR}, {R, SRW}, true},
      {"a writer that shares reading refuses another writer", {W, SR}, {W, SRW}, false},
      {"reading and writing, shared both ways", {RW, SRW}, {RW, SRW}, true},
      {"a reader and writer who shares both refuses a reader who shares only reading", {RW, SRW}, {R, SR}, false},
      {"a writer sharing writing and a reader sharing writing", {W, SW}, {R, SW}, false},
      {"a writer sharing everything admits a reader sharing writing", {W, SRW}, {R, SW}, true},
      {"an open without access takes no part", {0, 0}, {RW, 0}, true},
      {"an open without access is never refused", {RW, 0}, {0, 0}, true},
  };
  for (const auto& c : cases) {
    HANDLE first = OpenClock(c.first);
    ASSERT_NE(first, INVALID_HANDLE_VALUE) << c.rule;
    SetLastError(kSentinel);
    HANDLE second = OpenClock(c.second);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.allowed) << c.rule;
    EXPECT_EQ(GetLastError(), c.allowed ? kSentinel : DWORD(ERROR_SHARING_VIOLATION)) << c.rule;
    if (second != INVALID_HANDLE_VALUE) CloseHandle(second);
    CloseHandle(first);
  }
}

TEST_F(ShareModeTest, EveryExistingOpenCountsNotOnlyTheFirst) {
  HANDLE a = OpenClock({R, SRW});
  HANDLE b = OpenClock({R, SR});
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  ASSERT_NE(b, INVALID_HANDLE_VALUE);
  SetLastError(kSentinel);
  EXPECT_EQ(OpenClock({W, SRW}), INVALID_HANDLE_VALUE);  // b does not share writing
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
  CloseHandle(b);
  HANDLE c = OpenClock({W, SRW});
  EXPECT_NE(c, INVALID_HANDLE_VALUE);
  CloseHandle(c);
  CloseHandle(a);
}

TEST_F(ShareModeTest, AnotherNameOfTheSameFileSharesItsModes) {
  HANDLE first = OpenDevice(u"\\Windows\\Clock.clv", R, 0);
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  SetLastError(kSentinel);
  EXPECT_EQ(OpenDevice(u"\\WINDOWS\\clock.CLV", R, SRW), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
  CloseHandle(first);
}

TEST_F(ShareModeTest, AnExclusiveCreateAlwaysNeverTruncatesAFileHeldByAnother) {
  HANDLE holder = OpenClock({R, SR});
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  SetLastError(kSentinel);
  EXPECT_EQ(OpenDevice(u"\\Windows\\Clock.clv", W, SRW, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(OpenDevice(u"\\Windows\\Clock.clv", W, SRW, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileSize(holder, nullptr), 5u);
  CloseHandle(holder);
}

// ---- Between processes ----------------------------------------------------------

// The helper program holding one file open.
class Holder {
 public:
  Holder(const std::string& root, const std::string& devicePath, const char* access, DWORD share) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    std::string shareText = std::to_string(share);
    const char* argv[] = {FILE_HOLDER_PATH, root.c_str(), devicePath.c_str(), access, shareText.c_str(), nullptr};
    if (posix_spawn(&pid_, FILE_HOLDER_PATH, &actions, nullptr, const_cast<char* const*>(argv), environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    input_ = toChild[1];
    output_ = fromChild[0];
  }
  ~Holder() {
    if (input_ >= 0) close(input_);
    if (output_ >= 0) close(output_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // The next line the holder prints, or "<timeout>".
  std::string Line() {
    std::string line;
    for (;;) {
      pollfd poller = {output_, POLLIN, 0};
      if (poll(&poller, 1, 20000) <= 0) return "<timeout>";
      char c;
      if (read(output_, &c, 1) != 1) return line.empty() ? "<eof>" : line;
      if (c == '\n') return line;
      line.push_back(c);
    }
  }
  void Send(const std::string& line) {
    std::string text = line + "\n";
    ASSERT_EQ(write(input_, text.data(), text.size()), ssize_t(text.size()));
  }
  // Ends the process at once, its file still open.
  void Kill() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
};

TEST_F(ShareModeTest, AFileHeldExclusivelyByAnotherProcessIsRefusedUntilItIsClosed) {
  Holder holder(device_.path(), "\\Windows\\Clock.clv", "r", 0);
  ASSERT_TRUE(holder.started());
  ASSERT_EQ(holder.Line(), "opened");
  for (Open open : {Open{R, SRW}, Open{W, SRW}, Open{R, 0}}) {
    SetLastError(kSentinel);
    EXPECT_EQ(OpenClock(open), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
  }
  SetLastError(kSentinel);
  EXPECT_FALSE(DeleteFileW(u"\\Windows\\Clock.clv"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));

  holder.Send("close");
  ASSERT_EQ(holder.Line(), "closed");
  HANDLE file = OpenClock({R, 0});
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
}

TEST_F(ShareModeTest, AFileHeldByAProcessThatDiedCanBeOpenedAgain) {
  Holder holder(device_.path(), "\\Windows\\Clock.clv", "rw", 0);
  ASSERT_TRUE(holder.started());
  ASSERT_EQ(holder.Line(), "opened");
  SetLastError(kSentinel);
  EXPECT_EQ(OpenClock({R, 0}), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
  holder.Kill();
  HANDLE file = OpenClock({R, 0});
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
}

TEST_F(ShareModeTest, AnotherProcessIsRefusedAFileThisOneHoldsExclusively) {
  HANDLE file = OpenClock({R, 0});
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  {
    Holder holder(device_.path(), "\\Windows\\Clock.clv", "r", SRW);
    ASSERT_TRUE(holder.started());
    EXPECT_EQ(holder.Line(), "error 32");
  }
  CloseHandle(file);
  Holder holder(device_.path(), "\\windows\\CLOCK.clv", "r", SRW);
  ASSERT_TRUE(holder.started());
  EXPECT_EQ(holder.Line(), "opened");
}

TEST_F(ShareModeTest, SharedReadingHoldsBetweenProcessesAndStillRefusesAWriter) {
  Holder holder(device_.path(), "\\Windows\\Clock.clv", "r", SR);
  ASSERT_TRUE(holder.started());
  ASSERT_EQ(holder.Line(), "opened");
  HANDLE reader = OpenClock({R, SR});
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  CloseHandle(reader);
  SetLastError(kSentinel);
  EXPECT_EQ(OpenClock({W, SRW}), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
}

}  // namespace
