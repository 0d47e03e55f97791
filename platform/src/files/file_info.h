// What the device reports about a host entry: errors, attributes, times, sizes.
#pragma once

#include <sys/stat.h>

#include "windows.h"

namespace ce {

// The platform's error for a failed host call (errno).
DWORD ErrorFromErrno(int error);

// FILE_ATTRIBUTE_DIRECTORY for a folder; a file is FILE_ATTRIBUTE_ARCHIVE, as a file
// that has been written is on the device, plus FILE_ATTRIBUTE_READONLY when its
// owner may not write it.
DWORD AttributesOf(const struct stat& info);

// Times since 1601-01-01 in 100-nanosecond steps.
FILETIME FileTimeOf(const struct timespec& time);

struct EntryTimes {
  FILETIME creation;
  FILETIME lastAccess;
  FILETIME lastWrite;
};
// The host's birth time where it keeps one, else the last change of content.
EntryTimes TimesOf(const char* hostPath, const struct stat& info);

}  // namespace ce
