#include "registry/database.h"

#include <ceemu.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "registry/name_fold.h"

namespace ce::registry {

namespace {

// How long a call waits for another process's write to finish before it gives up.
constexpr int kBusyTimeoutMs = 15000;
// The layout of the tables below. A database written by a later layout is refused
// rather than misread.
constexpr int kSchemaVersion = 1;

// Keys: one row per key, the four roots included (parent 0). Names are UTF-16 as
// blobs, so that every name the platform accepts, unpaired surrogates too, comes
// back unit for unit. The folded name is stored big-endian so that its bytes sort
// in code-unit order. `written` is the key's last write time as a FILETIME.
constexpr const char* kCreateKeys =
    "CREATE TABLE keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " parent INTEGER NOT NULL,"
    " folded BLOB NOT NULL,"
    " name BLOB NOT NULL,"
    " written INTEGER NOT NULL,"
    " UNIQUE(parent, folded))";
// Values: `seq` gives the order in which each value was first written, which is
// the order of enumeration; rewriting a value keeps its place and its name's case.
constexpr const char* kCreateValues =
    "CREATE TABLE vals("
    " key INTEGER NOT NULL,"
    " folded BLOB NOT NULL,"
    " name BLOB NOT NULL,"
    " seq INTEGER NOT NULL,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " PRIMARY KEY(key, folded)) WITHOUT ROWID";
constexpr const char* kCreateValueOrder = "CREATE INDEX vals_order ON vals(key, seq)";
constexpr const char* kInsertRoot = "INSERT INTO keys(id, parent, folded, name, written) VALUES(?1, 0, ?2, ?3, 0)";

constexpr const char16_t* kRootNames[kRootCount] = {u"HKEY_CLASSES_ROOT", u"HKEY_CURRENT_USER", u"HKEY_LOCAL_MACHINE",
                                                    u"HKEY_USERS"};

}  // namespace

LONG ErrorFromSqlite(int code) {
  switch (code & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return ERROR_SUCCESS;
    case SQLITE_NOMEM:
    case SQLITE_TOOBIG:
      return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ERROR_TIMEOUT;
    case SQLITE_FULL:
      return ERROR_DISK_FULL;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
      return ERROR_REGISTRY_CORRUPT;
    case SQLITE_CANTOPEN:
      return ERROR_CANTOPEN;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return ERROR_CANTWRITE;
    default:
      return ERROR_REGISTRY_IO_FAILED;
  }
}

namespace {

// Whether this process may write the database: its file when it exists, and the
// folder that holds it (SQLite writes its log and lock files beside the database).
struct Access {
  bool fileExists = false;
  bool fileWritable = false;
  bool folderWritable = false;
};

Access AccessTo(const std::string& path) {
  Access access;
  std::string folder = std::filesystem::path(path).parent_path().string();
  access.fileExists = ::access(path.c_str(), F_OK) == 0;
  access.fileWritable = ::access(path.c_str(), W_OK) == 0;
  access.folderWritable = ::access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
  return access;
}

// A file name as an SQLite URI path: the characters a URI gives a meaning are escaped.
std::string UriPath(const std::string& path) {
  std::string uri = "file:";
  for (unsigned char c : path) {
    if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7F) {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    } else {
      uri += static_cast<char>(c);
    }
  }
  return uri;
}

}  // namespace

std::shared_ptr<Database> Database::Open(const std::string& path, LONG* error, std::string* reason) {
  const Access access = AccessTo(path);
  // A database that exists but cannot be written is read as it is. When even its
  // folder is read-only no other program can change it either (immutable): SQLite
  // then needs no lock or log files beside it.
  const bool readOnly = access.fileExists && (!access.fileWritable || !access.folderWritable);
  std::string name = path;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  if (readOnly) {
    name = UriPath(path) + (access.folderWritable ? "?mode=ro" : "?mode=ro&immutable=1");
    flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
  }
  sqlite3* connection = nullptr;
  int rc = sqlite3_open_v2(name.c_str(), &connection, flags, nullptr);
  if (rc != SQLITE_OK) {
    *error = ErrorFromSqlite(rc);
    if (reason) *reason = connection ? sqlite3_errmsg(connection) : sqlite3_errstr(rc);
    sqlite3_close(connection);
    return nullptr;
  }
  std::shared_ptr<Database> db(new Database(path, connection, readOnly));
  sqlite3_busy_timeout(connection, kBusyTimeoutMs);
  LONG result = db->Initialize();
  // Switching a new database to WAL while another process does the same can be
  // refused at once rather than after a wait; such a refusal is tried again.
  auto start = std::chrono::steady_clock::now();
  while (result == ERROR_TIMEOUT &&
         std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kBusyTimeoutMs)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    result = db->Initialize();
  }
  if (result != ERROR_SUCCESS) {
    *error = result;
    if (reason) *reason = db->FailureReason(result);
    return nullptr;
  }
  return db;
}

