// An open file: one host descriptor (one open file description, which carries the
// file pointer and the share-mode markers) and the access it was opened with.
#pragma once

#include <unistd.h>

#include <mutex>

#include "core/handles.h"

namespace ce {

struct FileObject : Object {
  FileObject(int fd, bool canRead, bool canWrite)
      : Object(ObjectKind::File), fd(fd), canRead(canRead), canWrite(canWrite) {}
  ~FileObject() override { close(fd); }
  FileObject(const FileObject&) = delete;
  FileObject& operator=(const FileObject&) = delete;

  const int fd;
  const bool canRead;
  const bool canWrite;
  // Reads, writes and seeks move one shared position; SetFilePointer reads it and
  // sets it, so calls on one handle from several threads take turns.
  std::mutex positionMutex;
};

}  // namespace ce
