// The registry's storage: one SQLite database file in the device root, shared by
// every process that uses the platform. Writers take the database's write lock
// up front (BEGIN IMMEDIATE) and wait for one another; readers see a consistent
// snapshot (WAL). Within a process, one connection per database serves every
// thread, one call at a time.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "windows.h"

namespace ce::registry {

// Row id of a key. Ids are never reused (AUTOINCREMENT), so a handle to a deleted
// key can never come to name a later key.
using KeyId = int64_t;

// The four roots have fixed ids: HKEY_CLASSES_ROOT (0x80000000) is 1, and so on.
constexpr KeyId kFirstRootId = 1;
constexpr KeyId kRootCount = 4;

// The file name of the registry database inside the device root.
inline constexpr const char* kDatabaseFileName = "registry.db";

// What the database looked like when a stamp was taken: the commits of other
// connections and the rows this connection changed.
struct ChangeStamp {
  int64_t others = 0;
  int64_t own = 0;
  bool operator==(const ChangeStamp&) const = default;
};

// The platform's error for an SQLite result code.
LONG ErrorFromSqlite(int code);

class Database {
 public:
  // Opens (creating when missing) the database at a host path. Null on failure,
  // with the platform's error in *error and SQLite's reason in *reason. A database
  // that this process may not write (its file, or the folder that holds it, is
  // read-only) is opened read-only, and every write on it is refused.
  static std::shared_ptr<Database> Open(const std::string& path, LONG* error, std::string* reason);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  const std::string& path() const { return path_; }
  sqlite3* connection() const { return db_; }
  bool readOnly() const { return readOnly_; }
  bool closed() const { return db_ == nullptr; }

  // Folds the write-ahead log into the database file and closes the connection, so
  // that the database file alone holds every committed value. Later calls on it
  // fail; the next call through CurrentDatabase opens it again. Gives up, leaving
  // the connection open, when another thread is inside a call.
  void Close();
  // Held for every call on this database; recursive so that the calls a
  // transaction body makes on its own thread go through.
  std::recursive_mutex& mutex() { return mutex_; }

  // A prepared statement for a constant SQL text, kept for the connection's
  // lifetime. Null on failure, with the error in *error. Caller holds mutex().
  sqlite3_stmt* Prepare(const char* sql, LONG* error);

  // A stamp that differs whenever the database has changed, by this connection or
  // another one, since it was last read. Caller holds a transaction.
  LONG ChangeVersion(ChangeStamp* stamp);

 private:
  friend class Transaction;
  Database(std::string path, sqlite3* db, bool readOnly) : path_(std::move(path)), db_(db), readOnly_(readOnly) {}
  // Readies a new connection: checks the layout, sets the journal, makes the tables.
  LONG Initialize();
  LONG ReadVersion(int* version);
  // What a failed Initialize() means, in words.
  std::string FailureReason(LONG result) const;
  LONG CheckVersion();
  LONG CreateSchema();
  LONG Execute(const char* sql);

  const std::string path_;
  sqlite3* db_;
  const bool readOnly_;
  std::recursive_mutex mutex_;
  std::unordered_map<const char*, sqlite3_stmt*> statements_;
  int depth_ = 0;    // open transactions of the thread that holds mutex_
  int version_ = 0;  // the layout read by CheckVersion
};

// The database of the current device root (CeDeviceRoot), opened on first use and
// again whenever the root changes. Null on failure, with the error in *error (and
// SQLite's reason in *reason when asked).
std::shared_ptr<Database> CurrentDatabase(LONG* error, std::string* reason = nullptr);

// Closes the current database (see Database::Close). Also done when the platform
// is unloaded or its program ends.
void CloseCurrentDatabase();

// A transaction for the length of a scope, holding the database's lock. Inside
// another transaction on the same thread it is a savepoint, so one failed call
// inside a larger transaction undoes only its own work. Rolled back unless
// Commit() succeeds.
class Transaction {
 public:
  enum class Kind { Read, Write };
  Transaction(Database& db, Kind kind);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // ERROR_SUCCESS when the transaction began.
  LONG status() const { return status_; }
  LONG Commit();

 private:
  void Rollback();

  Database& db_;
  std::unique_lock<std::recursive_mutex> lock_;
  LONG status_ = ERROR_SUCCESS;
  bool nested_ = false;
  bool open_ = false;
  bool write_ = false;  // for the commit's fault point
};

// Commits when the work succeeded; otherwise the transaction rolls back as it goes.
inline LONG CommitIfDone(Transaction& transaction, LONG result) {
  return result == ERROR_SUCCESS ? transaction.Commit() : result;
}

// A cached statement bound for one use; reset and unbound when it goes.
class Statement {
 public:
  Statement(Database& db, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  LONG status() const { return status_; }
  Statement& Bind(int index, int64_t value);
  // Bytes bound as a blob; an empty range binds an empty blob, never NULL.
  Statement& Bind(int index, const void* bytes, size_t size);
  // SQLITE_ROW, SQLITE_DONE, or an error code (also kept in status()).
  int Step();
  int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
  const void* Bytes(int column) const { return sqlite3_column_blob(stmt_, column); }
  size_t Size(int column) const { return static_cast<size_t>(sqlite3_column_bytes(stmt_, column)); }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  LONG status_ = ERROR_SUCCESS;
};

}  // namespace ce::registry
