// What a module tells the platform about itself: its entry point, its exports by
// ordinal (the module-definition file of the platform) and its resources (the
// compiled resource script). A module defines one CeModuleDefinition; LoadLibraryW
// finds it by that name.
#pragma once

#include "windows.h"

struct CE_EXPORT {
  WORD ordinal;      // 1-65535, each at most once in a module
  const char* name;  // may be null; GetProcAddressW compares it exactly
  FARPROC address;   // never null
};

// Names are compared without regard to case; "#500" is the same as MAKEINTRESOURCEW(500).
struct CE_RESOURCE {
  LPCWSTR type;  // MAKEINTRESOURCEW(n) or a name; never null
  LPCWSTR name;  // MAKEINTRESOURCEW(n) or a name; never null
  WORD language;
  const void* data;  // null only when size is 0
  DWORD size;
};

// A module whose definition breaks these rules (a count without its table, an
// export without an address, a resource without its data) fails to load with
// ERROR_BAD_EXE_FORMAT.
struct CE_MODULE_DEFINITION {
  PDLLMAIN entry;  // may be null: the module then gets no attach or detach calls
  const CE_EXPORT* exports;
  DWORD exportCount;
  const CE_RESOURCE* resources;
  DWORD resourceCount;
};

#define CE_MODULE_DEFINITION_SYMBOL "CeModuleDefinition"

// A module may carry its resources as the resource compiler wrote them (the bytes of
// its .res file, on a DWORD boundary) under this name instead of a table in its
// definition; its definition's resource table is then empty. An image that breaks
// the .res format fails the load with ERROR_BAD_EXE_FORMAT.
struct CE_RESOURCE_IMAGE {
  const BYTE* data;
  DWORD size;
};

#define CE_RESOURCE_IMAGE_SYMBOL "CeModuleResourceImage"