std::string Database::FailureReason(LONG result) const {
  if (result == ERROR_BADDB && version_ > kSchemaVersion)
    return "written by a later version of the registry (layout " + std::to_string(version_) + ")";
  if (result == ERROR_BADDB) return "not a registry database";
  return sqlite3_errmsg(db_);
}

LONG Database::Initialize() {
  // A file that is no registry of ours is refused before anything is written to it.
  LONG result = CheckVersion();
  // A read-only database must already be a whole registry: nothing can be made in it.
  if (readOnly_) return result == ERROR_SUCCESS && version_ != kSchemaVersion ? ERROR_BADDB : result;
  // WAL lets readers go on while a writer works, and a write interrupted by a
  // crash is rolled back on the next open. FULL makes a committed write durable
  // before the call returns.
  if (result == ERROR_SUCCESS) result = Execute("PRAGMA journal_mode=WAL");
  if (result == ERROR_SUCCESS) result = Execute("PRAGMA synchronous=FULL");
  if (result == ERROR_SUCCESS) result = CreateSchema();
  return result;
}

Database::~Database() {
  for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
  sqlite3_close(db_);
}

void Database::Close() {
  std::unique_lock<std::recursive_mutex> lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock() || depth_ > 0 || !db_) return;
  for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
  statements_.clear();
  if (!readOnly_) sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  sqlite3_close(db_);
  db_ = nullptr;
}

LONG Database::Execute(const char* sql) {
  if (!db_) return ERROR_REGISTRY_IO_FAILED;
  return ErrorFromSqlite(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr));
}

sqlite3_stmt* Database::Prepare(const char* sql, LONG* error) {
  if (!db_) {
    *error = ERROR_REGISTRY_IO_FAILED;
    return nullptr;
  }
  auto found = statements_.find(sql);
  if (found != statements_.end()) return found->second;
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    *error = ErrorFromSqlite(rc);
    return nullptr;
  }
  statements_.emplace(sql, stmt);
  return stmt;
}

LONG Database::ChangeVersion(ChangeStamp* stamp) {
  Statement query(*this, "PRAGMA data_version");
  if (query.Step() != SQLITE_ROW) return query.status() != ERROR_SUCCESS ? query.status() : ERROR_BADDB;
  stamp->others = query.Int(0);
  stamp->own = sqlite3_total_changes64(db_);
  return ERROR_SUCCESS;
}

LONG Database::ReadVersion(int* version) {
  Statement query(*this, "PRAGMA user_version");
  if (query.Step() != SQLITE_ROW) return query.status() != ERROR_SUCCESS ? query.status() : ERROR_BADDB;
  *version = static_cast<int>(query.Int(0));
  return ERROR_SUCCESS;
}

LONG Database::CheckVersion() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  LONG result = ReadVersion(&version_);
  if (result != ERROR_SUCCESS) return result;
  return version_ == 0 || version_ == kSchemaVersion ? ERROR_SUCCESS : ERROR_BADDB;
}

// Two processes may open a fresh device root at the same moment: the layout is
// made inside a write transaction, so exactly one of them makes it.
LONG Database::CreateSchema() {
  Transaction transaction(*this, Transaction::Kind::Write);
  if (transaction.status() != ERROR_SUCCESS) return transaction.status();
  int version = 0;
  LONG result = ReadVersion(&version);
  if (result != ERROR_SUCCESS) return result;
  if (version == kSchemaVersion) return transaction.Commit();
  if (version != 0) return ERROR_BADDB;
  for (const char* sql : {kCreateKeys, kCreateValues, kCreateValueOrder}) {
    LONG result = Execute(sql);
    if (result != ERROR_SUCCESS) return result;
  }
  for (KeyId i = 0; i < kRootCount; ++i) {
    std::u16string_view name = kRootNames[i];
    std::string folded = FoldedBytes(name);
    Statement insert(*this, kInsertRoot);
    insert.Bind(1, kFirstRootId + i).Bind(2, folded.data(), folded.size()).Bind(3, name.data(), name.size() * 2);
    if (insert.Step() != SQLITE_DONE) return insert.status();
  }
  result = Execute("PRAGMA user_version=1");
  if (result != ERROR_SUCCESS) return result;
  return transaction.Commit();
}

