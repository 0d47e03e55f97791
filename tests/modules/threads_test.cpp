// Thread calls: a thread made by CreateThread is announced to every loaded module
// with DLL_THREAD_ATTACH on that thread when it starts and DLL_THREAD_DETACH when it
// ends, except to modules that switched the calls off.
#include "modules/module_test_support.h"

namespace {

using ThreadCallTest = ModuleTest;

DWORD WINAPI DoNothing(LPVOID) { return 0; }

// Runs one thread to its end.
void RunOneThread() {
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, DoNothing, nullptr, 0, &id);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, 20000), DWORD(WAIT_OBJECT_0));
  CloseHandle(thread);
}

TEST_F(ThreadCallTest, ANewThreadIsAnnouncedOnItselfAtItsStartAndItsEnd) {
  HMODULE module = LoadLibraryW(u"fixture.dll");
  ASSERT_NE(module, nullptr);
  RunOneThread();
  RunOneThread();
  auto events = ProbeEvents();
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(Reasons(module), (std::vector<DWORD>{DLL_PROCESS_ATTACH, DLL_THREAD_ATTACH, DLL_THREAD_DETACH,
                                                 DLL_THREAD_ATTACH, DLL_THREAD_DETACH}));
  // Each pair on its own thread, which is neither this one nor the other thread.
  EXPECT_EQ(events[1].threadId, events[2].threadId);
  EXPECT_EQ(events[3].threadId, events[4].threadId);
  EXPECT_NE(events[1].threadId, GetCurrentThreadId());
  EXPECT_NE(events[1].threadId, events[3].threadId);
  FreeLibrary(module);
}

TEST_F(ThreadCallTest, AModuleThatSwitchesThreadCallsOffGetsNone) {
  // Switched off inside the attach, as the clock item does it...
  ProbeSetDisableThreadCalls(true);
  HMODULE quiet = LoadLibraryW(u"fixture.dll");
  ASSERT_NE(quiet, nullptr);
  // ...or from outside, after the load.
  ProbeSetDisableThreadCalls(false);
  Install("fixture.dll", "Windows/later.dll");
  HMODULE later = LoadLibraryW(u"later.dll");
  ASSERT_NE(later, nullptr);
  Install("fixture.dll", "Windows/loud.dll");
  HMODULE loud = LoadLibraryW(u"loud.dll");
  ASSERT_NE(loud, nullptr);
  EXPECT_TRUE(DisableThreadLibraryCalls(later));

  RunOneThread();
  EXPECT_EQ(Reasons(quiet), std::vector<DWORD>{DLL_PROCESS_ATTACH});
  EXPECT_EQ(Reasons(later), std::vector<DWORD>{DLL_PROCESS_ATTACH});
  EXPECT_EQ(Reasons(loud), (std::vector<DWORD>{DLL_PROCESS_ATTACH, DLL_THREAD_ATTACH, DLL_THREAD_DETACH}));
  FreeLibrary(loud);
  FreeLibrary(later);
  FreeLibrary(quiet);
}

TEST_F(ThreadCallTest, AFreedModuleHearsOfNoMoreThreads) {
  HMODULE module = LoadLibraryW(u"fixture.dll");
  ASSERT_NE(module, nullptr);
  ASSERT_TRUE(FreeLibrary(module));
  RunOneThread();
  EXPECT_EQ(Reasons(module), (std::vector<DWORD>{DLL_PROCESS_ATTACH, DLL_PROCESS_DETACH}));
}

TEST_F(ThreadCallTest, ThreadsThatComeAndGoWhileModulesLoadAndUnloadNeverReachAnUnloadedModule) {
  // Many threads at once with loads and frees in between: every module's record
  // must still read attach, then thread calls in pairs per thread, then detach.
  std::vector<HMODULE> seen;
  for (int round = 0; round < 20; ++round) {
    HMODULE module = LoadLibraryW(u"fixture.dll");
    ASSERT_NE(module, nullptr);
    seen.push_back(module);
    std::vector<HANDLE> threads;
    for (int i = 0; i < 4; ++i) {
      DWORD id;
      threads.push_back(CreateThread(nullptr, 0, DoNothing, nullptr, 0, &id));
      ASSERT_NE(threads.back(), nullptr);
    }
    ASSERT_TRUE(FreeLibrary(module));
    for (HANDLE thread : threads) {
      ASSERT_EQ(WaitForSingleObject(thread, 20000), DWORD(WAIT_OBJECT_0));
      CloseHandle(thread);
    }
  }
  std::vector<ProbeEvent> events = ProbeEvents();
  for (size_t i = 0; i < events.size(); ++i) {
    const ProbeEvent& event = events[i];
    if (event.reason != DLL_THREAD_ATTACH && event.reason != DLL_THREAD_DETACH) continue;
    // No thread call after that module's detach.
    for (size_t j = 0; j < i; ++j) {
      EXPECT_FALSE(events[j].module == event.module && events[j].reason == DLL_PROCESS_DETACH)
          << "a thread call reached a detached module";
    }
  }
}

}  // namespace
