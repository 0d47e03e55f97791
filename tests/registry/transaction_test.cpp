// Registry transactions, as tools use them to apply many changes at once: all of
// the body's calls take effect, or none.
#include <ceemu_registry.h>

#include <stdexcept>
#include <thread>

#include "registry/registry_fixture.h"

namespace {

class TransactionTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    Set(Key(u"Before"), u"kept", REG_BINARY, Bytes({1}));
  }
  // Creates a key, writes a value, deletes the key made in SetUp.
  static LONG Changes() {
    HKEY key = nullptr;
    LONG result = RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"During\\Deep", 0, nullptr, 0, 0, nullptr, &key, nullptr);
    if (result != ERROR_SUCCESS) return result;
    BYTE two = 2;
    result = RegSetValueExW(key, u"new", 0, REG_BINARY, &two, 1);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) return result;
    return RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Before");
  }
  static void MakeKey(const char16_t* path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, 0, nullptr, &key, nullptr), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  bool ChangesApplied() {
    bool during = KeyExists(u"During\\Deep");
    EXPECT_EQ(during, !KeyExists(u"Before"));  // never half of them
    return during;
  }
};

TEST_F(TransactionTest, ASuccessfulBodyAppliesEverything) {
  EXPECT_EQ(CeRegistryTransaction([] { return Changes(); }), ERROR_SUCCESS);
  EXPECT_TRUE(ChangesApplied());
  EXPECT_EQ(Read(Key(u"During\\Deep"), u"new").bytes, Bytes({2}));
}

// A body that fails, or throws, leaves the registry as it was; its result (or its
// exception) comes back to the caller.
TEST_F(TransactionTest, AFailedBodyAppliesNothing) {
  EXPECT_EQ(CeRegistryTransaction([] {
              Changes();
              return LONG(ERROR_INVALID_DATA);
            }),
            ERROR_INVALID_DATA);
  EXPECT_FALSE(ChangesApplied());
  EXPECT_THROW(CeRegistryTransaction([]() -> LONG {
                 Changes();
                 throw std::runtime_error("stop");
               }),
               std::runtime_error);
  EXPECT_FALSE(ChangesApplied());
  EXPECT_EQ(Read(Key(u"Before"), u"kept").bytes, Bytes({1}));
}

// A call that fails inside a transaction undoes only its own work; the body
// decides whether the rest stands.
TEST_F(TransactionTest, AFailingCallInsideUndoesOnlyItself) {
  EXPECT_EQ(CeRegistryTransaction([] {
              MakeKey(u"Kept");
              HKEY key = nullptr;
              EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Bad\\\\Path", 0, nullptr, 0, 0, nullptr, &key, nullptr),
                        ERROR_BAD_PATHNAME);
              EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Missing"), ERROR_FILE_NOT_FOUND);
              return LONG(ERROR_SUCCESS);
            }),
            ERROR_SUCCESS);
  EXPECT_TRUE(KeyExists(u"Kept"));
  EXPECT_FALSE(KeyExists(u"Bad"));
}

TEST_F(TransactionTest, InnerTransactionsRollBackAlone) {
  EXPECT_EQ(CeRegistryTransaction([] {
              MakeKey(u"Outer");
              EXPECT_EQ(CeRegistryTransaction([] {
                          MakeKey(u"Inner");
                          return LONG(ERROR_INVALID_DATA);
                        }),
                        ERROR_INVALID_DATA);
              return LONG(ERROR_SUCCESS);
            }),
            ERROR_SUCCESS);
  EXPECT_TRUE(KeyExists(u"Outer"));
  EXPECT_FALSE(KeyExists(u"Inner"));
}

// Another thread's write waits for the transaction to end, so it lands after the
// body's own write of the same value.
TEST_F(TransactionTest, OtherThreadsWaitForTheTransaction) {
  HKEY key = Key(u"Race");
  std::thread other;
  EXPECT_EQ(CeRegistryTransaction([&] {
              other = std::thread([key] {
                BYTE late = 2;
                EXPECT_EQ(RegSetValueExW(key, u"v", 0, REG_BINARY, &late, 1), ERROR_SUCCESS);
              });
              std::this_thread::sleep_for(std::chrono::milliseconds(50));  // gives the other thread its chance
              BYTE early = 1;
              return RegSetValueExW(key, u"v", 0, REG_BINARY, &early, 1);
            }),
            ERROR_SUCCESS);
  other.join();
  EXPECT_EQ(Read(key, u"v").bytes, Bytes({2}));
}

}  // namespace
