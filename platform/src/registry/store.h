// The registry's keys and values in terms of key ids. Every function here runs
// inside a Transaction that its caller holds, and answers with the platform's
// error code.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "registry/database.h"

namespace ce::registry {

struct StoredValue {
  std::u16string name;  // as first written
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

// ERROR_SUCCESS while the key exists, ERROR_KEY_DELETED once it is gone.
LONG CheckKey(Database& db, KeyId key);

// The subkey of `parent` with the given name (any case), or ERROR_FILE_NOT_FOUND.
LONG FindSubKey(Database& db, KeyId parent, std::u16string_view name, KeyId* child);
// The subkey, made when missing; *created says which.
LONG CreateSubKey(Database& db, KeyId parent, std::u16string_view name, KeyId* child, bool* created);
// Removes the key with all its subkeys and their values.
LONG DeleteTree(Database& db, KeyId key);
// The index-th subkey in the order of their folded names, or ERROR_NO_MORE_ITEMS.
LONG SubKeyAt(Database& db, KeyId parent, DWORD index, std::u16string* name, int64_t* written);

// The value of the given name (any case; empty is the default value), or ERROR_FILE_NOT_FOUND.
LONG GetValue(Database& db, KeyId key, std::u16string_view name, StoredValue* value);
LONG PutValue(Database& db, KeyId key, std::u16string_view name, DWORD type, const BYTE* data, DWORD size);
LONG RemoveValue(Database& db, KeyId key, std::u16string_view name);
// The index-th value in the order in which the values were first written, or ERROR_NO_MORE_ITEMS.
LONG ValueAt(Database& db, KeyId key, DWORD index, StoredValue* value);

}  // namespace ce::registry
