// Registry keys: opening, creating, closing, deleting and enumerating them.
// The calls answer with their result and leave the thread's last error alone.
#include <ceemu.h>
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "registry/key_handle.h"
#include "registry/store.h"

using namespace ce::registry;

namespace {

enum class Missing { Fail, Create };

LONG OpenPath(const OpenKey& parent, const std::vector<std::u16string_view>& names, Missing missing, HKEY* result,
              DWORD* disposition) {
  Database& db = *parent.database;
  Transaction transaction(db, missing == Missing::Create ? Transaction::Kind::Write : Transaction::Kind::Read);
  if (transaction.status() != ERROR_SUCCESS) return transaction.status();
  LONG error = CheckKey(db, parent.id);
  KeyId id = parent.id;
  bool created = false;
  for (size_t i = 0; i < names.size() && error == ERROR_SUCCESS; ++i)
    error =
        missing == Missing::Create ? CreateSubKey(db, id, names[i], &id, &created) : FindSubKey(db, id, names[i], &id);
  error = CommitIfDone(transaction, error);
  if (error != ERROR_SUCCESS) return error;
  HKEY handle = NewKeyHandle({parent.database, id});
  if (!handle) return ERROR_NOT_ENOUGH_MEMORY;
  *result = handle;
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

LONG DeletePath(const OpenKey& parent, const std::vector<std::u16string_view>& names) {
  Database& db = *parent.database;
  Transaction transaction(db, Transaction::Kind::Write);
  if (transaction.status() != ERROR_SUCCESS) return transaction.status();
  LONG error = CheckKey(db, parent.id);
  KeyId id = parent.id;
  for (size_t i = 0; i < names.size() && error == ERROR_SUCCESS; ++i) error = FindSubKey(db, id, names[i], &id);
  // The roots themselves stay.
  if (error == ERROR_SUCCESS && id < kFirstRootId + kRootCount) error = ERROR_ACCESS_DENIED;
  if (error == ERROR_SUCCESS) error = DeleteTree(db, id);
  return CommitIfDone(transaction, error);
}

LONG EnumSubKey(const OpenKey& key, DWORD index, StoredSubKey* subKey) {
  Database& db = *key.database;
  {
    std::lock_guard<std::recursive_mutex> lock(db.mutex());
    if (SubKeyReadAhead(db, index, key.subKeys, subKey)) return ERROR_SUCCESS;
  }
  Transaction transaction(db, Transaction::Kind::Read);
  if (transaction.status() != ERROR_SUCCESS) return transaction.status();
  LONG error = CheckKey(db, key.id);
  if (error == ERROR_SUCCESS) error = SubKeyAt(db, key.id, index, key.subKeys, subKey);
  return CommitIfDone(transaction, error);
}

}  // namespace

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  OpenKey parent;
  LONG error = ResolveKey(key, &parent);
  if (error != ERROR_SUCCESS) return error;
  std::vector<std::u16string_view> names;
  error = SplitKeyPath(subKey, &names);
  if (error != ERROR_SUCCESS) return error;
  return OpenPath(parent, names, Missing::Fail, result, nullptr);
}

LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM access,
                     LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  OpenKey parent;
  LONG error = ResolveKey(key, &parent);
  if (error != ERROR_SUCCESS) return error;
  std::vector<std::u16string_view> names;
  error = SplitKeyPath(subKey, &names);
  if (error != ERROR_SUCCESS) return error;
  if (CeFaultHitReturning(CeFault::RegCreateKeyExW, &error)) return error;
  return OpenPath(parent, names, Missing::Create, result, disposition);
}

LONG RegCloseKey(HKEY key) {
  if (IsPredefinedKey(key)) return ERROR_SUCCESS;
  if (!ce::HandleTable::Instance().Remove(key, ce::ObjectKind::RegistryKey)) return ERROR_INVALID_HANDLE;
  return ERROR_SUCCESS;
}

LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
  OpenKey parent;
  LONG error = ResolveKey(key, &parent);
  if (error != ERROR_SUCCESS) return error;
  if (!subKey) return ERROR_INVALID_PARAMETER;
  std::vector<std::u16string_view> names;
  error = SplitKeyPath(subKey, &names);
  if (error != ERROR_SUCCESS) return error;
  return DeletePath(parent, names);
}

LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved, LPWSTR keyClass,
                   LPDWORD classLength, PFILETIME lastWriteTime) {
  OpenKey open;
  LONG error = ResolveKey(key, &open);
  if (error != ERROR_SUCCESS) return error;
  if (!name || !nameLength || reserved || (keyClass && !classLength)) return ERROR_INVALID_PARAMETER;
  StoredSubKey subKey;
  error = EnumSubKey(open, index, &subKey);
  if (error != ERROR_SUCCESS) return error;
  const std::u16string& found = subKey.name;
  const int64_t written = subKey.written;
  // Lengths count characters with the terminating 0; nothing is written unless all fits.
  if (found.size() + 1 > *nameLength) return ERROR_MORE_DATA;
  if (keyClass && *classLength < 1) return ERROR_MORE_DATA;
  std::copy(found.begin(), found.end(), name);
  name[found.size()] = 0;
  *nameLength = static_cast<DWORD>(found.size());
  if (keyClass) keyClass[0] = 0;  // keys carry no class
  if (classLength) *classLength = 0;
  if (lastWriteTime) {
    lastWriteTime->dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(written));
    lastWriteTime->dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(written) >> 32);
  }
  return ERROR_SUCCESS;
}
