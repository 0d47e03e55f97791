#include "files/share_modes.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace ce {

namespace {

// Beyond any file the host can hold, so that the markers never touch data.
constexpr off_t kMarkerBase = off_t(1) << 62;

enum class Marker : off_t { IsOpen = 0, HasReader = 1, HasWriter = 2, DeniesRead = 3, DeniesWrite = 4 };

struct flock MarkerLock(Marker marker, short type) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = kMarkerBase + static_cast<off_t>(marker);
  lock.l_len = 1;
  return lock;
}

enum class Holder { Nobody, Another, Unknown };

// Whether another descriptor holds the marker (our own locks never show in F_OFD_GETLK).
Holder HolderOf(int fd, Marker marker) {
  struct flock lock = MarkerLock(marker, F_WRLCK);
  if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return Holder::Unknown;
  return lock.l_type == F_UNLCK ? Holder::Nobody : Holder::Another;
}

// ERROR_SUCCESS when nobody else holds the marker.
DWORD MustBeFree(int fd, Marker marker) {
  switch (HolderOf(fd, marker)) {
    case Holder::Nobody:
      return ERROR_SUCCESS;
    case Holder::Another:
      return ERROR_SHARING_VIOLATION;
    default:
      return ERROR_GEN_FAILURE;
  }
}

bool Advertise(int fd, Marker marker) {
  struct flock lock = MarkerLock(marker, F_RDLCK);
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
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
    return Advertise(fd, Marker::IsOpen) ? ERROR_SUCCESS : ERROR_GEN_FAILURE;
  }
  DWORD error = ERROR_SUCCESS;
  if (request.read) error = MustBeFree(fd, Marker::DeniesRead);
  if (error == ERROR_SUCCESS && request.write) error = MustBeFree(fd, Marker::DeniesWrite);
  if (error == ERROR_SUCCESS && !request.shareRead) error = MustBeFree(fd, Marker::HasReader);
  if (error == ERROR_SUCCESS && !request.shareWrite) error = MustBeFree(fd, Marker::HasWriter);
  if (error != ERROR_SUCCESS) return error;

  bool ok = Advertise(fd, Marker::IsOpen);
  if (ok && request.read) ok = Advertise(fd, Marker::HasReader);
  if (ok && request.write) ok = Advertise(fd, Marker::HasWriter);
  if (ok && !request.shareRead) ok = Advertise(fd, Marker::DeniesRead);
  if (ok && !request.shareWrite) ok = Advertise(fd, Marker::DeniesWrite);
  if (!ok) {
    // An open that cannot say what it holds must not go ahead unseen by others.
    struct flock all = {};
    all.l_type = F_UNLCK;
    all.l_whence = SEEK_SET;
    all.l_start = kMarkerBase;
    all.l_len = 5;
    fcntl(fd, F_OFD_SETLK, &all);
    return ERROR_GEN_FAILURE;
  }
  return ERROR_SUCCESS;
}

DWORD CheckNotOpenElsewhere(int fd) { return MustBeFree(fd, Marker::IsOpen); }

}  // namespace ce
