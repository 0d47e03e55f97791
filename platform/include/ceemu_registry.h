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

// Folds the registry's write-ahead log into registry.db and closes the database,
// so that registry.db alone holds every committed value (what a user copies to
// back a device up). Handles opened before fail afterwards; the next call opens
// the database again. The platform does this by itself when it is unloaded or its
// program ends.
CEEXPORT void CeRegistryClose();

// Whether the registry of the current device root can be used: false, with
// "PATH: reason" in *problem, for a database that is damaged, is no registry, was
// written by a later layout, or (when mustExist) does not exist yet. Programs call
// it before they show or change anything, so that a broken registry is reported
// rather than shown as an empty device. Creates nothing when mustExist.
CEEXPORT bool CeRegistryCheck(bool mustExist, std::string* problem);
