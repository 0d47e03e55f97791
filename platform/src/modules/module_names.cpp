// Modules by name and path: GetModuleHandleW, GetModuleFileNameW, and the code of
// the program that stands as a module under a device path.
#include <ceemu.h>
#include <windows.h>

#include <algorithm>

#include "files/device_path.h"
#include "modules/module_table.h"

namespace ce {

namespace {

std::u16string FileNameOf(const std::u16string& devicePath) {
  size_t slash = devicePath.rfind(u'\\');
  return slash == std::u16string::npos ? devicePath : devicePath.substr(slash + 1);
}

// By full device path when the name holds a separator, else by file name; the
// first module loaded wins when several share a file name.
DWORD FindModule(LPCWSTR moduleName, HMODULE* handle) {
  ModuleTable& table = ModuleTable::Instance();
  std::u16string name = WithDefaultExtension(moduleName);
  bool byPath = name.find_first_of(u"\\/") != std::u16string::npos;
  if (byPath) {
    std::vector<std::u16string> components;
    DWORD error = SplitDevicePath(name.c_str(), PathKind::Name, &components);
    if (error == ERROR_FILENAME_EXCED_RANGE) return error;
    if (error != ERROR_SUCCESS || components.empty()) return ERROR_MOD_NOT_FOUND;
    name = JoinDevicePath(components);
  } else if (name.size() >= MAX_PATH) {
    return ERROR_FILENAME_EXCED_RANGE;
  }

  std::lock_guard<std::mutex> lock(table.mutex);
  std::vector<std::shared_ptr<Module>> candidates = table.modules;
  if (auto program = table.ProgramLocked()) candidates.push_back(program);
  for (const auto& module : candidates) {
    if (!module->listed) continue;
    std::u16string known = byPath ? module->devicePath : FileNameOf(module->devicePath);
    if (EqualNoCase(known, name)) {
      *handle = module->handle;
      return ERROR_SUCCESS;
    }
  }
  return ERROR_MOD_NOT_FOUND;
}

DWORD RegisterStatic(LPCWSTR devicePath, const CE_MODULE_DEFINITION* definition, HMODULE* handle) {
  std::vector<std::u16string> components;
  DWORD error = SplitDevicePath(devicePath, PathKind::Name, &components);
  if (error != ERROR_SUCCESS) return error;
  if (components.empty()) return ERROR_INVALID_NAME;
  if (definition != nullptr && CheckDefinition(definition) != ERROR_SUCCESS) return ERROR_BAD_EXE_FORMAT;
  std::u16string path = JoinDevicePath(components);

  ModuleTable& table = ModuleTable::Instance();
  std::lock_guard<std::mutex> lock(table.mutex);
  if (auto known = FindByPathLocked(path)) {
    // Registered again: counted, so that each registration is undone on its own.
    if (known->origin != ModuleOrigin::Static) return ERROR_ALREADY_EXISTS;
    ++known->references;
    *handle = known->handle;
    return ERROR_SUCCESS;
  }
  auto module = std::make_shared<Module>();
  module->origin = ModuleOrigin::Static;
  module->definition = definition;
  module->devicePath = path;
  module->handle = static_cast<HMODULE>(HandleTable::Instance().Insert(module));
  if (module->handle == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  module->listed = true;
  table.modules.push_back(module);
  *handle = module->handle;
  return ERROR_SUCCESS;
}

}  // namespace

}  // namespace ce

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
  if (moduleName == nullptr) {
    auto program = ce::LookupModule(nullptr);
    if (!program) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    return program->handle;
  }
  HMODULE handle = nullptr;
  DWORD error = ce::FindModule(moduleName, &handle);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return nullptr;
  }
  return handle;
}

// A path that does not fit is cut to size - 1 characters and terminated; the
// answer is then size, with ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
  auto found = ce::LookupModule(module);
  if (!found) {
    SetLastError(module == nullptr ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_HANDLE);
    return 0;
  }
  if (size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (fileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string path = ce::ModulePath(*found);
  if (path.size() < size) {
    std::copy(path.begin(), path.end(), fileName);
    fileName[path.size()] = 0;
    return static_cast<DWORD>(path.size());
  }
  std::copy(path.begin(), path.begin() + (size - 1), fileName);
  fileName[size - 1] = 0;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}

HMODULE CeRegisterStaticModuleWithDefinition(LPCWSTR devicePath, const CE_MODULE_DEFINITION* definition) {
  HMODULE handle = nullptr;
  DWORD error = ce::RegisterStatic(devicePath, definition, &handle);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return nullptr;
  }
  return handle;
}

HMODULE CeRegisterStaticModule(LPCWSTR devicePath) {
  return CeRegisterStaticModuleWithDefinition(devicePath, nullptr);
}

void CeUnregisterStaticModule(HMODULE module) {
  auto found = ce::LookupHandle<ce::Module>(module, ce::ObjectKind::Module);
  ce::ModuleTable& table = ce::ModuleTable::Instance();
  {
    std::lock_guard<std::mutex> lock(table.mutex);
    if (!found || found->origin != ce::ModuleOrigin::Static || !found->listed) {
      SetLastError(ERROR_INVALID_HANDLE);
      return;
    }
    if (--found->references > 0) return;
  }
  table.Unlist(found);
}

void CeSetProgramPath(LPCWSTR devicePath) {
  std::vector<std::u16string> components;
  if (devicePath != nullptr) {
    DWORD error = ce::SplitDevicePath(devicePath, ce::PathKind::Name, &components);
    if (error == ERROR_SUCCESS && components.empty()) error = ERROR_INVALID_NAME;
    if (error != ERROR_SUCCESS) {
      SetLastError(error);
      return;
    }
  }
  ce::ModuleTable& table = ce::ModuleTable::Instance();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto program = table.ProgramLocked();
  if (!program) return;
  program->devicePath = devicePath != nullptr ? ce::JoinDevicePath(components) : ce::DefaultProgramPath();
}
