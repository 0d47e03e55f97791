// Searching a folder: FindFirstFileW, FindNextFileW, FindClose.
//
// The search reads the folder once, when it starts: the entries whose names match
// the pattern ('*' any run of characters, '?' exactly one, letter case ignored),
// sorted by name without regard to case, and names that differ only in case by
// their code units. "." and ".." are never returned, nor host entries that the
// device cannot name.
#include <dirent.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include "core/handles.h"
#include "files/device_path.h"
#include "files/file_info.h"

namespace ce {

namespace {

struct FoundEntry {
  std::u16string name;
  std::u16string folded;
  WIN32_FIND_DATAW data;
};

struct FindObject : Object {
  FindObject() : Object(ObjectKind::Find) {}
  std::mutex mutex;
  std::vector<FoundEntry> entries;
  size_t next = 0;
};

// Both folded already. '*' matches any run, '?' exactly one character.
bool MatchFolded(const std::u16string& pattern, const std::u16string& name) {
  size_t p = 0, n = 0, starP = std::u16string::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (starP != std::u16string::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

// As on the device, a pattern ending in ".*" also takes names without that part:
// "*.*" is every name and "clock.*" takes "clock" itself.
bool Matches(const std::u16string& pattern, const std::u16string& name) {
  if (MatchFolded(pattern, name)) return true;
  size_t size = pattern.size();
  return size >= 2 && pattern[size - 2] == u'.' && pattern[size - 1] == u'*' &&
         MatchFolded(pattern.substr(0, size - 2), name);
}

bool HasWildcards(const std::u16string& component) {
  return component.find_first_of(u"*?") != std::u16string::npos;
}

bool Describe(const std::string& hostPath, const std::u16string& name, FoundEntry* out) {
  // A link out of the device root is no entry of the device.
  if (LeadsOutOfRoot(hostPath)) return false;
  struct stat info;
  if (stat(hostPath.c_str(), &info) != 0) return false;  // a dangling link names nothing
  if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode)) return false;
  out->name = name;
  out->folded = FoldCase(name);
  WIN32_FIND_DATAW& data = out->data;
  memset(&data, 0, sizeof(data));
  data.dwFileAttributes = AttributesOf(info);
  EntryTimes times = TimesOf(hostPath.c_str(), info);
  data.ftCreationTime = times.creation;
  data.ftLastAccessTime = times.lastAccess;
  data.ftLastWriteTime = times.lastWrite;
  uint64_t size = S_ISDIR(info.st_mode) ? 0 : static_cast<uint64_t>(info.st_size);
  data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data.nFileSizeLow = static_cast<DWORD>(size);
  std::copy(name.begin(), name.end(), data.cFileName);
  data.cFileName[name.size()] = 0;
  return true;
}

DWORD Search(const WCHAR* pattern, std::vector<FoundEntry>* found) {
  std::vector<std::u16string> components;
  DWORD error = SplitDevicePath(pattern, PathKind::Pattern, &components);
  if (error != ERROR_SUCCESS) return error;
  // The root itself is no entry of any folder, nor is the empty name after a
  // trailing separator.
  size_t length = BoundedLength(pattern);
  if (components.empty() || pattern[length - 1] == u'\\' || pattern[length - 1] == u'/') {
    return ERROR_FILE_NOT_FOUND;
  }

  std::u16string last = components.back();
  components.pop_back();
  ResolvedPath folder;
  std::u16string folderPath = JoinDevicePath(components);
  error = ResolveDevicePath(folderPath.c_str(), PathKind::Name, &folder);
  if (error != ERROR_SUCCESS) return error;
  struct stat info;
  if (!folder.exists || stat(folder.host.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return ERROR_PATH_NOT_FOUND;
  }

  if (!HasWildcards(last)) {
    std::string host = MatchEntry(folder.host, last);
    FoundEntry entry;
    std::u16string name;
    if (host.empty() || !DeviceNameOf(host.c_str() + host.rfind('/') + 1, &name) || !Describe(host, name, &entry)) {
      return ERROR_FILE_NOT_FOUND;
    }
    found->push_back(std::move(entry));
    return ERROR_SUCCESS;
  }

  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.host.c_str()), closedir);
  if (!dir) return errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno);
  std::u16string foldedPattern = FoldCase(last);
  std::string prefix = folder.host + (folder.host.back() == '/' ? "" : "/");
  while (struct dirent* item = readdir(dir.get())) {
    if (strcmp(item->d_name, ".") == 0 || strcmp(item->d_name, "..") == 0) continue;
    std::u16string name;
    if (!DeviceNameOf(item->d_name, &name)) continue;
    if (!Matches(foldedPattern, FoldCase(name))) continue;
    FoundEntry entry;
    if (Describe(prefix + item->d_name, name, &entry)) found->push_back(std::move(entry));
  }
  if (found->empty()) return ERROR_FILE_NOT_FOUND;
  std::sort(found->begin(), found->end(), [](const FoundEntry& a, const FoundEntry& b) {
    if (a.folded != b.folded) return a.folded < b.folded;
    return a.name < b.name;
  });
  return ERROR_SUCCESS;
}

}  // namespace

}  // namespace ce

HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData) {
  if (fileName == nullptr || findData == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  auto search = std::make_shared<ce::FindObject>();
  DWORD error = ce::Search(fileName, &search->entries);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  search->next = 1;
  HANDLE handle = ce::HandleTable::Instance().Insert(search);
  if (handle == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  *findData = search->entries[0].data;
  return handle;
}

BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW findData) {
  auto search = ce::LookupHandle<ce::FindObject>(find, ce::ObjectKind::Find);
  if (!search) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (findData == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(search->mutex);
  if (search->next >= search->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *findData = search->entries[search->next++].data;
  return TRUE;
}

BOOL FindClose(HANDLE find) {
  if (!ce::HandleTable::Instance().Remove(find, ce::ObjectKind::Find)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
