// The last error is kept per thread.
#include "kernel/kernel_test_util.h"

namespace kerneltest {
namespace {

TEST(LastError, ReadsBackWhatWasSet) {
  for (DWORD value : {DWORD(0), DWORD(ERROR_INVALID_HANDLE), DWORD(ERROR_TOO_MANY_POSTS), DWORD(0xFFFFFFFF)}) {
    SetLastError(value);
    EXPECT_EQ(GetLastError(), value);
  }
}

TEST(LastError, EachThreadHasItsOwn) {
  SetLastError(kSentinelError);
  DWORD seenAtStart = kSentinelError;
  DWORD seenAfterSet = 0;
  TestThread thread([&] {
    seenAtStart = GetLastError();
    SetLastError(ERROR_ACCESS_DENIED);
    seenAfterSet = GetLastError();
    return 0u;
  });
  ASSERT_TRUE(thread.handle());
  ASSERT_TRUE(thread.EndsWithin(10000));
  EXPECT_EQ(seenAtStart, DWORD(ERROR_SUCCESS)) << "a new thread starts with no error";
  EXPECT_EQ(seenAfterSet, DWORD(ERROR_ACCESS_DENIED));
  EXPECT_EQ(GetLastError(), kSentinelError) << "another thread's SetLastError leaks into this one";
}

}  // namespace
}  // namespace kerneltest
