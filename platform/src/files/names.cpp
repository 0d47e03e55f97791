// Entries by name: deleting files, making folders, asking for attributes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <windows.h>

#include <cerrno>

#include "files/device_path.h"
#include "files/file_info.h"
#include "files/share_modes.h"

namespace ce {

namespace {

DWORD DeleteEntry(const WCHAR* fileName) {
  ResolvedPath path;
  DWORD error = ResolveDevicePath(fileName, PathKind::Name, &path);
  if (error != ERROR_SUCCESS) return error;
  if (path.components.empty()) return ERROR_ACCESS_DENIED;
  if (!path.exists) return ERROR_FILE_NOT_FOUND;

  struct stat info;
  if (lstat(path.host.c_str(), &info) != 0) return ErrorFromErrno(errno);
  if (S_ISDIR(info.st_mode)) return ERROR_ACCESS_DENIED;
  if (S_ISLNK(info.st_mode)) {
    // A link is only a name: removing it touches no open file.
    return unlink(path.host.c_str()) == 0 ? ERROR_SUCCESS : ErrorFromErrno(errno);
  }
  if (AttributesOf(info) & FILE_ATTRIBUTE_READONLY) return ERROR_ACCESS_DENIED;

  int fd = open(path.host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) {
    // A file we cannot read, nobody opened through this layer either.
    if (errno != EACCES) return ErrorFromErrno(errno);
    return unlink(path.host.c_str()) == 0 ? ERROR_SUCCESS : ErrorFromErrno(errno);
  }
  {
    ShareGuard guard(fd);
    if (!guard.held()) {
      error = ErrorFromErrno(errno);
    } else {
      // An open file stays: it is refused as the device refuses it.
      error = CheckNotOpenElsewhere(fd);
      if (error == ERROR_SUCCESS && unlink(path.host.c_str()) != 0) error = ErrorFromErrno(errno);
    }
  }
  close(fd);
  return error;
}

DWORD MakeFolder(const WCHAR* pathName) {
  ResolvedPath path;
  DWORD error = ResolveDevicePath(pathName, PathKind::Name, &path);
  if (error != ERROR_SUCCESS) return error;
  if (path.components.empty() || path.exists) return ERROR_ALREADY_EXISTS;
  if (mkdir(path.host.c_str(), 0777) != 0) return errno == EEXIST ? ERROR_ALREADY_EXISTS : ErrorFromErrno(errno);
  return ERROR_SUCCESS;
}

DWORD AttributesOfPath(const WCHAR* fileName, DWORD* attributes) {
  ResolvedPath path;
  DWORD error = ResolveDevicePath(fileName, PathKind::Name, &path);
  if (error != ERROR_SUCCESS) return error;
  if (!path.exists) return ERROR_FILE_NOT_FOUND;
  struct stat info;
  if (stat(path.host.c_str(), &info) != 0) return ErrorFromErrno(errno);
  *attributes = AttributesOf(info);
  return ERROR_SUCCESS;
}

}  // namespace

}  // namespace ce

BOOL DeleteFileW(LPCWSTR fileName) {
  DWORD error = ce::DeleteEntry(fileName);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES security) {
  DWORD error = ce::MakeFolder(pathName);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR fileName) {
  DWORD attributes = 0;
  DWORD error = ce::AttributesOfPath(fileName, &attributes);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return INVALID_FILE_ATTRIBUTES;
  }
  return attributes;
}
