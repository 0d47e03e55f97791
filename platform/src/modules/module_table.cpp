#include "modules/module_table.h"

#include <dlfcn.h>
#include <errno.h>

#include <set>

#include "files/device_path.h"

namespace ce {

std::u16string DefaultProgramPath() {
  std::u16string name;
  const char* shortName = program_invocation_short_name;
  if (shortName == nullptr || !DeviceNameOf(shortName, &name)) name = u"program";
  std::u16string suffix = name.size() >= 4 ? FoldCase(name.substr(name.size() - 4)) : u"";
  if (suffix != u".EXE") name += u".exe";
  std::u16string path = u"\\Windows\\" + name;
  if (path.size() >= MAX_PATH) path = u"\\Windows\\program.exe";
  return path;
}

Module::~Module() {
  if (library != nullptr) dlclose(library);
}

const CE_RESOURCE* Module::Resources() const {
  if (hasResourceImage) return imageResources.data();
  return definition == nullptr ? nullptr : definition->resources;
}

DWORD Module::ResourceCount() const {
  if (hasResourceImage) return static_cast<DWORD>(imageResources.size());
  return definition == nullptr ? 0 : definition->resourceCount;
}

ModuleTable& ModuleTable::Instance() {
  static ModuleTable* table = new ModuleTable();  // never destroyed: used during exit
  return *table;
}

std::shared_ptr<Module> ModuleTable::ProgramLocked() {
  if (!program) {
    auto module = std::make_shared<Module>();
    module->origin = ModuleOrigin::Program;
    module->devicePath = DefaultProgramPath();
    module->handle = static_cast<HMODULE>(HandleTable::Instance().Insert(module));
    if (module->handle == nullptr) return nullptr;
    module->listed = true;
    program = module;
  }
  return program;
}

void ModuleTable::Unlist(const std::shared_ptr<Module>& module) {
  std::vector<HANDLE> resources;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (!module->listed) return;
    module->listed = false;
    for (auto it = modules.begin(); it != modules.end(); ++it) {
      if (*it == module) {
        modules.erase(it);
        break;
      }
    }
    resources.swap(module->resourceHandles);
  }
  changed.notify_all();
  // What the handle table gives back is dropped here, outside every lock.
  for (HANDLE resource : resources) {
    if (resource != nullptr) HandleTable::Instance().Remove(resource, ObjectKind::Resource);
  }
  HandleTable::Instance().Remove(module->handle, ObjectKind::Module);
}

std::shared_ptr<Module> LookupModule(HMODULE handle) {
  if (handle == nullptr) {
    std::lock_guard<std::mutex> lock(ModuleTable::Instance().mutex);
    return ModuleTable::Instance().ProgramLocked();
  }
  return LookupHandle<Module>(handle, ObjectKind::Module);
}

std::u16string ModulePath(const Module& module) {
  std::lock_guard<std::mutex> lock(ModuleTable::Instance().mutex);
  return module.devicePath;
}

DWORD CheckDefinition(const CE_MODULE_DEFINITION* definition) {
  if (definition == nullptr) return ERROR_BAD_EXE_FORMAT;
  if (definition->exportCount > 0xFFFF || definition->resourceCount > 0xFFFF) return ERROR_BAD_EXE_FORMAT;
  if (definition->exportCount > 0 && definition->exports == nullptr) return ERROR_BAD_EXE_FORMAT;
  if (definition->resourceCount > 0 && definition->resources == nullptr) return ERROR_BAD_EXE_FORMAT;
  std::set<WORD> ordinals;
  for (DWORD i = 0; i < definition->exportCount; ++i) {
    const CE_EXPORT& entry = definition->exports[i];
    if (entry.ordinal == 0 || entry.address == nullptr) return ERROR_BAD_EXE_FORMAT;
    if (!ordinals.insert(entry.ordinal).second) return ERROR_BAD_EXE_FORMAT;
  }
  for (DWORD i = 0; i < definition->resourceCount; ++i) {
    const CE_RESOURCE& entry = definition->resources[i];
    if (entry.type == nullptr || entry.name == nullptr) return ERROR_BAD_EXE_FORMAT;
    if (entry.data == nullptr && entry.size > 0) return ERROR_BAD_EXE_FORMAT;
  }
  return ERROR_SUCCESS;
}

std::u16string WithDefaultExtension(const WCHAR* name) {
  std::u16string out;
  size_t length = BoundedLength(name);
  out.assign(name, length);
  // At the length limit already: left as it is, to be refused as too long.
  if (length >= MAX_PATH) return out;
  size_t start = out.find_last_of(u"\\/");
  start = start == std::u16string::npos ? 0 : start + 1;
  std::u16string last = out.substr(start);
  if (!last.empty() && last.back() == u'.') {
    out.pop_back();
  } else if (!last.empty() && last.find(u'.') == std::u16string::npos) {
    out += u".dll";
  }
  return out;
}

std::shared_ptr<Module> FindByPathLocked(const std::u16string& devicePath) {
  ModuleTable& table = ModuleTable::Instance();
  for (const auto& module : table.modules) {
    if (module->listed && EqualNoCase(module->devicePath, devicePath)) return module;
  }
  auto program = table.ProgramLocked();
  if (program && EqualNoCase(program->devicePath, devicePath)) return program;
  return nullptr;
}

}  // namespace ce
