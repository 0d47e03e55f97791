// Device paths from any input, through the platform's files: opening, asking
// attributes, searching, creating and deleting. Whatever the path, nothing outside
// the device root is read, listed, made or removed, though the root holds links
// that lead out of it (to a file, a folder and the host's root) and links that stay
// inside.
#include <ceemu.h>
#include <unistd.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr char kOutsideText[] = "outside the device";
std::string outside;

std::set<std::string> OutsideEntries() {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(outside)) names.insert(entry.path().string());
  return names;
}
std::set<std::string> expectedOutside;

void WriteHost(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Reads what an open handle gives; a file outside the root must never be read.
void CheckNotOutside(HANDLE file) {
  char buffer[sizeof kOutsideText] = {};
  DWORD read = 0;
  if (ReadFile(file, buffer, sizeof buffer - 1, &read, nullptr) && read == sizeof buffer - 1 &&
      std::memcmp(buffer, kOutsideText, read) == 0)
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string base = (fs::temp_directory_path() / "zentick-fuzz-paths-XXXXXX").string();
  if (mkdtemp(base.data()) == nullptr) abort();
  const std::string root = base + "/device";
  outside = base + "/outside";
  WriteHost(outside + "/secret.txt", kOutsideText);
  WriteHost(outside + "/Folder/only-outside.txt", kOutsideText);
  WriteHost(root + "/Windows/clock.clv", "inside");
  WriteHost(root + "/Windows/Sub/deep.txt", "inside");
  fs::create_symlink(outside + "/secret.txt", root + "/Windows/link.txt");
  fs::create_directory_symlink(outside + "/Folder", root + "/Windows/Out");
  fs::create_directory_symlink("/", root + "/Host");
  fs::create_symlink("../../outside/secret.txt", root + "/Windows/relative.txt");
  fs::create_symlink(outside + "/absent.txt", root + "/Windows/dangling.txt");
  fs::create_symlink("clock.clv", root + "/Windows/same.clv");
  fs::create_directory_symlink("Sub", root + "/Windows/Alias");
  CeSetDeviceRoot(root.c_str());
  expectedOutside = OutsideEntries();
  static std::string removeAtExit = base;
  atexit([] {
    std::error_code ignored;
    fs::remove_all(removeAtExit, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t operation = data[0] % 5;
  // The rest as UTF-16 code units, with a few short forms for the names that matter.
  std::u16string path;
  for (size_t i = 1; i + 1 < size && path.size() < 300; i += 2) {
    char16_t unit = static_cast<char16_t>(data[i] | data[i + 1] << 8);
    switch (unit) {
      case 0x0001: path += u"\\Windows"; break;
      case 0x0002: path += u"\\Out"; break;
      case 0x0003: path += u"\\link.txt"; break;
      case 0x0004: path += u"\\.."; break;
      case 0x0005: path += u"\\Host\\etc"; break;
      case 0x0006: path += u"\\dangling.txt"; break;
      case 0x0007: path += u"\\*"; break;
      default: path.push_back(unit);
    }
  }
  switch (operation) {
    case 0: {
      HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        CheckNotOutside(file);
        CloseHandle(file);
      }
      break;
    }
    case 1:
      GetFileAttributesW(path.c_str());
      break;
    case 2: {
      WIN32_FIND_DATAW found;
      HANDLE search = FindFirstFileW(path.c_str(), &found);
      if (search != INVALID_HANDLE_VALUE) {
        do {
          if (std::u16string(found.cFileName) == u"only-outside.txt" || std::u16string(found.cFileName) == u"secret.txt")
            abort();
        } while (FindNextFileW(search, &found));
        FindClose(search);
      }
      break;
    }
    case 3: {
      // Made and at once removed again, so that the root stays as it was.
      HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        if (!DeleteFileW(path.c_str())) abort();
      }
      break;
    }
    default: {
      HMODULE module = LoadLibraryW(path.c_str());
      if (module != nullptr) abort();  // the root holds no module
      break;
    }
  }
  if (OutsideEntries() != expectedOutside) abort();
  return 0;
}
