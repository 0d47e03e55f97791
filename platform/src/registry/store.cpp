#include "registry/store.h"

#include <chrono>
#include <cstring>

#include "registry/name_fold.h"

namespace ce::registry {

namespace {

// Now as a FILETIME: 100-nanosecond steps since 1 January 1601 (UTC).
int64_t Now() {
  constexpr int64_t kUnixEpochAsFileTime = 116444736000000000;
  auto since = std::chrono::system_clock::now().time_since_epoch();
  return kUnixEpochAsFileTime + std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
}

std::u16string NameFrom(const Statement& row, int column) {
  std::u16string name(row.Size(column) / 2, u'\0');
  if (!name.empty()) std::memcpy(name.data(), row.Bytes(column), name.size() * 2);
  return name;
}

void ValueFrom(const Statement& row, StoredValue* value) {
  value->name = NameFrom(row, 0);
  value->type = static_cast<DWORD>(row.Int(1));
  const BYTE* bytes = static_cast<const BYTE*>(row.Bytes(2));
  value->data.assign(bytes, bytes + row.Size(2));
}

// Steps a statement that yields no rows to its end.
LONG Run(Statement& statement) {
  if (statement.Step() != SQLITE_DONE) return statement.status() != ERROR_SUCCESS ? statement.status() : ERROR_BADDB;
  return ERROR_SUCCESS;
}

LONG Touch(Database& db, KeyId key) {
  Statement update(db, "UPDATE keys SET written = ?2 WHERE id = ?1");
  update.Bind(1, key).Bind(2, Now());
  return Run(update);
}

}  // namespace

LONG CheckKey(Database& db, KeyId key) {
  Statement query(db, "SELECT 1 FROM keys WHERE id = ?1");
  query.Bind(1, key);
  int rc = query.Step();
  if (rc == SQLITE_ROW) return ERROR_SUCCESS;
  if (rc == SQLITE_DONE) return ERROR_KEY_DELETED;
  return query.status();
}

LONG FindSubKey(Database& db, KeyId parent, std::u16string_view name, KeyId* child) {
  std::string folded = FoldedBytes(name);
  Statement query(db, "SELECT id FROM keys WHERE parent = ?1 AND folded = ?2");
  query.Bind(1, parent).Bind(2, folded.data(), folded.size());
  int rc = query.Step();
  if (rc == SQLITE_ROW) {
    *child = query.Int(0);
    return ERROR_SUCCESS;
  }
  if (rc == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
  return query.status();
}

LONG CreateSubKey(Database& db, KeyId parent, std::u16string_view name, KeyId* child, bool* created) {
  LONG result = FindSubKey(db, parent, name, child);
  *created = false;
  if (result != ERROR_FILE_NOT_FOUND) return result;
  std::string folded = FoldedBytes(name);
  int64_t now = Now();
  {
    Statement insert(db, "INSERT INTO keys(parent, folded, name, written) VALUES(?1, ?2, ?3, ?4)");
    insert.Bind(1, parent).Bind(2, folded.data(), folded.size()).Bind(3, name.data(), name.size() * 2).Bind(4, now);
    result = Run(insert);
    if (result != ERROR_SUCCESS) return result;
  }
  *child = sqlite3_last_insert_rowid(db.connection());
  *created = true;
  return Touch(db, parent);
}

LONG DeleteTree(Database& db, KeyId key) {
  KeyId parent = 0;
  {
    Statement query(db, "SELECT parent FROM keys WHERE id = ?1");
    query.Bind(1, key);
    int rc = query.Step();
    if (rc == SQLITE_DONE) return ERROR_KEY_DELETED;
    if (rc != SQLITE_ROW) return query.status();
    parent = query.Int(0);
  }
  // Values first: the key rows are what finds the values of the whole tree.
  {
    Statement values(db,
                     "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL"
                     " SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id)"
                     " DELETE FROM vals WHERE key IN tree");
    values.Bind(1, key);
    LONG result = Run(values);
    if (result != ERROR_SUCCESS) return result;
  }
  {
    Statement keys(db,
                   "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL"
                   " SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id)"
                   " DELETE FROM keys WHERE id IN tree");
    keys.Bind(1, key);
    LONG result = Run(keys);
    if (result != ERROR_SUCCESS) return result;
  }
  return parent != 0 ? Touch(db, parent) : ERROR_SUCCESS;
}

// A cursor that can step on to `index`: the next index, on the database as it was.
bool CanStep(const EnumCursor* cursor, DWORD index, const ChangeStamp& version) {
  return cursor && cursor->valid && index > 0 && cursor->index == index - 1 && cursor->version == version;
}

LONG SubKeyAt(Database& db, KeyId parent, DWORD index, EnumCursor* cursor, std::u16string* name, int64_t* written) {
  ChangeStamp version;
  LONG error = db.ChangeVersion(&version);
  if (error != ERROR_SUCCESS) return error;
  const bool step = CanStep(cursor, index, version);
  if (cursor) cursor->valid = false;
  Statement query(db, step ? "SELECT name, written, folded FROM keys WHERE parent = ?1 AND folded > ?2"
                             " ORDER BY folded LIMIT 1"
                           : "SELECT name, written, folded FROM keys WHERE parent = ?1 ORDER BY folded LIMIT 1 OFFSET ?3");
  query.Bind(1, parent);
  if (step)
    query.Bind(2, cursor->folded.data(), cursor->folded.size());
  else
    query.Bind(3, static_cast<int64_t>(index));
  int rc = query.Step();
  if (rc == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
  if (rc != SQLITE_ROW) return query.status();
  *name = NameFrom(query, 0);
  *written = query.Int(1);
  if (cursor) {
    cursor->folded.assign(static_cast<const char*>(query.Bytes(2)), query.Size(2));
    cursor->index = index;
    cursor->version = version;
    cursor->valid = true;
  }
  return ERROR_SUCCESS;
}

LONG GetValue(Database& db, KeyId key, std::u16string_view name, StoredValue* value) {
  std::string folded = FoldedBytes(name);
  Statement query(db, "SELECT name, type, data FROM vals WHERE key = ?1 AND folded = ?2");
  query.Bind(1, key).Bind(2, folded.data(), folded.size());
  int rc = query.Step();
  if (rc == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
  if (rc != SQLITE_ROW) return query.status();
  ValueFrom(query, value);
  return ERROR_SUCCESS;
}

LONG PutValue(Database& db, KeyId key, std::u16string_view name, DWORD type, const BYTE* data, DWORD size) {
  std::string folded = FoldedBytes(name);
  {
    // A rewritten value keeps its place in the enumeration and its name as first written.
    Statement upsert(db,
                     "INSERT INTO vals(key, folded, name, seq, type, data)"
                     " VALUES(?1, ?2, ?3, (SELECT COALESCE(MAX(seq), 0) + 1 FROM vals WHERE key = ?1), ?4, ?5)"
                     " ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
    upsert.Bind(1, key)
        .Bind(2, folded.data(), folded.size())
        .Bind(3, name.data(), name.size() * 2)
        .Bind(4, static_cast<int64_t>(type))
        .Bind(5, data, size);
    LONG result = Run(upsert);
    if (result != ERROR_SUCCESS) return result;
  }
  return Touch(db, key);
}

LONG RemoveValue(Database& db, KeyId key, std::u16string_view name) {
  std::string folded = FoldedBytes(name);
  {
    Statement remove(db, "DELETE FROM vals WHERE key = ?1 AND folded = ?2");
    remove.Bind(1, key).Bind(2, folded.data(), folded.size());
    LONG result = Run(remove);
    if (result != ERROR_SUCCESS) return result;
  }
  if (sqlite3_changes(db.connection()) == 0) return ERROR_FILE_NOT_FOUND;
  return Touch(db, key);
}

LONG ValueAt(Database& db, KeyId key, DWORD index, EnumCursor* cursor, StoredValue* value) {
  ChangeStamp version;
  LONG error = db.ChangeVersion(&version);
  if (error != ERROR_SUCCESS) return error;
  const bool step = CanStep(cursor, index, version);
  if (cursor) cursor->valid = false;
  Statement query(db, step ? "SELECT name, type, data, seq FROM vals WHERE key = ?1 AND seq > ?2 ORDER BY seq LIMIT 1"
                           : "SELECT name, type, data, seq FROM vals WHERE key = ?1 ORDER BY seq LIMIT 1 OFFSET ?3");
  query.Bind(1, key);
  if (step)
    query.Bind(2, cursor->seq);
  else
    query.Bind(3, static_cast<int64_t>(index));
  int rc = query.Step();
  if (rc == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
  if (rc != SQLITE_ROW) return query.status();
  ValueFrom(query, value);
  if (cursor) {
    cursor->seq = query.Int(3);
    cursor->index = index;
    cursor->version = version;
    cursor->valid = true;
  }
  return ERROR_SUCCESS;
}

}  // namespace ce::registry
