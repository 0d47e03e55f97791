// The registry's fault points: a write or key creation made to fail returns the
// planned error and changes nothing; a commit made to fail rolls its change back.
// The last error is left alone throughout, as by every registry call.
#include "registry_fixture.h"

namespace {

class RegistryFaultTest : public RegistryTest {
 protected:
  void TearDown() override {
    CeClearFaults();
    RegistryTest::TearDown();
  }
};

const std::vector<BYTE> kOld = {1, 2, 3, 4}, kNew = {9, 8, 7, 6};

// A write that fails leaves the value as it was, whichever of its steps failed;
// the call after the planned failures succeeds again.
TEST_F(RegistryFaultTest, AFailedWriteLeavesTheValueAsItWas) {
  for (CeFault fault : {CeFault::RegSetValueExW, CeFault::RegistryCommit}) {
    SCOPED_TRACE(fault == CeFault::RegSetValueExW ? "RegSetValueExW" : "commit");
    HKEY key = Key(u"Software\\Faults");
    Set(key, u"Value", REG_BINARY, kOld);
    CeInjectFault(fault, 0, 1, ERROR_REGISTRY_IO_FAILED);
    EXPECT_EQ(RegSetValueExW(key, u"Value", 0, REG_DWORD, kNew.data(), 4), ERROR_REGISTRY_IO_FAILED);
    EXPECT_EQ(CeFaultsFired(fault), 1u);
    EXPECT_EQ(GetLastError(), kSentinelError);
    Stored stored = Read(key, u"Value");
    EXPECT_EQ(stored.type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(stored.bytes, kOld);
    EXPECT_EQ(RegSetValueExW(key, u"Value", 0, REG_DWORD, kNew.data(), 4), ERROR_SUCCESS);
    EXPECT_EQ(Read(key, u"Value").bytes, kNew);
    EXPECT_EQ(CeFaultsFired(fault), 1u) << "one planned failure";
    CeClearFaults();
  }
}

// Reads commit too, but only a change's commit is a fault point: the failure is
// spent on the write, not on the query before it.
TEST_F(RegistryFaultTest, OnlyTheCommitOfAChangeFails) {
  HKEY key = Key(u"Software\\Faults");
  Set(key, u"Value", REG_BINARY, kOld);
  CeInjectFault(CeFault::RegistryCommit, 0, 1, ERROR_REGISTRY_IO_FAILED);
  EXPECT_EQ(Read(key, u"Value").result, ERROR_SUCCESS);
  EXPECT_EQ(CeFaultsFired(CeFault::RegistryCommit), 0u);
  EXPECT_EQ(RegSetValueExW(key, u"Value", 0, REG_BINARY, kNew.data(), 4), ERROR_REGISTRY_IO_FAILED);
  EXPECT_EQ(CeFaultsFired(CeFault::RegistryCommit), 1u);
}

// A key creation that fails makes no key and hands out no handle.
TEST_F(RegistryFaultTest, AFailedKeyCreationMakesNothing) {
  for (CeFault fault : {CeFault::RegCreateKeyExW, CeFault::RegistryCommit}) {
    SCOPED_TRACE(fault == CeFault::RegCreateKeyExW ? "RegCreateKeyExW" : "commit");
    CeInjectFault(fault, 0, 1, ERROR_REGISTRY_IO_FAILED);
    HKEY key = kGarbageKey;
    DWORD disposition = 0;
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\New\\Deeper", 0, nullptr, 0, 0, nullptr, &key,
                              &disposition),
              ERROR_REGISTRY_IO_FAILED);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(CeFaultsFired(fault), 1u);
    CeClearFaults();
    EXPECT_FALSE(KeyExists(u"Software\\New"));
  }
}

// The planned error is what the call returns, and fired counts only failed calls.
TEST_F(RegistryFaultTest, TheFaultFiresAfterTheSkippedCallsWithItsError) {
  HKEY key = Key(u"Software\\Faults");
  CeInjectFault(CeFault::RegSetValueExW, 2, 2, ERROR_ACCESS_DENIED);
  std::vector<LONG> results;
  for (int i = 0; i < 5; ++i) results.push_back(RegSetValueExW(key, u"V", 0, REG_BINARY, kNew.data(), 4));
  EXPECT_EQ(results, (std::vector<LONG>{ERROR_SUCCESS, ERROR_SUCCESS, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED,
                                        ERROR_SUCCESS}));
  EXPECT_EQ(CeFaultsFired(CeFault::RegSetValueExW), 2u);
  EXPECT_EQ(CeFaultsFired(CeFault::RegCreateKeyExW), 0u) << "another kind fired nothing";
}

}  // namespace
