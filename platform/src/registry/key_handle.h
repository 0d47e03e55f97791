// What an HKEY names: a key of one registry database. A handle keeps working on the
// database it was opened in, also after the device root has moved on.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "core/handles.h"
#include "registry/database.h"
#include "registry/store.h"

namespace ce::registry {

struct RegistryKey : Object {
  RegistryKey(std::shared_ptr<Database> database, KeyId id)
      : Object(ObjectKind::RegistryKey), database(std::move(database)), id(id) {}
  const std::shared_ptr<Database> database;
  const KeyId id;
  // Where the last enumeration on this handle stopped, so that index n + 1 is one
  // step on from n rather than a walk over n entries. Used under the database's lock.
  EnumCursor subKeys;
  EnumCursor values;
};

struct OpenKey {
  std::shared_ptr<Database> database;
  KeyId id = 0;
  // The handle's cursors; null for a predefined root, which enumerates without one.
  EnumCursor* subKeys = nullptr;
  EnumCursor* values = nullptr;
};

// The key behind a handle or a predefined root. ERROR_INVALID_HANDLE for a null,
// stale or foreign handle; a root fails only when the database cannot be opened.
LONG ResolveKey(HKEY key, OpenKey* out);
bool IsPredefinedKey(HKEY key);

// A new handle for a key; null when the handle table is full.
HKEY NewKeyHandle(const OpenKey& key);

// The names of a key path ("Software\Microsoft"). A leading backslash or an empty
// name between separators gives ERROR_BAD_PATHNAME, a name longer than the
// platform's 255 characters ERROR_INVALID_PARAMETER. A null or empty path has no
// names: it means the key itself.
LONG SplitKeyPath(LPCWSTR path, std::vector<std::u16string_view>* names);

// Longest key name and value name, in characters, without the terminating 0.
constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxValueNameLength = 16383;

}  // namespace ce::registry
