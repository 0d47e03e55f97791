// registry_bench: walking a key's values and subkeys with RegEnumValueW and
// RegEnumKeyExW, as cereg query, export and the Today host do, at 10^3, 10^4 and
// 10^5 entries. A walk is linear when the time per entry stays flat as the key grows.
#include <benchmark/benchmark.h>
#include <ceemu.h>
#include <ceemu_registry.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A device root of its own, removed at exit.
class BenchRoot {
 public:
  BenchRoot() {
    char pattern[] = "/tmp/registry-bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) std::abort();
    path_ = made;
    CeSetDeviceRoot(path_.c_str());
  }
  ~BenchRoot() {
    CeRegistryClose();
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

 private:
  std::string path_;
};

std::u16string Name(const char16_t* prefix, int i) {
  std::u16string name = prefix;
  for (char c : std::to_string(i)) name += static_cast<char16_t>(c);
  return name;
}

// The key "Bench\N" holding n values (or n subkeys), made once per size.
HKEY KeyWith(int n, bool subKeys) {
  HKEY key = nullptr;
  std::u16string path = Name(subKeys ? u"Bench\\Keys" : u"Bench\\Values", n);
  DWORD disposition = 0;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, 0, nullptr, &key, &disposition) !=
      ERROR_SUCCESS)
    std::abort();
  if (disposition == REG_OPENED_EXISTING_KEY) return key;
  LONG made = CeRegistryTransaction([&] {
    for (int i = 0; i < n; ++i) {
      std::u16string name = Name(u"entry", i);
      if (subKeys) {
        HKEY child = nullptr;
        LONG result = RegCreateKeyExW(key, name.c_str(), 0, nullptr, 0, 0, nullptr, &child, nullptr);
        if (result != ERROR_SUCCESS) return result;
        RegCloseKey(child);
      } else {
        DWORD value = static_cast<DWORD>(i);
        LONG result = RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4);
        if (result != ERROR_SUCCESS) return result;
      }
    }
    return static_cast<LONG>(ERROR_SUCCESS);
  });
  if (made != ERROR_SUCCESS) std::abort();
  return key;
}

void EnumerateValues(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  HKEY key = KeyWith(n, false);
  for (auto _ : state) {
    int seen = 0;
    for (DWORD index = 0;; ++index) {
      WCHAR name[64];
      DWORD length = 64, type = 0, data = 0, size = sizeof data;
      if (RegEnumValueW(key, index, name, &length, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) !=
          ERROR_SUCCESS)
        break;
      ++seen;
    }
    if (seen != n) state.SkipWithError("the walk did not see every value");
  }
  state.SetItemsProcessed(state.iterations() * n);
  RegCloseKey(key);
}

void EnumerateSubKeys(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  HKEY key = KeyWith(n, true);
  for (auto _ : state) {
    int seen = 0;
    for (DWORD index = 0;; ++index) {
      WCHAR name[64];
      DWORD length = 64;
      if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      ++seen;
    }
    if (seen != n) state.SkipWithError("the walk did not see every subkey");
  }
  state.SetItemsProcessed(state.iterations() * n);
  RegCloseKey(key);
}

BENCHMARK(EnumerateValues)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(EnumerateSubKeys)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  BenchRoot root;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
