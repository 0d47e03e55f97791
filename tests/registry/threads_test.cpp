// The registry between threads of one process: writers, readers and deleters at
// once lose no write and never see a half-made value.
#include <atomic>
#include <thread>

#include "registry/registry_fixture.h"

namespace {

using ThreadsTest = RegistryTest;

std::vector<BYTE> ThreadData(unsigned thread, unsigned i) {
  std::vector<BYTE> data(8 + (thread * 31 + i) % 200, static_cast<BYTE>(thread * 16 + i));
  data[0] = static_cast<BYTE>(thread);
  data[1] = static_cast<BYTE>(i);
  return data;
}

TEST_F(ThreadsTest, ConcurrentWritersReadersAndDeletersStayConsistent) {
  constexpr unsigned kWriters = 6;
  constexpr unsigned kWrites = 60;
  std::atomic<bool> done{false};
  std::atomic<unsigned> failures{0};
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < kWriters; ++t) {
    threads.emplace_back([t, &failures] {
      HKEY shared = nullptr;
      if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Shared", 0, nullptr, 0, 0, nullptr, &shared, nullptr) != ERROR_SUCCESS)
        ++failures;
      for (unsigned i = 0; i < kWrites; ++i) {
        std::u16string name = CeUtf8ToUtf16("t" + std::to_string(t) + "-" + std::to_string(i));
        std::vector<BYTE> data = ThreadData(t, i);
        if (RegSetValueExW(shared, name.c_str(), 0, REG_BINARY, data.data(), DWORD(data.size())) != ERROR_SUCCESS)
          ++failures;
      }
      RegCloseKey(shared);
    });
  }
  // A reader that checks every value it can see is whole.
  threads.emplace_back([&] {
    while (!done.load()) {
      HKEY shared = nullptr;
      if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Shared", 0, 0, &shared) != ERROR_SUCCESS) continue;
      for (DWORD index = 0;; ++index) {
        WCHAR name[32];
        DWORD length = 32;
        BYTE data[256];
        DWORD size = sizeof data;
        LONG result = RegEnumValueW(shared, index, name, &length, nullptr, nullptr, data, &size);
        if (result != ERROR_SUCCESS) {
          if (result != ERROR_NO_MORE_ITEMS) ++failures;
          break;
        }
        if (std::vector<BYTE>(data, data + size) != ThreadData(data[0], data[1])) ++failures;
      }
      RegCloseKey(shared);
    }
  });
  // A deleter that keeps making and removing a tree, while another thread works in it.
  threads.emplace_back([&] {
    while (!done.load()) {
      HKEY key = nullptr;
      if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Churn\\A\\B", 0, nullptr, 0, 0, nullptr, &key, nullptr) !=
          ERROR_SUCCESS)
        ++failures;
      RegCloseKey(key);
      if (RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Churn") != ERROR_SUCCESS) ++failures;
    }
  });
  threads.emplace_back([&] {
    while (!done.load()) {
      HKEY key = nullptr;
      if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Churn\\A", 0, 0, &key) != ERROR_SUCCESS) continue;
      BYTE one = 1;
      LONG result = RegSetValueExW(key, u"v", 0, REG_BINARY, &one, 1);
      if (result != ERROR_SUCCESS && result != ERROR_KEY_DELETED) ++failures;
      RegCloseKey(key);
    }
  });
  for (unsigned t = 0; t < kWriters; ++t) threads[t].join();
  done = true;
  for (size_t t = kWriters; t < threads.size(); ++t) threads[t].join();
  EXPECT_EQ(failures.load(), 0u);
  HKEY shared = Key(u"Shared");
  EXPECT_EQ(ValueNames(shared).size(), kWriters * kWrites);
  for (unsigned t = 0; t < kWriters; ++t) {
    for (unsigned i = 0; i < kWrites; ++i) {
      std::u16string name = CeUtf8ToUtf16("t" + std::to_string(t) + "-" + std::to_string(i));
      EXPECT_EQ(Read(shared, name.c_str()).bytes, ThreadData(t, i));
    }
  }
}

}  // namespace
