// Device paths and their place on the host. A device path is absolute
// (\Windows\zentick.dll): '\' separates components ('/' is taken as one too),
// there are no drive letters and no current folder, so a path without a leading
// backslash is read from the root all the same. Each component is matched against
// the entries of its folder: an exact match first, else one that differs only in
// letter case (the first such name in byte order when there are several).
#pragma once

#include <string>
#include <vector>

#include "windows.h"

namespace ce {

// Whether the last component may hold the wildcards '*' and '?' (a search pattern).
enum class PathKind { Name, Pattern };

// A device path split into components, with "." dropped and ".." applied. Fails
// with ERROR_INVALID_PARAMETER (null), ERROR_FILENAME_EXCED_RANGE (MAX_PATH or more
// characters, or a component too long for the host), ERROR_INVALID_NAME (a character
// no device name may hold) or ERROR_PATH_NOT_FOUND (an empty path, or ".." that
// would climb out of the root). An empty list is the root.
DWORD SplitDevicePath(const WCHAR* path, PathKind kind, std::vector<std::u16string>* components);

// The device path of components: "\a\b", or "\" for the root.
std::u16string JoinDevicePath(const std::vector<std::u16string>& components);

struct ResolvedPath {
  std::vector<std::u16string> components;  // letter case of the entries found
  std::u16string device;                   // JoinDevicePath(components)
  std::string host;                        // under the device root
  bool exists = false;                     // the last component (or the root) exists
};

// Maps a path onto the host. ERROR_SUCCESS also when only the last component is
// missing (exists is then false and host names it as written); ERROR_PATH_NOT_FOUND
// when a folder on the way is missing or is not a folder (host is still filled, the
// missing part as written); ERROR_ACCESS_DENIED (and nothing filled) when a
// component is a symbolic link that leads out of the device root; otherwise the
// errors of SplitDevicePath.
DWORD ResolveDevicePath(const WCHAR* path, PathKind kind, ResolvedPath* out);

// The host path of components each spelled as given, as ResolveDevicePath makes it
// when every one of them is found under its own spelling.
std::string SpelledHostPath(const std::vector<std::u16string>& components);

// Whether a host entry is a symbolic link whose target is not inside the device
// root (a link that cannot be resolved counts as leading out). An entry that is
// no link is taken to be where its folder is.
bool LeadsOutOfRoot(const std::string& hostPath);

// The host path of a folder's entry for a component found by matching, or empty.
std::string MatchEntry(const std::string& hostFolder, const std::u16string& component);

// Letter case: the upper-case form used to compare names.
char16_t FoldCase(char16_t c);
std::u16string FoldCase(const std::u16string& text);
bool EqualNoCase(const std::u16string& a, const std::u16string& b);

// A host entry name as a device name, or false when the device cannot name it
// (not UTF-8, a character no device name holds, or too long).
bool DeviceNameOf(const char* hostName, std::u16string* name);

// The length of a device path, bounded: MAX_PATH when it has MAX_PATH or more.
size_t BoundedLength(const WCHAR* path);

}  // namespace ce
