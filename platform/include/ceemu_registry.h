// Registry controls of the emulated device, for hosts, tools and tests. The item
// never includes this header.
#pragma once

#include <functional>
#include <string>

#include "windows.h"

// The host path of the registry database of the current device root
// (CeDeviceRoot() + "/registry.db").
CEEXPORT std::string CeRegistryDatabasePath();

// Runs `body` as one transaction on the registry of the current device root: the
// registry calls it makes on this thread take effect together when it returns
// ERROR_SUCCESS, and none of them otherwise. Other writers, in this process or
// another, wait until it ends; readers see the registry as it was before. Returns
// the body's result, or the registry's error when the transaction cannot begin or
// commit. Transactions nest. Calls on handles opened under another device root
// are not part of it.
CEEXPORT LONG CeRegistryTransaction(const std::function<LONG()>& body);
