// Device paths onto the host folder of the device root.
#include "files/device_path.h"

#include <ceemu.h>
#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <wctype.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace ce {

namespace {

// Host names are limited in bytes, not characters.
constexpr size_t kHostNameMax = 255;

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool IsWildcard(char16_t c) { return c == u'*' || c == u'?'; }

// Characters that no device name may hold (the wildcards are allowed in patterns).
bool IsForbidden(char16_t c) {
  if (c < 0x20) return true;
  switch (c) {
    case u'<':
    case u'>':
    case u':':
    case u'"':
    case u'|':
      return true;
    default:
      return false;
  }
}

// Well-formed UTF-16: every surrogate in a pair.
bool WellFormed(const std::u16string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

DWORD CheckComponent(const std::u16string& component, bool allowWildcards) {
  for (char16_t c : component) {
    if (IsForbidden(c)) return ERROR_INVALID_NAME;
    if (IsWildcard(c) && !allowWildcards) return ERROR_INVALID_NAME;
  }
  if (!WellFormed(component)) return ERROR_INVALID_NAME;
  if (CeUtf16ToUtf8(component).size() > kHostNameMax) return ERROR_FILENAME_EXCED_RANGE;
  return ERROR_SUCCESS;
}

locale_t UnicodeLocale() {
  static locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return locale;
}

bool Exists(const std::string& hostPath) {
  struct stat info;
  return fstatat(AT_FDCWD, hostPath.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool IsFolder(const std::string& hostPath) {
  struct stat info;
  return stat(hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string HostChild(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// The canonical host path, or empty when some part of it is missing.
std::string RealPath(const std::string& hostPath) {
  std::unique_ptr<char, void (*)(void*)> real(realpath(hostPath.c_str(), nullptr), free);
  return real ? std::string(real.get()) : std::string();
}

bool IsUnder(const std::string& path, const std::string& folder) {
  if (path == folder) return true;
  if (folder == "/") return true;
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

}  // namespace

bool LeadsOutOfRoot(const std::string& hostPath) {
  struct stat info;
  if (lstat(hostPath.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return false;
  // A link whose target cannot be resolved (dangling, or a loop) could still be
  // followed by a create: without knowing where it leads it is taken as leading out.
  std::string target = RealPath(hostPath);
  std::string root = RealPath(CeDeviceRoot());
  return target.empty() || root.empty() || !IsUnder(target, root);
}

size_t BoundedLength(const WCHAR* path) {
  size_t length = 0;
  while (length < MAX_PATH && path[length] != 0) ++length;
  return length;
}

DWORD SplitDevicePath(const WCHAR* path, PathKind kind, std::vector<std::u16string>* components) {
  components->clear();
  if (path == nullptr) return ERROR_INVALID_PARAMETER;
  size_t length = BoundedLength(path);
  if (length >= MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
  if (length == 0) return ERROR_PATH_NOT_FOUND;

  std::vector<std::u16string> raw;
  std::u16string current;
  for (size_t i = 0; i <= length; ++i) {
    if (i == length || IsSeparator(path[i])) {
      if (!current.empty()) raw.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(path[i]);
    }
  }
  for (size_t i = 0; i < raw.size(); ++i) {
    const std::u16string& component = raw[i];
    bool last = i + 1 == raw.size();
    if (component == u".") continue;
    if (component == u"..") {
      // The root has no parent: a path that climbs out of it names nothing.
      if (components->empty()) return ERROR_PATH_NOT_FOUND;
      components->pop_back();
      continue;
    }
    DWORD error = CheckComponent(component, kind == PathKind::Pattern && last);
    if (error != ERROR_SUCCESS) return error;
    components->push_back(component);
  }
  return ERROR_SUCCESS;
}

std::u16string JoinDevicePath(const std::vector<std::u16string>& components) {
  if (components.empty()) return u"\\";
  std::u16string out;
  for (const auto& component : components) {
    out.push_back(u'\\');
    out += component;
  }
  return out;
}

char16_t FoldCase(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  locale_t locale = UnicodeLocale();
  if (locale == static_cast<locale_t>(nullptr)) return c;
  wint_t upper = towupper_l(static_cast<wint_t>(c), locale);
  // Only mappings that stay within one UTF-16 unit keep names comparable unit by unit.
  return upper <= 0xFFFF && !(upper >= 0xD800 && upper <= 0xDFFF) ? static_cast<char16_t>(upper) : c;
}

std::u16string FoldCase(const std::u16string& text) {
  std::u16string out(text);
  for (char16_t& c : out) c = FoldCase(c);
  return out;
}

bool EqualNoCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

bool DeviceNameOf(const char* hostName, std::u16string* name) {
  std::string host(hostName);
  std::u16string wide = CeUtf8ToUtf16(host);
  // A name that does not survive the round trip was not UTF-8.
  if (CeUtf16ToUtf8(wide) != host) return false;
  if (wide.empty() || wide.size() >= MAX_PATH) return false;
  for (char16_t c : wide) {
    if (IsForbidden(c) || IsWildcard(c) || IsSeparator(c)) return false;
  }
  *name = std::move(wide);
  return true;
}

namespace {

// What one lstat tells of a host entry: the walk needs no other call for an entry
// that is no link.
struct EntryKind {
  bool link = false;
  bool folder = false;
};

bool KindOf(const std::string& hostPath, EntryKind* kind) {
  struct stat info;
  if (fstatat(AT_FDCWD, hostPath.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
  kind->link = S_ISLNK(info.st_mode);
  kind->folder = S_ISDIR(info.st_mode);
  return true;
}

// *spelledAsGiven tells that the entry has the component's own spelling.
std::string MatchEntryOfKind(const std::string& hostFolder, const std::u16string& component, EntryKind* kind,
                             bool* spelledAsGiven) {
  std::string exact = HostChild(hostFolder, CeUtf16ToUtf8(component));
  *spelledAsGiven = KindOf(exact, kind);
  if (*spelledAsGiven) return exact;
  std::string found = MatchEntry(hostFolder, component);
  if (!found.empty() && !KindOf(found, kind)) return {};  // gone meanwhile
  return found;
}

}  // namespace

std::string MatchEntry(const std::string& hostFolder, const std::u16string& component) {
  std::string exact = HostChild(hostFolder, CeUtf16ToUtf8(component));
  if (Exists(exact)) return exact;

  std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(hostFolder.c_str()), closedir);
  if (!folder) return {};
  std::string best;
  while (struct dirent* entry = readdir(folder.get())) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::u16string wide;
    if (!DeviceNameOf(entry->d_name, &wide)) continue;
    if (!EqualNoCase(wide, component)) continue;
    // Several names may differ only in case; the first in byte order wins, always.
    if (best.empty() || name < best) best = name;
  }
  if (best.empty()) return {};
  return HostChild(hostFolder, best);
}

std::string SpelledHostPath(const std::vector<std::u16string>& components) {
  std::string host = CeDeviceRoot();
  for (const std::u16string& component : components) host = HostChild(host, CeUtf16ToUtf8(component));
  return host;
}

DWORD ResolveDevicePath(const WCHAR* path, PathKind kind, ResolvedPath* out) {
  *out = ResolvedPath();
  std::vector<std::u16string> components;
  DWORD error = SplitDevicePath(path, kind, &components);
  if (error != ERROR_SUCCESS) return error;

  std::string host = CeDeviceRoot();
  if (components.empty()) {
    out->device = JoinDevicePath(out->components);
    out->host = host;
    out->exists = IsFolder(host);
    return out->exists ? ERROR_SUCCESS : ERROR_PATH_NOT_FOUND;
  }
  for (size_t i = 0; i < components.size(); ++i) {
    bool last = i + 1 == components.size();
    const std::u16string& component = components[i];
    std::string found;
    EntryKind kind;
    bool spelledAsGiven = false;
    if (error == ERROR_SUCCESS) found = MatchEntryOfKind(host, component, &kind, &spelledAsGiven);
    // The root itself is looked at only when nothing is found in it: an entry
    // found in it shows that it is a folder.
    if (i == 0 && found.empty() && !IsFolder(host)) error = ERROR_PATH_NOT_FOUND;
    if (found.empty()) {
      // Missing: the rest keeps the spelling it was given.
      host = HostChild(host, CeUtf16ToUtf8(component));
      out->components.push_back(component);
      if (!last) error = ERROR_PATH_NOT_FOUND;
      continue;
    }
    host = found;
    // The folder on the way is inside the root, so only a link can lead out of it.
    if (kind.link && LeadsOutOfRoot(host)) {
      *out = ResolvedPath();
      return ERROR_ACCESS_DENIED;
    }
    // An entry of the component's own spelling has the component for its device
    // name (a checked component survives the trip to UTF-8 and back).
    std::u16string actual = component;
    size_t slash = found.rfind('/');
    if (!spelledAsGiven && !DeviceNameOf(found.c_str() + slash + 1, &actual)) actual = component;
    out->components.push_back(actual);
    if (last) {
      out->exists = true;
    } else if (!(kind.link ? IsFolder(host) : kind.folder)) {
      error = ERROR_PATH_NOT_FOUND;
    }
  }
  out->device = JoinDevicePath(out->components);
  out->host = host;
  if (error != ERROR_SUCCESS) out->exists = false;
  return error;
}

}  // namespace ce

std::string CeHostPath(const std::u16string& devicePath) {
  ce::ResolvedPath resolved;
  DWORD error = ce::ResolveDevicePath(devicePath.c_str(), ce::PathKind::Name, &resolved);
  // A link out of the root or ".." out of it leaves no host path at all.
  if (error != ERROR_SUCCESS && error != ERROR_PATH_NOT_FOUND) return {};
  // ".." out of the root leaves no host path at all.
  if (resolved.host.empty()) return {};
  return resolved.host;
}
