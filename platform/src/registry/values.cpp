// Registry values: a type and bytes, stored and given back exactly as written (a
// string without its terminating 0 stays so; a REG_DWORD of 2 bytes stays 2 bytes).
// The calls answer with their result and leave the thread's last error alone.
#include <ceemu.h>
#include <windows.h>

#include <cstring>

#include "registry/key_handle.h"
#include "registry/store.h"

using namespace ce::registry;

namespace {

// A null value name and an empty one both name the key's default value.
std::u16string_view ValueName(LPCWSTR name) { return name ? std::u16string_view(name) : std::u16string_view(); }

LONG ReadValue(const OpenKey& key, std::u16string_view name, StoredValue* value) {
  Database& db = *key.database;
  Transaction transaction(db, Transaction::Kind::Read);
  if (transaction.status() != ERROR_SUCCESS) return transaction.status();
  LONG error = CheckKey(db, key.id);
  if (error == ERROR_SUCCESS) error = GetValue(db, key.id, name, value);
  return CommitIfDone(transaction, error);
}

LONG ReadValueAt(const OpenKey& key, DWORD index, StoredValue* value) {
  Database& db = *key.database;
  {
    std::lock_guard<std::recursive_mutex> lock(db.mutex());
    if (ValueReadAhead(db, index, key.values, value)) return ERROR_SUCCESS;
  }
  Transaction transaction(db, Transaction::Kind::Read);
  if (transaction.status() != ERROR_SUCCESS) return transaction.status();
  LONG error = CheckKey(db, key.id);
  if (error == ERROR_SUCCESS) error = ValueAt(db, key.id, index, key.values, value);
  return CommitIfDone(transaction, error);
}

LONG WriteValue(const OpenKey& key, std::u16string_view name, DWORD type, const BYTE* data, DWORD size) {
  Database& db = *key.database;
  Transaction transaction(db, Transaction::Kind::Write);
  if (transaction.status() != ERROR_SUCCESS) return transaction.status();
  LONG error = CheckKey(db, key.id);
  if (error == ERROR_SUCCESS) error = PutValue(db, key.id, name, type, data, size);
  return CommitIfDone(transaction, error);
}

LONG EraseValue(const OpenKey& key, std::u16string_view name) {
  Database& db = *key.database;
  Transaction transaction(db, Transaction::Kind::Write);
  if (transaction.status() != ERROR_SUCCESS) return transaction.status();
  LONG error = CheckKey(db, key.id);
  if (error == ERROR_SUCCESS) error = RemoveValue(db, key.id, name);
  return CommitIfDone(transaction, error);
}

// The data part of a query: the size alone when there is no buffer; a buffer too
// small gets nothing, and the size variable the size needed.
LONG CopyData(const StoredValue& value, LPBYTE data, LPDWORD dataSize) {
  if (!dataSize) return ERROR_SUCCESS;
  DWORD size = static_cast<DWORD>(value.data.size());
  if (data && size > *dataSize) {
    *dataSize = size;
    return ERROR_MORE_DATA;
  }
  if (data && size) std::memcpy(data, value.data.data(), size);
  *dataSize = size;
  return ERROR_SUCCESS;
}

}  // namespace

LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
  OpenKey open;
  LONG error = ResolveKey(key, &open);
  if (error != ERROR_SUCCESS) return error;
  if (reserved || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
  StoredValue value;
  error = ReadValue(open, ValueName(valueName), &value);
  if (error != ERROR_SUCCESS) return error;
  if (type) *type = value.type;
  return CopyData(value, data, dataSize);
}

LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize) {
  OpenKey open;
  LONG error = ResolveKey(key, &open);
  if (error != ERROR_SUCCESS) return error;
  std::u16string_view name = ValueName(valueName);
  if ((!data && dataSize) || name.size() > kMaxValueNameLength) return ERROR_INVALID_PARAMETER;
  if (CeFaultHitReturning(CeFault::RegSetValueExW, &error)) return error;
  return WriteValue(open, name, type, data, dataSize);
}

LONG RegDeleteValueW(HKEY key, LPCWSTR valueName) {
  OpenKey open;
  LONG error = ResolveKey(key, &open);
  if (error != ERROR_SUCCESS) return error;
  return EraseValue(open, ValueName(valueName));
}

LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR valueName, LPDWORD valueNameLength, LPDWORD reserved, LPDWORD type,
                   LPBYTE data, LPDWORD dataSize) {
  OpenKey open;
  LONG error = ResolveKey(key, &open);
  if (error != ERROR_SUCCESS) return error;
  if (!valueName || !valueNameLength || reserved || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
  StoredValue value;
  error = ReadValueAt(open, index, &value);
  if (error != ERROR_SUCCESS) return error;
  // The name length counts characters with the terminating 0; a name that does
  // not fit leaves every output untouched.
  if (value.name.size() + 1 > *valueNameLength) return ERROR_MORE_DATA;
  std::memcpy(valueName, value.name.data(), value.name.size() * sizeof(WCHAR));
  valueName[value.name.size()] = 0;
  *valueNameLength = static_cast<DWORD>(value.name.size());
  if (type) *type = value.type;
  return CopyData(value, data, dataSize);
}
