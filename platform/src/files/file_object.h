// An open file: one host descriptor (one open file description, which carries the
// share-mode markers) and the access it was opened with.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <memory>
#include <mutex>

#include "core/handles.h"

namespace ce {

struct FileObject : Object {
  FileObject(int fd, bool canRead, bool canWrite, bool steady, int64_t size)
      : Object(ObjectKind::File), fd(fd), canRead(canRead), canWrite(canWrite), steady(steady), steadySize(size) {}
  ~FileObject() override { close(fd); }
  FileObject(const FileObject&) = delete;
  FileObject& operator=(const FileObject&) = delete;

  const int fd;
  const bool canRead;
  const bool canWrite;
  // A handle that reads only, opened without FILE_SHARE_WRITE: while it is open no
  // open of the file may write it (share modes hold between processes), so its
  // bytes and size stay as they were at the open. Such a handle keeps its position
  // itself and reads ahead into a buffer of its own: a program that reads a file
  // field by field makes a host call per buffer, not per field. Every other handle
  // reads, writes and seeks on the host descriptor's own position.
  const bool steady;
  const int64_t steadySize;  // the file's size, for a steady handle
  int64_t position = 0;      // a steady handle's file pointer
  // What a steady handle has read ahead: the file's bytes [aheadStart, aheadStart +
  // aheadLength). Made at the first read.
  std::unique_ptr<char[]> ahead;
  int64_t aheadStart = 0;
  size_t aheadLength = 0;
  // Reads, writes and seeks move one shared position; SetFilePointer reads it and
  // sets it, so calls on one handle from several threads take turns.
  std::mutex positionMutex;
};

}  // namespace ce
