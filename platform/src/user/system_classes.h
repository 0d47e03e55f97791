// For the platform's own controls (the dialog manager): classes that every
// instance finds by name, after its own classes and global ones, and that
// UnregisterClassW cannot remove.
#pragma once

#include <windows.h>

namespace ce::user {

// The class's instance is ignored. 0 with the last error set on failure
// (ERROR_CLASS_ALREADY_EXISTS when a system class of that name exists).
CEEXPORT ATOM RegisterSystemClass(const WNDCLASSW* description);

}  // namespace ce::user
