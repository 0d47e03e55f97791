#include "cereg/registry_access.h"

#include <ceemu.h>

#include <algorithm>

namespace cereg {

namespace {

struct RootName {
  HKEY root;
  const char16_t* longName;
  const char16_t* shortName;
};

const RootName kRoots[] = {
    {HKEY_LOCAL_MACHINE, u"HKEY_LOCAL_MACHINE", u"HKLM"},
    {HKEY_CURRENT_USER, u"HKEY_CURRENT_USER", u"HKCU"},
    {HKEY_CLASSES_ROOT, u"HKEY_CLASSES_ROOT", u"HKCR"},
    {HKEY_USERS, u"HKEY_USERS", u"HKU"},
};

bool SameAscii(std::u16string_view a, std::u16string_view b) {
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

// Every key name the platform's calls would take: not empty, at most 255 characters.
bool CheckNames(std::u16string_view subKey, std::string* problem) {
  if (subKey.empty()) return true;
  size_t start = 0;
  for (;;) {
    size_t end = subKey.find(u'\\', start);
    size_t length = (end == std::u16string_view::npos ? subKey.size() : end) - start;
    if (length == 0) {
      *problem = "empty key name (two backslashes in a row)";
      return false;
    }
    if (length > 255) {
      *problem = "key name longer than 255 characters";
      return false;
    }
    if (end == std::u16string_view::npos) return true;
    start = end + 1;
  }
}

class OpenedKey {
 public:
  explicit OpenedKey(const KeyPath& path) {
    LONG result = RegOpenKeyExW(path.root, path.subKey.c_str(), 0, 0, &key_);
    if (result != ERROR_SUCCESS) Fail("open", path, result);
  }
  ~OpenedKey() { RegCloseKey(key_); }
  OpenedKey(const OpenedKey&) = delete;
  OpenedKey& operator=(const OpenedKey&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

std::vector<std::u16string> SubKeyNames(HKEY key, const KeyPath& path) {
  std::vector<std::u16string> names;
  // One buffer for the whole walk, of the longest name a key may have.
  std::u16string name(256, u'\0');
  for (DWORD index = 0;; ++index) {
    DWORD length = static_cast<DWORD>(name.size());
    LONG result = RegEnumKeyExW(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (result == ERROR_NO_MORE_ITEMS) return names;
    if (result != ERROR_SUCCESS) Fail("list the subkeys of", path, result);
    names.emplace_back(name.data(), length);
  }
}

// Each value with its data in one step of the walk: the buffers are made once, of
// the longest name a value may have, and the data's grows when a value needs more
// (that value is then asked for again).
std::vector<Value> Values(HKEY key, const KeyPath& path) {
  std::vector<Value> values;
  std::u16string name(16384, u'\0');
  std::vector<BYTE> data(64 * 1024);
  for (DWORD index = 0;; ++index) {
    Value value;
    DWORD length = static_cast<DWORD>(name.size());
    DWORD size = static_cast<DWORD>(data.size());
    LONG result = RegEnumValueW(key, index, name.data(), &length, nullptr, &value.type, data.data(), &size);
    if (result == ERROR_MORE_DATA) {
      data.resize(size);
      length = static_cast<DWORD>(name.size());
      result = RegEnumValueW(key, index, name.data(), &length, nullptr, &value.type, data.data(), &size);
    }
    if (result == ERROR_NO_MORE_ITEMS) return values;
    if (result != ERROR_SUCCESS) Fail("list the values of", path, result);
    value.name.assign(name.data(), length);
    value.data.assign(data.begin(), data.begin() + size);
    values.push_back(std::move(value));
  }
}

KeyTree Read(HKEY key, const KeyPath& path, Depth depth) {
  KeyTree tree;
  tree.path = path;
  tree.values = Values(key, path);
  tree.subKeyNames = SubKeyNames(key, path);
  if (depth == Depth::Recursive) {
    for (const std::u16string& name : tree.subKeyNames) {
      KeyPath child = path.Child(name);
      OpenedKey opened(child);
      tree.children.push_back(Read(opened.get(), child, depth));
    }
  }
  return tree;
}

}  // namespace

KeyPath KeyPath::Child(const std::u16string& name) const {
  KeyPath child = *this;
  child.subKey = subKey.empty() ? name : subKey + u"\\" + name;
  return child;
}

bool ParseKeyPath(const std::u16string& text, KeyPath* path, std::string* problem) {
  std::u16string trimmed = text;
  while (!trimmed.empty() && trimmed.back() == u'\\') trimmed.pop_back();
  size_t separator = trimmed.find(u'\\');
  std::u16string_view rootPart = std::u16string_view(trimmed).substr(0, separator);
  for (const RootName& root : kRoots) {
    if (SameAscii(rootPart, root.longName) || SameAscii(rootPart, root.shortName)) {
      path->root = root.root;
      path->rootName = root.longName;
      path->subKey = separator == std::u16string::npos ? std::u16string() : trimmed.substr(separator + 1);
      return CheckNames(path->subKey, problem);
    }
  }
  *problem = "unknown root '" + Utf8(std::u16string(rootPart)) +
             "' (use HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT, HKEY_USERS or HKLM, HKCU, HKCR, HKU)";
  return false;
}

KeyPath ParseKeyPath(const std::string& text) {
  std::u16string wide;
  if (!ToUtf16(text, &wide)) throw ToolError("key '" + text + "' is not valid UTF-8");
  KeyPath path;
  std::string problem;
  if (!ParseKeyPath(wide, &path, &problem)) throw ToolError("bad key '" + text + "': " + problem);
  return path;
}

std::vector<KeyPath> AllRoots() {
  std::vector<KeyPath> roots;
  for (const RootName& root : kRoots) roots.push_back(KeyPath{root.root, root.longName, u""});
  return roots;
}

KeyTree ReadTree(const KeyPath& path, Depth depth) {
  OpenedKey key(path);
  return Read(key.get(), path, depth);
}

Value ReadValue(const KeyPath& path, const std::u16string& name) {
  OpenedKey key(path);
  Value value;
  value.name = name;
  DWORD size = 0;
  LONG result = RegQueryValueExW(key.get(), name.c_str(), nullptr, &value.type, nullptr, &size);
  if (result == ERROR_FILE_NOT_FOUND)
    throw ToolError("no such value: " + (name.empty() ? std::string("(default)") : "'" + Utf8(name) + "'") + " in " +
                    Utf8(path.Full()));
  if (result != ERROR_SUCCESS) Fail("read a value of", path, result);
  value.data.resize(size);
  result = RegQueryValueExW(key.get(), name.c_str(), nullptr, &value.type, value.data.data(), &size);
  if (result != ERROR_SUCCESS) Fail("read a value of", path, result);
  value.data.resize(size);
  return value;
}

std::string ErrorText(LONG error) {
  WCHAR text[256] = {};
  if (FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(error), 0,
                     text, 256, nullptr) == 0)
    return "error " + std::to_string(error);
  std::string message = Utf8(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  return message + " (" + std::to_string(error) + ")";
}

void Fail(const std::string& doing, const KeyPath& path, LONG error) {
  if (error == ERROR_FILE_NOT_FOUND) throw ToolError("no such key: " + Utf8(path.Full()));
  throw ToolError("cannot " + doing + " " + Utf8(path.Full()) + ": " + ErrorText(error));
}

std::string Utf8(const std::u16string& text) { return CeUtf16ToUtf8(text); }

bool ToUtf16(const std::string& text, std::u16string* out) {
  // Well-formed UTF-8 only: the shortest form, no surrogates, nothing past U+10FFFF.
  static const char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t extra;
    char32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + extra >= text.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (next & 0x3F);
    }
    if (cp < kSmallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  *out = CeUtf8ToUtf16(text);
  return true;
}

}  // namespace cereg
