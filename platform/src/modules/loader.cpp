// Loading and freeing modules: LoadLibraryW, FreeLibrary, GetProcAddressW,
// DisableThreadLibraryCalls.
//
// A module is an ELF shared object that defines CeModuleDefinition. Its entry
// point gets DLL_PROCESS_ATTACH on the first load and DLL_PROCESS_DETACH when the
// last reference goes. An attach that answers FALSE fails the load with
// ERROR_DLL_INIT_FAILED; the module then gets DLL_PROCESS_DETACH at once, so that
// it can undo what it began, and is unloaded.
#include <ceemu.h>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <windows.h>

#include "files/device_path.h"
#include "modules/module_table.h"
#include "modules/resource_image.h"

namespace ce {

namespace {

thread_local std::string lastLoadFailure;

// A symbol of the module's own, not one of a library it depends on.
const void* OwnSymbol(void* library, const char* name) {
  void* symbol = dlsym(library, name);
  if (symbol == nullptr) return nullptr;
  struct link_map* own = nullptr;
  struct link_map* holder = nullptr;
  Dl_info info;
  if (dlinfo(library, RTLD_DI_LINKMAP, &own) != 0) return nullptr;
  if (dladdr1(symbol, &info, reinterpret_cast<void**>(&holder), RTLD_DL_LINKMAP) == 0) return nullptr;
  if (own != holder) return nullptr;
  return symbol;
}

const CE_MODULE_DEFINITION* OwnDefinition(void* library) {
  return static_cast<const CE_MODULE_DEFINITION*>(OwnSymbol(library, CE_MODULE_DEFINITION_SYMBOL));
}

// The resources of a module that carries a resource image; a module with an image
// keeps no table of its own as well.
DWORD ReadOwnResourceImage(void* library, const CE_MODULE_DEFINITION* definition, Module* module) {
  auto image = static_cast<const CE_RESOURCE_IMAGE*>(OwnSymbol(library, CE_RESOURCE_IMAGE_SYMBOL));
  if (image == nullptr) return ERROR_SUCCESS;
  if (definition->resourceCount != 0) return ERROR_BAD_EXE_FORMAT;
  DWORD error = ReadResourceImage(image->data, image->size, &module->imageResources);
  if (error != ERROR_SUCCESS) return error;
  module->hasResourceImage = true;
  return ERROR_SUCCESS;
}

// Where LoadLibraryW looks: a bare name is in \Windows\.
DWORD DevicePathToLoad(const WCHAR* fileName, std::u16string* textual, ResolvedPath* resolved) {
  std::u16string name = WithDefaultExtension(fileName);
  if (name.find_first_of(u"\\/") == std::u16string::npos) name = u"\\Windows\\" + name;
  std::vector<std::u16string> components;
  DWORD error = SplitDevicePath(name.c_str(), PathKind::Name, &components);
  if (error == ERROR_PATH_NOT_FOUND) return ERROR_MOD_NOT_FOUND;
  if (error != ERROR_SUCCESS) return error;
  if (components.empty()) return ERROR_MOD_NOT_FOUND;
  *textual = JoinDevicePath(components);
  error = ResolveDevicePath(name.c_str(), PathKind::Name, resolved);
  if (error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND) return ERROR_MOD_NOT_FOUND;
  return error;
}

enum class Claim { Done, Wait, Absent, Refused };

// With the lock held: takes a reference to a listed module when it is settled.
Claim ClaimLocked(const std::shared_ptr<Module>& module, HMODULE* handle) {
  if (!module) return Claim::Absent;
  bool mine = module->busyThread == std::this_thread::get_id();
  switch (module->state) {
    case ModuleState::Attached:
      break;
    case ModuleState::Attaching:
      // A load from inside the module's own attach gets it as it is.
      if (!mine) return Claim::Wait;
      break;
    case ModuleState::Detaching:
      return mine ? Claim::Refused : Claim::Wait;
  }
  if (module->origin == ModuleOrigin::Loaded) ++module->references;
  *handle = module->handle;
  return Claim::Done;
}

// Runs the module's attach; on FALSE detaches and unloads it. Lock not held.
DWORD Attach(const std::shared_ptr<Module>& module) {
  ModuleTable& table = ModuleTable::Instance();
  PDLLMAIN entry = module->definition->entry;
  BOOL attached = entry == nullptr ? TRUE : entry(module->handle, DLL_PROCESS_ATTACH, nullptr);
  {
    std::lock_guard<std::mutex> lock(table.mutex);
    module->state = attached ? ModuleState::Attached : ModuleState::Detaching;
    if (attached) module->busyThread = std::thread::id();
  }
  table.changed.notify_all();
  if (attached) return ERROR_SUCCESS;
  entry(module->handle, DLL_PROCESS_DETACH, nullptr);
  table.Unlist(module);
  return ERROR_DLL_INIT_FAILED;
}

DWORD Load(const WCHAR* fileName, HMODULE* handle) {
  lastLoadFailure.clear();
  std::u16string textual;
  ResolvedPath resolved;
  DWORD error = DevicePathToLoad(fileName, &textual, &resolved);
  ModuleTable& table = ModuleTable::Instance();

  {
    // Static code and the program may have device paths with no file behind them.
    std::unique_lock<std::mutex> lock(table.mutex);
    for (;;) {
      auto known = FindByPathLocked(textual);
      if (!known && error == ERROR_SUCCESS) known = FindByPathLocked(resolved.device);
      Claim claim = ClaimLocked(known, handle);
      if (claim == Claim::Done) return ERROR_SUCCESS;
      if (claim == Claim::Refused) return ERROR_MOD_NOT_FOUND;
      if (claim == Claim::Absent) break;
      table.changed.wait(lock);
    }
  }
  if (error != ERROR_SUCCESS) return error;
  if (!resolved.exists) return ERROR_MOD_NOT_FOUND;
  struct stat info;
  if (stat(resolved.host.c_str(), &info) != 0) return ERROR_MOD_NOT_FOUND;
  if (S_ISDIR(info.st_mode)) return ERROR_ACCESS_DENIED;

  void* library = dlopen(resolved.host.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = dlerror();
    lastLoadFailure = reason ? reason : "the host cannot load the file";
    return ERROR_BAD_EXE_FORMAT;
  }
  const CE_MODULE_DEFINITION* definition = OwnDefinition(library);
  if (CheckDefinition(definition) != ERROR_SUCCESS) {
    lastLoadFailure = definition == nullptr ? "the file defines no " CE_MODULE_DEFINITION_SYMBOL
                                            : "the file's " CE_MODULE_DEFINITION_SYMBOL " is malformed";
    dlclose(library);
    return ERROR_BAD_EXE_FORMAT;
  }

  auto module = std::make_shared<Module>();
  module->library = library;  // dlclose'd with the module from here on
  module->definition = definition;
  if (ReadOwnResourceImage(library, definition, module.get()) != ERROR_SUCCESS) {
    lastLoadFailure = "the file's " CE_RESOURCE_IMAGE_SYMBOL " is malformed";
    return ERROR_BAD_EXE_FORMAT;
  }
  module->devicePath = resolved.device;
  module->state = ModuleState::Attaching;
  module->busyThread = std::this_thread::get_id();
  {
    std::unique_lock<std::mutex> lock(table.mutex);
    for (;;) {
      // Another thread may have loaded it meanwhile, by this or another name of the
      // file (the host then gives the same library): that module is the one.
      auto existing = FindByPathLocked(resolved.device);
      for (const auto& other : table.modules) {
        if (!existing && other->listed && other->library == library) existing = other;
      }
      if (!existing) break;
      Claim claim = ClaimLocked(existing, handle);
      if (claim == Claim::Done) return ERROR_SUCCESS;  // our extra reference goes with `module`
      if (claim == Claim::Refused) return ERROR_MOD_NOT_FOUND;
      table.changed.wait(lock);
    }
    module->handle = static_cast<HMODULE>(HandleTable::Instance().Insert(module));
    if (module->handle == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
    module->listed = true;
    table.modules.push_back(module);
  }
  error = Attach(module);
  if (error != ERROR_SUCCESS) {
    lastLoadFailure = "the module's entry point refused DLL_PROCESS_ATTACH";
    return error;
  }
  *handle = module->handle;
  return ERROR_SUCCESS;
}

DWORD Free(HMODULE handle) {
  auto module = LookupHandle<Module>(handle, ObjectKind::Module);
  if (!module) return ERROR_INVALID_HANDLE;
  ModuleTable& table = ModuleTable::Instance();
  {
    std::unique_lock<std::mutex> lock(table.mutex);
    if (!module->listed || module->state == ModuleState::Detaching) return ERROR_INVALID_HANDLE;
    // Static code and the program stay for the life of the process.
    if (module->origin != ModuleOrigin::Loaded) return ERROR_SUCCESS;
    if (module->references > 1) {
      --module->references;
      return ERROR_SUCCESS;
    }
    // The last reference cannot go while the module's own attach still runs.
    if (module->state == ModuleState::Attaching) return ERROR_INVALID_PARAMETER;
    module->references = 0;
    module->state = ModuleState::Detaching;
    module->busyThread = std::this_thread::get_id();
    table.changed.wait(lock, [&] { return module->threadCallsInFlight == 0; });
  }
  PDLLMAIN entry = module->definition->entry;
  if (entry != nullptr) entry(module->handle, DLL_PROCESS_DETACH, nullptr);
  table.Unlist(module);
  return ERROR_SUCCESS;
}

bool SameName(const char* exportName, LPCWSTR wanted) {
  if (exportName == nullptr) return false;
  return CeUtf8ToUtf16(exportName) == std::u16string(wanted, BoundedLength(wanted));
}

}  // namespace

}  // namespace ce

std::string CeLastLoadFailure() { return ce::lastLoadFailure; }

HMODULE LoadLibraryW(LPCWSTR fileName) {
  if (fileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HMODULE handle = nullptr;
  DWORD error = ce::Load(fileName, &handle);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return nullptr;
  }
  return handle;
}

BOOL FreeLibrary(HMODULE module) {
  DWORD error = ce::Free(module);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

FARPROC GetProcAddressW(HMODULE module, LPCWSTR procName) {
  auto found = ce::LookupModule(module);
  if (!found) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const CE_MODULE_DEFINITION* definition = found->definition;
  if (definition != nullptr) {
    for (DWORD i = 0; i < definition->exportCount; ++i) {
      const CE_EXPORT& entry = definition->exports[i];
      // Ordinal 0 (a null name) is no export's: definitions never use it.
      bool match = IS_INTRESOURCE(procName) ? entry.ordinal == static_cast<WORD>(reinterpret_cast<ULONG_PTR>(procName))
                                            : ce::SameName(entry.name, procName);
      if (match) return entry.address;
    }
  }
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

BOOL DisableThreadLibraryCalls(HMODULE module) {
  auto found = ce::LookupHandle<ce::Module>(module, ce::ObjectKind::Module);
  if (!found) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  found->threadCalls = false;
  return TRUE;
}
