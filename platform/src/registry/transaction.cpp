// Emulation controls of the registry: where its database lies, and transactions
// that tools use to apply many changes all together or not at all.
#include <ceemu.h>
#include <ceemu_registry.h>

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
