// cereg's view of the device registry, on the platform's registry calls: key
// paths as users write them, whole trees read at once, and failures as messages.
#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace cereg {

// A failure that ends the command: one line for stderr, without the "cereg: " prefix.
struct ToolError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "HKEY_LOCAL_MACHINE\Software\X" or "HKLM\Software\X"; the root name in any case.
struct KeyPath {
  HKEY root = nullptr;
  std::u16string rootName;  // the long form, e.g. HKEY_LOCAL_MACHINE
  std::u16string subKey;    // below the root, empty for the root itself

  std::u16string Full() const { return subKey.empty() ? rootName : rootName + u"\\" + subKey; }
  KeyPath Child(const std::u16string& name) const;
};

// Parses a key path; a trailing backslash is dropped. Throws ToolError naming the
// problem (an unknown root, an empty or over-long key name).
KeyPath ParseKeyPath(const std::string& text);
// The same, for text already in UTF-16; false with *problem set instead of throwing.
bool ParseKeyPath(const std::u16string& text, KeyPath* path, std::string* problem);
// The four roots, in the order the whole registry is listed.
std::vector<KeyPath> AllRoots();

struct Value {
  std::u16string name;  // empty for the default value
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

struct KeyTree {
  KeyPath path;
  std::vector<Value> values;  // in the registry's order
  std::vector<std::u16string> subKeyNames;
  std::vector<KeyTree> children;  // filled only when read recursively
};

enum class Depth { KeyOnly, Recursive };

// Reads a key, its values and its subkey names (and with Recursive the whole
// subtree). Throws ToolError, "no such key" for a missing one.
KeyTree ReadTree(const KeyPath& path, Depth depth);
// One value of a key. Throws ToolError for a missing key or value.
Value ReadValue(const KeyPath& path, const std::u16string& name);

// The platform's message for a registry result ("The path is not valid.").
std::string ErrorText(LONG error);
// "cannot <doing> <key>: <message>", or "no such key: <key>" for a missing key.
[[noreturn]] void Fail(const std::string& doing, const KeyPath& path, LONG error);

std::string Utf8(const std::u16string& text);
// Strict: ill-formed UTF-8 gives false.
bool ToUtf16(const std::string& text, std::u16string* out);

}  // namespace cereg
