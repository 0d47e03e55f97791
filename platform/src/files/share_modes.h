// Share modes between every open of a file, in this process and in others.
//
// Each open advertises itself with shared open-file-description locks on marker
// bytes far beyond any real data of the file: "is open", "has reader", "has writer",
// "denies read", "denies write". A new open tests the markers that would conflict
// with it (a marker that another open holds shows up in F_OFD_GETLK) and then
// advertises its own. The test and the advertising happen under an exclusive flock
// of the file, so two opens never both pass against each other. The kernel drops
// every lock when the descriptor is closed or its process dies.
#pragma once

#include "windows.h"

namespace ce {

struct ShareRequest {
  bool read = false;
  bool write = false;
  bool shareRead = false;
  bool shareWrite = false;
};

// Holds the file's guard for as long as it lives (flock on fd).
class ShareGuard {
 public:
  explicit ShareGuard(int fd);
  ~ShareGuard();
  ShareGuard(const ShareGuard&) = delete;
  ShareGuard& operator=(const ShareGuard&) = delete;
  bool held() const { return held_; }

 private:
  int fd_;
  bool held_;
};

// With the guard held: ERROR_SHARING_VIOLATION when another open conflicts with the
// request; otherwise the fd's markers are taken and ERROR_SUCCESS returned
// (ERROR_GEN_FAILURE when the host cannot lock the file). fd must be open for reading.
DWORD JoinShares(int fd, const ShareRequest& request);

// With the guard held: ERROR_SHARING_VIOLATION when any other descriptor has the
// file open, ERROR_SUCCESS when none has.
DWORD CheckNotOpenElsewhere(int fd);

}  // namespace ce
