// What a module tells the platform about itself: its entry point, its exports by
// ordinal (the module-definition file of the platform) and its resources (the
// compiled resource script). A module defines one CeModuleDefinition; LoadLibraryW
// finds it by that name.
#pragma once

#include "windows.h"

struct CE_EXPORT {
  WORD ordinal;
  const char* name;  // for diagnostics only; lookups are by ordinal
  FARPROC address;
};

struct CE_RESOURCE {
  LPCWSTR type;  // MAKEINTRESOURCEW(n) or a name
  LPCWSTR name;  // MAKEINTRESOURCEW(n) or a name
  WORD language;
  const void* data;
  DWORD size;
};

struct CE_MODULE_DEFINITION {
  PDLLMAIN entry;
  const CE_EXPORT* exports;
  DWORD exportCount;
  const CE_RESOURCE* resources;
  DWORD resourceCount;
};

#define CE_MODULE_DEFINITION_SYMBOL "CeModuleDefinition"
