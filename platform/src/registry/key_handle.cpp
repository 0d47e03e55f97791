#include "registry/key_handle.h"

namespace ce::registry {

namespace {

// HKEY_CLASSES_ROOT (0x80000000) to HKEY_USERS (0x80000003), sign-extended as the
// platform's header writes them.
constexpr uintptr_t kFirstPredefined = static_cast<uintptr_t>(static_cast<intptr_t>(static_cast<int32_t>(0x80000000)));

}  // namespace

bool IsPredefinedKey(HKEY key) {
  uintptr_t value = reinterpret_cast<uintptr_t>(key);
  return value >= kFirstPredefined && value < kFirstPredefined + kRootCount;
}

LONG ResolveKey(HKEY key, OpenKey* out) {
  if (IsPredefinedKey(key)) {
    LONG error = ERROR_SUCCESS;
    out->database = CurrentDatabase(&error);
    if (!out->database) return error;
    out->id = kFirstRootId + static_cast<KeyId>(reinterpret_cast<uintptr_t>(key) - kFirstPredefined);
    return ERROR_SUCCESS;
  }
  auto object = LookupHandle<RegistryKey>(key, ObjectKind::RegistryKey);
  if (!object) return ERROR_INVALID_HANDLE;
  out->database = object->database;
  out->id = object->id;
  out->subKeys = &object->subKeys;
  out->values = &object->values;
  return ERROR_SUCCESS;
}

HKEY NewKeyHandle(const OpenKey& key) {
  return static_cast<HKEY>(HandleTable::Instance().Insert(std::make_shared<RegistryKey>(key.database, key.id)));
}

LONG SplitKeyPath(LPCWSTR path, std::vector<std::u16string_view>* names) {
  names->clear();
  if (!path || !*path) return ERROR_SUCCESS;
  std::u16string_view rest(path);
  if (rest.front() == u'\\') return ERROR_BAD_PATHNAME;
  for (;;) {
    size_t separator = rest.find(u'\\');
    std::u16string_view name = rest.substr(0, separator);
    if (name.empty()) return ERROR_BAD_PATHNAME;
    if (name.size() > kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
    names->push_back(name);
    if (separator == std::u16string_view::npos) return ERROR_SUCCESS;
    rest.remove_prefix(separator + 1);
  }
}

}  // namespace ce::registry
