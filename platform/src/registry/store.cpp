#include "registry/store.h"

#include <algorithm>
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

namespace {

// A walk starts reading 8 entries at a time and doubles that with each step, so a
// look at the first entry or two stays cheap and a long walk makes few queries.
// Large values end a batch early, so that what is kept stays small.
constexpr size_t kFirstBatch = 8;
constexpr size_t kLargestBatch = 256;
constexpr size_t kReadAheadBytes = 256 * 1024;

size_t BatchSize(const EnumCursor* cursor, bool step) {
  if (!cursor) return 1;
  return step ? std::min(std::max(cursor->batch, kFirstBatch) * 2, kLargestBatch) : kFirstBatch;
}

// Starts a new batch at `index`, dropping what an earlier one left.
void StartBatch(EnumCursor* cursor, DWORD index, const ChangeStamp& version, size_t batch) {
  cursor->valuesAhead.clear();
  cursor->subKeysAhead.clear();
  cursor->taken = 0;
  cursor->index = index;
  cursor->version = version;
  cursor->batch = batch;
  cursor->valid = true;
}

// The next entry of the batch when `index` continues the last step and nothing
// has been written since the batch was read (by this connection or another).
template <typename Entry>
Entry* NextAhead(Database& db, DWORD index, EnumCursor* cursor, std::vector<Entry>& ahead) {
  if (!cursor->valid || index == 0 || cursor->index != index - 1 || cursor->taken >= ahead.size())
    return nullptr;
  ChangeStamp version;
  if (db.ChangeVersion(&version) != ERROR_SUCCESS || !(version == cursor->version)) return nullptr;
  cursor->index = index;
  return &ahead[cursor->taken++];
}

// How the next query of a walk reads: on from the cursor or counted from the
// start, and how many entries. The cursor is no longer good until the query gives.
struct StepPlan {
  ChangeStamp version;
  bool step = false;
  size_t batch = 1;
};

LONG PlanStep(Database& db, DWORD index, EnumCursor* cursor, StepPlan* plan) {
  LONG error = db.ChangeVersion(&plan->version);
  if (error != ERROR_SUCCESS) return error;
  plan->step = CanStep(cursor, index, plan->version);
  plan->batch = BatchSize(cursor, plan->step);
  if (cursor) cursor->valid = false;
  return ERROR_SUCCESS;
}

}  // namespace

bool SubKeyReadAhead(Database& db, DWORD index, EnumCursor* cursor, StoredSubKey* subKey) {
  auto* entry = cursor ? NextAhead(db, index, cursor, cursor->subKeysAhead) : nullptr;
  if (!entry) return false;
  cursor->folded = std::move(entry->first);
  *subKey = std::move(entry->second);
  return true;
}

bool ValueReadAhead(Database& db, DWORD index, EnumCursor* cursor, StoredValue* value) {
  auto* entry = cursor ? NextAhead(db, index, cursor, cursor->valuesAhead) : nullptr;
  if (!entry) return false;
  cursor->seq = entry->first;
  *value = std::move(entry->second);
  return true;
}

LONG SubKeyAt(Database& db, KeyId parent, DWORD index, EnumCursor* cursor, StoredSubKey* subKey) {
  StepPlan plan;
  LONG error = PlanStep(db, index, cursor, &plan);
  if (error != ERROR_SUCCESS) return error;
  const bool step = plan.step;
  Statement query(db, step ? "SELECT name, written, folded FROM keys WHERE parent = ?1 AND folded > ?2"
                             " ORDER BY folded LIMIT ?4"
                           : "SELECT name, written, folded FROM keys WHERE parent = ?1 ORDER BY folded LIMIT ?4 OFFSET ?3");
  query.Bind(1, parent);
  if (step)
    query.Bind(2, cursor->folded.data(), cursor->folded.size());
  else
    query.Bind(3, static_cast<int64_t>(index));
  query.Bind(4, static_cast<int64_t>(plan.batch));
  int rc = query.Step();
  if (rc == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
  if (rc != SQLITE_ROW) return query.status();
  subKey->name = NameFrom(query, 0);
  subKey->written = query.Int(1);
  if (!cursor) return ERROR_SUCCESS;
  StartBatch(cursor, index, plan.version, plan.batch);
  cursor->folded.assign(static_cast<const char*>(query.Bytes(2)), query.Size(2));
  while (query.Step() == SQLITE_ROW) {
    auto& [folded, next] = cursor->subKeysAhead.emplace_back();
    folded.assign(static_cast<const char*>(query.Bytes(2)), query.Size(2));
    next.name = NameFrom(query, 0);
    next.written = query.Int(1);
  }
  // A batch cut short by a failing step is dropped; the next call asks again.
  if (query.status() != ERROR_SUCCESS) cursor->subKeysAhead.clear();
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
  StepPlan plan;
  LONG error = PlanStep(db, index, cursor, &plan);
  if (error != ERROR_SUCCESS) return error;
  const bool step = plan.step;
  Statement query(db, step ? "SELECT name, type, data, seq FROM vals WHERE key = ?1 AND seq > ?2 ORDER BY seq LIMIT ?4"
                           : "SELECT name, type, data, seq FROM vals WHERE key = ?1 ORDER BY seq LIMIT ?4 OFFSET ?3");
  query.Bind(1, key);
  if (step)
    query.Bind(2, cursor->seq);
  else
    query.Bind(3, static_cast<int64_t>(index));
  query.Bind(4, static_cast<int64_t>(plan.batch));
  int rc = query.Step();
  if (rc == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
  if (rc != SQLITE_ROW) return query.status();
  ValueFrom(query, value);
  if (!cursor) return ERROR_SUCCESS;
  StartBatch(cursor, index, plan.version, plan.batch);
  cursor->seq = query.Int(3);
  size_t bytes = value->data.size();
  while (bytes < kReadAheadBytes && query.Step() == SQLITE_ROW) {
    auto& [seq, next] = cursor->valuesAhead.emplace_back();
    ValueFrom(query, &next);
    seq = query.Int(3);
    bytes += next.data.size() + next.name.size() * sizeof(char16_t);
  }
  if (query.status() != ERROR_SUCCESS) cursor->valuesAhead.clear();
  return ERROR_SUCCESS;
}

}  // namespace ce::registry