namespace {

struct Current {
  std::mutex mutex;
  std::shared_ptr<Database> db;
};

Current& TheCurrent() {
  static Current* current = new Current();  // never destroyed: calls may come during exit
  return *current;
}

// Closes the database when the platform is unloaded or its program ends, so that
// the database file alone holds what was written.
struct CloseAtUnload {
  ~CloseAtUnload() { CloseCurrentDatabase(); }
} closeAtUnload;

}  // namespace

std::shared_ptr<Database> CurrentDatabase(LONG* error, std::string* reason) {
  Current& current = TheCurrent();
  std::string path = CeDeviceRoot() + "/" + kDatabaseFileName;
  {
    std::lock_guard<std::mutex> lock(current.mutex);
    if (current.db && current.db->path() == path && !current.db->closed()) return current.db;
  }
  // Opened without the lock: opening may wait for another process, and no other
  // thread should wait for that. Two threads that race here open twice, and one
  // connection is dropped.
  auto db = Database::Open(path, error, reason);
  if (!db) return nullptr;
  std::lock_guard<std::mutex> lock(current.mutex);
  if (current.db && current.db->path() == path && !current.db->closed()) return current.db;
  current.db = db;
  return db;
}

void CloseCurrentDatabase() {
  Current& current = TheCurrent();
  std::shared_ptr<Database> db;
  {
    std::lock_guard<std::mutex> lock(current.mutex);
    db = current.db;
  }
  if (db) db->Close();
}

Transaction::Transaction(Database& db, Kind kind) : db_(db), lock_(db.mutex()) {
  if (db_.closed()) {
    status_ = ERROR_REGISTRY_IO_FAILED;
    return;
  }
  // A read-only registry refuses every write as the platform refuses a protected key.
  if (kind == Kind::Write && db_.readOnly()) {
    status_ = ERROR_ACCESS_DENIED;
    return;
  }
  nested_ = db_.depth_ > 0;
  write_ = kind == Kind::Write;
  if (nested_)
    status_ = db_.Execute("SAVEPOINT call");
  else
    status_ = db_.Execute(kind == Kind::Write ? "BEGIN IMMEDIATE" : "BEGIN");
  if (status_ != ERROR_SUCCESS) return;
  open_ = true;
  ++db_.depth_;
}

Transaction::~Transaction() {
  if (open_) Rollback();
}

LONG Transaction::Commit() {
  if (!open_) return status_ != ERROR_SUCCESS ? status_ : ERROR_REGISTRY_IO_FAILED;
  LONG injected = ERROR_SUCCESS;
  if (write_ && !nested_ && CeFaultHitReturning(CeFault::RegistryCommit, &injected)) {
    Rollback();
    return injected;
  }
  LONG result = db_.Execute(nested_ ? "RELEASE call" : "COMMIT");
  if (result != ERROR_SUCCESS) {
    Rollback();
    return result;
  }
  open_ = false;
  --db_.depth_;
  return ERROR_SUCCESS;
}

void Transaction::Rollback() {
  // SQLite may already have rolled the whole transaction back after an I/O or
  // memory failure; the statements below then fail harmlessly.
  if (nested_) {
    db_.Execute("ROLLBACK TO call");
    db_.Execute("RELEASE call");
  } else if (!sqlite3_get_autocommit(db_.db_)) {
    db_.Execute("ROLLBACK");
  }
  open_ = false;
  --db_.depth_;
}

Statement::Statement(Database& db, const char* sql) { stmt_ = db.Prepare(sql, &status_); }

Statement::~Statement() {
  if (!stmt_) return;
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

Statement& Statement::Bind(int index, int64_t value) {
  if (stmt_ && status_ == ERROR_SUCCESS) status_ = ErrorFromSqlite(sqlite3_bind_int64(stmt_, index, value));
  return *this;
}

Statement& Statement::Bind(int index, const void* bytes, size_t size) {
  static const char kNothing = 0;
  if (stmt_ && status_ == ERROR_SUCCESS)
    status_ = ErrorFromSqlite(sqlite3_bind_blob64(stmt_, index, size ? bytes : &kNothing, size, SQLITE_STATIC));
  return *this;
}

int Statement::Step() {
  if (!stmt_ || status_ != ERROR_SUCCESS) return SQLITE_ERROR;
  int rc = sqlite3_step(stmt_);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) status_ = ErrorFromSqlite(rc);
  return rc;
}

}  // namespace ce::registry
