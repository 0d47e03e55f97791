// Opening, reading, writing and seeking files.
#include <ceemu.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

#include "core/handles.h"
#include "files/device_path.h"
#include "files/file_info.h"
#include "files/file_object.h"
#include "files/share_modes.h"

namespace ce {

namespace {

// A file deleted between our open and our guard is opened afresh; this many times.
constexpr int kOpenAttempts = 8;
// One host read or write at most this many bytes, well inside ssize_t.
constexpr size_t kChunk = size_t(1) << 30;

struct OpenRequest {
  ShareRequest share;
  DWORD disposition = OPEN_EXISTING;
  mode_t createMode = 0666;
};

struct Descriptor {
  explicit Descriptor(int fd = -1) : fd(fd) {}
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int release() {
    int out = fd;
    fd = -1;
    return out;
  }
  int fd;
};

int OpenNoInterrupt(const char* path, int flags, mode_t mode) {
  int fd;
  do {
    fd = open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The host flags of every open: no blocking on what is no file (pipes, devices)
// until it is known to be a file.
int HostOpenFlags(const OpenRequest& request) {
  return O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (request.share.write ? O_RDWR : O_RDONLY);
}

// Opens or creates the host file as the disposition asks. Sets *created.
DWORD OpenHostFile(const std::string& host, const OpenRequest& request, Descriptor* out, bool* created) {
  int flags = HostOpenFlags(request);
  *created = false;
  for (;;) {
    int fd = -1;
    switch (request.disposition) {
      case CREATE_NEW:
        fd = OpenNoInterrupt(host.c_str(), flags | O_CREAT | O_EXCL, request.createMode);
        if (fd >= 0) *created = true;
        break;
      case CREATE_ALWAYS:
      case OPEN_ALWAYS:
        fd = OpenNoInterrupt(host.c_str(), flags, 0);
        if (fd < 0 && errno == ENOENT) {
          fd = OpenNoInterrupt(host.c_str(), flags | O_CREAT | O_EXCL, request.createMode);
          if (fd < 0 && errno == EEXIST) continue;  // made by someone else meanwhile
          if (fd >= 0) *created = true;
        }
        break;
      default:
        fd = OpenNoInterrupt(host.c_str(), flags, 0);
        break;
    }
    if (fd < 0) {
      if (errno == EISDIR) return ERROR_ACCESS_DENIED;
      return ErrorFromErrno(errno);
    }
    out->fd = fd;
    return ERROR_SUCCESS;
  }
}

// Whether the host offers openat2 (Linux 5.6); once it says it does not, it is not asked again.
std::atomic<bool> openWithoutLinksOffered{true};

// Opens an existing file whose path, each component spelled as given, runs through
// no symbolic link at all (the root's own path included), or returns false with
// nothing open. The walk of ResolveDevicePath would find each entry under its own
// spelling and no link to look into, and OpenHostFile would open that same path:
// opened at once, the file is where the walk would have led, with none of its host
// calls. Whatever keeps this from opening (a spelling that differs, a link, any
// error) leaves the open to the walk, which answers as it always does.
bool OpenSpelledAsGiven(const WCHAR* fileName, const OpenRequest& request, Descriptor* out) {
#if defined(SYS_openat2) && defined(RESOLVE_NO_SYMLINKS)
  if (request.disposition != OPEN_EXISTING && request.disposition != TRUNCATE_EXISTING) return false;
  if (!openWithoutLinksOffered.load(std::memory_order_relaxed)) return false;
  std::vector<std::u16string> components;
  if (SplitDevicePath(fileName, PathKind::Name, &components) != ERROR_SUCCESS || components.empty()) return false;
  const std::string host = SpelledHostPath(components);
  open_how how = {};
  how.flags = static_cast<uint64_t>(HostOpenFlags(request));
  how.resolve = RESOLVE_NO_SYMLINKS;
  long fd;
  do {
    fd = syscall(SYS_openat2, AT_FDCWD, host.c_str(), &how, sizeof(how));
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENOSYS) openWithoutLinksOffered.store(false, std::memory_order_relaxed);
    return false;
  }
  out->fd = static_cast<int>(fd);
  return true;
#else
  (void)fileName;
  (void)request;
  (void)out;
  return false;
#endif
}

DWORD OpenFile(const WCHAR* fileName, const OpenRequest& request, HANDLE* handle, bool* existed) {
  Descriptor spelled;
  const bool openedAsSpelled = OpenSpelledAsGiven(fileName, request, &spelled);
  ResolvedPath path;
  DWORD error = ERROR_SUCCESS;
  if (!openedAsSpelled) {
    error = ResolveDevicePath(fileName, PathKind::Name, &path);
    if (error != ERROR_SUCCESS) return error;
    if (path.components.empty()) return request.disposition == CREATE_NEW ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED;
  }

  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    Descriptor fd;
    bool created = false;
    if (attempt == 0 && openedAsSpelled) {
      fd.fd = spelled.release();
    } else {
      // A file deleted before the guard below is looked for afresh, by the walk,
      // also when the first open did without it.
      if (path.host.empty()) {
        error = ResolveDevicePath(fileName, PathKind::Name, &path);
        if (error != ERROR_SUCCESS) return error;
      }
      error = OpenHostFile(path.host, request, &fd, &created);
      if (error != ERROR_SUCCESS) return error;
    }

    struct stat info;
    if (fstat(fd.fd, &info) != 0) return ErrorFromErrno(errno);
    // Folders, pipes and devices are not files of the device.
    if (!S_ISREG(info.st_mode)) return ERROR_ACCESS_DENIED;
    // The read-only attribute holds for every writer, whatever the host lets us do.
    if (request.share.write && !created && (AttributesOf(info) & FILE_ATTRIBUTE_READONLY)) {
      return ERROR_ACCESS_DENIED;
    }
    // Of the flags the open was given, O_NONBLOCK is the only one that F_SETFL
    // changes (the others are kept whatever it is given): setting none clears it
    // without asking the host for the flags first.
    if (fcntl(fd.fd, F_SETFL, 0) != 0) return ErrorFromErrno(errno);

    {
      ShareGuard guard(fd.fd);
      if (!guard.held()) return ErrorFromErrno(errno);
      if (fstat(fd.fd, &info) != 0) return ErrorFromErrno(errno);
      if (info.st_nlink == 0) continue;  // deleted before we held the guard
      error = JoinShares(fd.fd, request.share);
      if (error != ERROR_SUCCESS) return error;
      // Truncation waits for the share check: a file held exclusively is never cut.
      bool truncate = request.disposition == TRUNCATE_EXISTING ||
                      (request.disposition == CREATE_ALWAYS && !created);
      if (truncate && ftruncate(fd.fd, 0) != 0) return ErrorFromErrno(errno);
    }

    // A reader that keeps every writer out sees the file as it was at the open.
    const bool steady = request.share.read && !request.share.write && !request.share.shareWrite;
    auto object = std::make_shared<FileObject>(fd.release(), request.share.read, request.share.write, steady,
                                               static_cast<int64_t>(info.st_size));
    *handle = HandleTable::Instance().Insert(object);
    if (*handle == nullptr) return ERROR_TOO_MANY_OPEN_FILES;
    *existed = !created;
    return ERROR_SUCCESS;
  }
  return ERROR_FILE_NOT_FOUND;
}

// Reads or writes until all is moved, the end of the file, or an error.
template <typename Move>
DWORD MoveBytes(size_t total, DWORD* done, Move move) {
  size_t moved = 0;
  while (moved < total) {
    ssize_t result = move(moved, std::min(total - moved, kChunk));
    if (result < 0) {
      if (errno == EINTR) continue;
      *done = static_cast<DWORD>(moved);
      return ErrorFromErrno(errno);
    }
    if (result == 0) break;
    moved += static_cast<size_t>(result);
  }
  *done = static_cast<DWORD>(moved);
  return ERROR_SUCCESS;
}

std::shared_ptr<FileObject> LookupFile(HANDLE file) { return LookupHandle<FileObject>(file, ObjectKind::File); }

// A steady handle's read ahead: this many bytes of the file at a time. Reads at
// least this long go straight into the caller's buffer.
constexpr size_t kReadAhead = 16 * 1024;

// Host reads at the given offset until count bytes, the end of the file, or an error.
DWORD ReadAt(int fd, char* out, size_t count, int64_t offset, DWORD* done) {
  return MoveBytes(count, done, [&](size_t at, size_t part) {
    return pread(fd, out + at, part, static_cast<off_t>(offset + static_cast<int64_t>(at)));
  });
}

// ReadFile on a steady handle, its position lock held: what the read-ahead holds at
// the position first, then the rest from the host, through the read-ahead when it
// is short. *done counts every byte delivered, also when an error stops the read;
// the position moves on by as many.
DWORD ReadSteady(FileObject& object, char* out, DWORD count, DWORD* done) {
  *done = 0;
  size_t delivered = 0;
  const int64_t aheadEnd = object.aheadStart + static_cast<int64_t>(object.aheadLength);
  if (count > 0 && object.position >= object.aheadStart && object.position < aheadEnd) {
    const size_t from = static_cast<size_t>(object.position - object.aheadStart);
    delivered = std::min<size_t>(count, object.aheadLength - from);
    std::memcpy(out, object.ahead.get() + from, delivered);
  }
  DWORD error = ERROR_SUCCESS;
  const int64_t at = object.position + static_cast<int64_t>(delivered);
  // Nothing lies at or past the end: no host call for it, nor for the part of a
  // read that goes past it (the host would only answer that it is the end).
  const size_t left = at < object.steadySize ? static_cast<size_t>(object.steadySize - at) : 0;
  const size_t rest = std::min<size_t>(count - delivered, left);
  if (rest > 0) {
    DWORD moved = 0;
    if (rest >= kReadAhead) {
      error = ReadAt(object.fd, out + delivered, rest, at, &moved);
      delivered += moved;
    } else {
      // Left unfilled: only what a read puts in it is ever copied out.
      if (!object.ahead) object.ahead.reset(new char[kReadAhead]);
      object.aheadLength = 0;
      error = ReadAt(object.fd, object.ahead.get(), std::min(kReadAhead, left), at, &moved);
      object.aheadStart = at;
      object.aheadLength = moved;
      const size_t part = std::min<size_t>(rest, moved);
      std::memcpy(out + delivered, object.ahead.get(), part);
      delivered += part;
      // An error after the part asked for was read does not concern this read.
      if (part == rest) error = ERROR_SUCCESS;
    }
  }
  object.position += static_cast<int64_t>(delivered);
  *done = static_cast<DWORD>(delivered);
  return error;
}

}  // namespace

}  // namespace ce

HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile) {
  if (fileName == nullptr || creationDisposition < CREATE_NEW || creationDisposition > TRUNCATE_EXISTING ||
      (shareMode & ~DWORD(FILE_SHARE_READ | FILE_SHARE_WRITE)) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  ce::OpenRequest request;
  request.share.read = (desiredAccess & GENERIC_READ) != 0;
  request.share.write = (desiredAccess & GENERIC_WRITE) != 0;
  request.share.shareRead = (shareMode & FILE_SHARE_READ) != 0;
  request.share.shareWrite = (shareMode & FILE_SHARE_WRITE) != 0;
  request.disposition = creationDisposition;
  request.createMode = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  // Truncating is writing.
  if (creationDisposition == TRUNCATE_EXISTING && !request.share.write) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }

  HANDLE handle = INVALID_HANDLE_VALUE;
  bool existed = false;
  DWORD error = ce::OpenFile(fileName, request, &handle, &existed);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  if (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS) {
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  }
  return handle;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped) {
  // The count is zero before any work or check, so that no failure leaves it stale.
  if (bytesRead != nullptr) *bytesRead = 0;
  if (CeFaultHit(CeFault::ReadFile)) return FALSE;
  auto object = ce::LookupFile(file);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (bytesRead == nullptr || overlapped != nullptr || (buffer == nullptr && bytesToRead > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!object->canRead) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(object->positionMutex);
  char* out = static_cast<char*>(buffer);
  DWORD error = object->steady ? ce::ReadSteady(*object, out, bytesToRead, bytesRead)
                               : ce::MoveBytes(bytesToRead, bytesRead,
                                               [&](size_t at, size_t count) { return read(object->fd, out + at, count); });
  if (error != ERROR_SUCCESS) {
    SetLastError(error == ERROR_GEN_FAILURE ? ERROR_READ_FAULT : error);
    return FALSE;
  }
  return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED overlapped) {
  if (bytesWritten != nullptr) *bytesWritten = 0;
  auto object = ce::LookupFile(file);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (bytesWritten == nullptr || overlapped != nullptr || (buffer == nullptr && bytesToWrite > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!object->canWrite) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(object->positionMutex);
  const char* in = static_cast<const char*>(buffer);
  DWORD error = ce::MoveBytes(bytesToWrite, bytesWritten,
                              [&](size_t at, size_t count) { return write(object->fd, in + at, count); });
  if (error == ERROR_SUCCESS && *bytesWritten < bytesToWrite) error = ERROR_DISK_FULL;
  if (error != ERROR_SUCCESS) {
    SetLastError(error == ERROR_GEN_FAILURE ? ERROR_WRITE_FAULT : error);
    return FALSE;
  }
  return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod) {
  if (CeFaultHit(CeFault::SetFilePointer)) return INVALID_SET_FILE_POINTER;
  auto object = ce::LookupFile(file);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  // Without a high part the distance is a signed 32-bit number; with one, the two
  // make a signed 64-bit distance.
  int64_t move = distanceHigh == nullptr
                     ? static_cast<int64_t>(distance)
                     : static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                            static_cast<uint32_t>(distance));

  std::lock_guard<std::mutex> lock(object->positionMutex);
  int64_t base = 0;
  switch (moveMethod) {
    case FILE_BEGIN:
      break;
    case FILE_CURRENT: {
      if (object->steady) {
        base = object->position;
        break;
      }
      off_t current = lseek(object->fd, 0, SEEK_CUR);
      if (current < 0) {
        SetLastError(ce::ErrorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
      }
      base = current;
      break;
    }
    case FILE_END: {
      if (object->steady) {
        base = object->steadySize;
        break;
      }
      struct stat info;
      if (fstat(object->fd, &info) != 0) {
        SetLastError(ce::ErrorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
      }
      base = info.st_size;
      break;
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_SET_FILE_POINTER;
  }
  int64_t target;
  if (__builtin_add_overflow(base, move, &target)) {
    SetLastError(move < 0 ? ERROR_NEGATIVE_SEEK : ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (target < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  // A position that a 32-bit answer cannot carry needs the high part to be told.
  if (distanceHigh == nullptr && target > static_cast<int64_t>(UINT32_MAX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  // A steady handle moves its own position; only a place past the end, where the
  // host may refuse it, is asked of the host.
  if (object->steady && target <= object->steadySize) {
    object->position = target;
  } else if (lseek(object->fd, static_cast<off_t>(target), SEEK_SET) < 0) {
    SetLastError(ce::ErrorFromErrno(errno));
    return INVALID_SET_FILE_POINTER;
  } else if (object->steady) {
    object->position = target;
  }
  if (distanceHigh != nullptr) *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(target) >> 32);
  DWORD low = static_cast<DWORD>(target);
  // The answer looks like the failure value: the last error tells them apart.
  if (low == INVALID_SET_FILE_POINTER) SetLastError(ERROR_SUCCESS);
  return low;
}

DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh) {
  auto object = ce::LookupFile(file);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  uint64_t size = static_cast<uint64_t>(object->steadySize);
  if (!object->steady) {
    struct stat info;
    if (fstat(object->fd, &info) != 0) {
      SetLastError(ce::ErrorFromErrno(errno));
      return INVALID_FILE_SIZE;
    }
    size = static_cast<uint64_t>(info.st_size);
  }
  if (fileSizeHigh != nullptr) *fileSizeHigh = static_cast<DWORD>(size >> 32);
  DWORD low = static_cast<DWORD>(size);
  if (low == INVALID_FILE_SIZE) SetLastError(ERROR_SUCCESS);
  return low;
}
