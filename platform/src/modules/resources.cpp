// A module's resources: FindResourceW, LoadResource, LockResource, SizeofResource.
// A resource's HRSRC and HGLOBAL are handles of their own; they go when the module
// leaves the table.
#include <windows.h>

#include "files/device_path.h"
#include "modules/module_table.h"

namespace ce {

namespace {

enum class ResourceRole { Info = 0, Data = 1 };

struct ResourceObject : Object {
  ResourceObject(std::shared_ptr<Module> owner, DWORD index, ResourceRole role)
      : Object(ObjectKind::Resource), owner(std::move(owner)), index(index), role(role) {}
  const std::shared_ptr<Module> owner;
  const DWORD index;
  const ResourceRole role;
  const CE_RESOURCE& entry() const { return owner->Resources()[index]; }
};

// A number: MAKEINTRESOURCEW(n), or a name "#n" in decimal.
bool IdNumber(LPCWSTR id, WORD* number) {
  if (IS_INTRESOURCE(id)) {
    *number = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(id));
    return true;
  }
  if (id[0] != u'#' || id[1] == 0) return false;
  unsigned value = 0;
  for (const WCHAR* c = id + 1; *c != 0; ++c) {
    if (*c < u'0' || *c > u'9') return false;
    value = value * 10 + static_cast<unsigned>(*c - u'0');
    if (value > 0xFFFF) return false;
  }
  *number = static_cast<WORD>(value);
  return true;
}

std::u16string IdName(LPCWSTR id) {
  std::u16string name;
  for (const WCHAR* c = id; *c != 0 && name.size() < 0x10000; ++c) name.push_back(*c);
  return name;
}

bool SameId(LPCWSTR wanted, LPCWSTR entry) {
  WORD a = 0, b = 0;
  bool aNumber = IdNumber(wanted, &a);
  bool bNumber = IdNumber(entry, &b);
  if (aNumber || bNumber) return aNumber && bNumber && a == b;
  return EqualNoCase(IdName(wanted), IdName(entry));
}

HANDLE ResourceHandle(const std::shared_ptr<Module>& module, DWORD index, ResourceRole role) {
  ModuleTable& table = ModuleTable::Instance();
  std::lock_guard<std::mutex> lock(table.mutex);
  if (!module->listed) return nullptr;
  if (module->resourceHandles.empty()) module->resourceHandles.resize(size_t(module->ResourceCount()) * 2);
  HANDLE& slot = module->resourceHandles[size_t(index) * 2 + static_cast<size_t>(role)];
  if (slot == nullptr) slot = HandleTable::Instance().Insert(std::make_shared<ResourceObject>(module, index, role));
  return slot;
}

// The resource of a handle, if it is of this role and of this module (null: the program).
std::shared_ptr<ResourceObject> LookupResource(HANDLE handle, ResourceRole role, HMODULE module) {
  auto resource = LookupHandle<ResourceObject>(handle, ObjectKind::Resource);
  if (!resource || resource->role != role) return nullptr;
  if (LookupModule(module) != resource->owner) return nullptr;
  return resource;
}

}  // namespace

}  // namespace ce

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  auto found = ce::LookupModule(module);
  if (!found) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (name == nullptr || type == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const CE_RESOURCE* resources = found->Resources();
  const DWORD count = found->ResourceCount();
  if (count == 0) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  bool typeSeen = false;
  for (DWORD i = 0; i < count; ++i) {
    const CE_RESOURCE& entry = resources[i];
    if (!ce::SameId(type, entry.type)) continue;
    typeSeen = true;
    if (!ce::SameId(name, entry.name)) continue;
    HANDLE handle = ce::ResourceHandle(found, i, ce::ResourceRole::Info);
    if (handle == nullptr) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    return static_cast<HRSRC>(handle);
  }
  SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
  auto found = ce::LookupResource(resource, ce::ResourceRole::Info, module);
  if (!found) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HANDLE handle = ce::ResourceHandle(found->owner, found->index, ce::ResourceRole::Data);
  if (handle == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return static_cast<HGLOBAL>(handle);
}

LPVOID LockResource(HGLOBAL resource) {
  auto found = ce::LookupHandle<ce::ResourceObject>(resource, ce::ObjectKind::Resource);
  if (!found || found->role != ce::ResourceRole::Data) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return const_cast<void*>(found->entry().data);
}

DWORD SizeofResource(HMODULE module, HRSRC resource) {
  auto found = ce::LookupResource(resource, ce::ResourceRole::Info, module);
  if (!found) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return found->entry().size;
}
