#include "files/share_modes.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace ce {

namespace {

// Beyond any file the host can hold, so that the markers never touch data.
constexpr off_t kMarkerBase = off_t(1) << 62;

enum class Marker : off_t { IsOpen = 0, HasReader = 1, HasWriter = 2, DeniesRead = 3, DeniesWrite = 4 };

// A set of markers, one bit each.
using MarkerSet = unsigned;
constexpr MarkerSet Bit(Marker marker) { return 1u << static_cast<unsigned>(marker); }
constexpr unsigned kMarkers = 5;

struct flock MarkerLock(Marker first, off_t count, short type) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = kMarkerBase + static_cast<off_t>(first);
  lock.l_len = count;
  return lock;
}

// Calls run(first, count) for each run of neighbouring markers in the set, lowest
// first, until one returns false: neighbours are tested or set with one host call.
template <typename Run>
bool ForEachRun(MarkerSet markers, Run run) {
  for (unsigned first = 0; first < kMarkers;) {
    if ((markers & (1u << first)) == 0) {
      ++first;
      continue;
    }
    unsigned end = first;
    while (end < kMarkers && (markers & (1u << end)) != 0) ++end;
    if (!run(static_cast<Marker>(first), static_cast<off_t>(end - first))) return false;
    first = end;
  }
  return true;
}

// ERROR_SUCCESS when nobody else holds any of the markers (our own locks never show
// in F_OFD_GETLK).
DWORD MustBeFree(int fd, MarkerSet markers) {
  DWORD error = ERROR_SUCCESS;
  ForEachRun(markers, [&](Marker first, off_t count) {
    struct flock lock = MarkerLock(first, count, F_WRLCK);
    if (fcntl(fd, F_OFD_GETLK, &lock) != 0) error = ERROR_GEN_FAILURE;
    else if (lock.l_type != F_UNLCK) error = ERROR_SHARING_VIOLATION;
    return error == ERROR_SUCCESS;
  });
  return error;
}

bool Advertise(int fd, MarkerSet markers) {
  return ForEachRun(markers, [&](Marker first, off_t count) {
    struct flock lock = MarkerLock(first, count, F_RDLCK);
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
  });
}

}  // namespace

ShareGuard::ShareGuard(int fd) : fd_(fd) {
  int result;
  do {
    result = flock(fd_, LOCK_EX);
  } while (result != 0 && errno == EINTR);
  held_ = result == 0;
}

ShareGuard::~ShareGuard() {
  if (held_) flock(fd_, LOCK_UN);
}

DWORD JoinShares(int fd, const ShareRequest& request) {
  // An open without read or write access (for its size or attributes) takes no part.
  if (!request.read && !request.write) {
    return Advertise(fd, Bit(Marker::IsOpen)) ? ERROR_SUCCESS : ERROR_GEN_FAILURE;
  }
  MarkerSet mustBeFree = 0;
  if (request.read) mustBeFree |= Bit(Marker::DeniesRead);
  if (request.write) mustBeFree |= Bit(Marker::DeniesWrite);
  if (!request.shareRead) mustBeFree |= Bit(Marker::HasReader);
  if (!request.shareWrite) mustBeFree |= Bit(Marker::HasWriter);
  DWORD error = MustBeFree(fd, mustBeFree);
  if (error != ERROR_SUCCESS) return error;

  MarkerSet holds = Bit(Marker::IsOpen);
  if (request.read) holds |= Bit(Marker::HasReader);
  if (request.write) holds |= Bit(Marker::HasWriter);
  if (!request.shareRead) holds |= Bit(Marker::DeniesRead);
  if (!request.shareWrite) holds |= Bit(Marker::DeniesWrite);
  if (!Advertise(fd, holds)) {
    // An open that cannot say what it holds must not go ahead unseen by others.
    struct flock all = MarkerLock(Marker::IsOpen, kMarkers, F_UNLCK);
    fcntl(fd, F_OFD_SETLK, &all);
    return ERROR_GEN_FAILURE;
  }
  return ERROR_SUCCESS;
}

DWORD CheckNotOpenElsewhere(int fd) { return MustBeFree(fd, Bit(Marker::IsOpen)); }

}  // namespace ce
