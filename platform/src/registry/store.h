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

// A subkey as an enumeration gives it.
struct StoredSubKey {
  std::u16string name;
  int64_t written = 0;  // FILETIME of its last write
};

// The place of the last entry an enumeration gave: its index and its position in
// the enumeration's order (a value's seq, a subkey's folded name). Good only while
// the database is unchanged since (`version`).
//
// A step also reads the entries that follow, up to a batch that doubles with each
// step: while the database stays unchanged the next indices are given from them,
// at the cost of one look at the database's version instead of a query. A walk of
// 100,000 values then costs a few microseconds per value.
struct EnumCursor {
  bool valid = false;
  DWORD index = 0;
  int64_t seq = 0;
  std::string folded;
  ChangeStamp version;
  size_t batch = 0;  // entries the next query reads
  std::vector<std::pair<int64_t, StoredValue>> valuesAhead;        // (seq, value)
  std::vector<std::pair<std::string, StoredSubKey>> subKeysAhead;  // (folded, subkey)
  size_t taken = 0;  // entries of the batch already given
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
// With a cursor at index - 1 of the unchanged database, one step on from it;
// otherwise counted from the start. The cursor is left at the entry given.
LONG SubKeyAt(Database& db, KeyId parent, DWORD index, EnumCursor* cursor, StoredSubKey* subKey);

// The value of the given name (any case; empty is the default value), or ERROR_FILE_NOT_FOUND.
LONG GetValue(Database& db, KeyId key, std::u16string_view name, StoredValue* value);
LONG PutValue(Database& db, KeyId key, std::u16string_view name, DWORD type, const BYTE* data, DWORD size);
LONG RemoveValue(Database& db, KeyId key, std::u16string_view name);
// The index-th value in the order in which the values were first written, or
// ERROR_NO_MORE_ITEMS; a cursor as for SubKeyAt.
LONG ValueAt(Database& db, KeyId key, DWORD index, EnumCursor* cursor, StoredValue* value);

// The index-th entry from what the cursor read ahead, when the database is
// unchanged since it was read: true with the entry, false when a query must answer.
// Needs no transaction; the caller holds the database's lock.
bool SubKeyReadAhead(Database& db, DWORD index, EnumCursor* cursor, StoredSubKey* subKey);
bool ValueReadAhead(Database& db, DWORD index, EnumCursor* cursor, StoredValue* value);

}  // namespace ce::registry
