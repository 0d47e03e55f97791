// Emulation controls of the registry: where its database lies, and transactions
// that tools use to apply many changes all together or not at all.
#include <ceemu.h>
#include <ceemu_registry.h>

#include <filesystem>

#include "registry/database.h"

using namespace ce::registry;

std::string CeRegistryDatabasePath() { return CeDeviceRoot() + "/" + kDatabaseFileName; }

LONG CeRegistryTransaction(const std::function<LONG()>& body) {
  LONG error = ERROR_SUCCESS;
  std::shared_ptr<Database> db = CurrentDatabase(&error);
  if (!db) return error;
  // Holding the transaction holds the database's lock, so the body's calls on
  // this thread join it while other threads wait. An exception rolls it back.
  Transaction transaction(*db, Transaction::Kind::Write);
  if (transaction.status() != ERROR_SUCCESS) return transaction.status();
  return CommitIfDone(transaction, body());
}

void CeRegistryClose() { CloseCurrentDatabase(); }

bool CeRegistryCheck(bool mustExist, std::string* problem) {
  const std::string path = CeRegistryDatabasePath();
  if (mustExist && !std::filesystem::exists(path)) {
    *problem = path + ": no registry (the device has not been laid out)";
    return false;
  }
  LONG error = ERROR_SUCCESS;
  std::string reason;
  std::shared_ptr<Database> db = CurrentDatabase(&error, &reason);
  if (!db) {
    *problem = path + ": " + (reason.empty() ? "cannot be opened" : reason);
    return false;
  }
  // A damaged file may open and read its first page well; the whole check reads
  // every page (a device's registry is small).
  std::lock_guard<std::recursive_mutex> lock(db->mutex());
  sqlite3_stmt* check = nullptr;
  std::string verdict = "cannot be checked";
  if (db->connection() && sqlite3_prepare_v2(db->connection(), "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK) {
    int rc = sqlite3_step(check);
    if (rc == SQLITE_ROW)
      verdict = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
    else
      verdict = sqlite3_errmsg(db->connection());
  }
  sqlite3_finalize(check);
  if (verdict == "ok") return true;
  *problem = path + ": " + verdict;
  return false;
}
