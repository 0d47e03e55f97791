// The one table behind every handle the platform gives out. A handle is an index
// into the table plus a generation; a handle whose slot was freed or reused, or
// whose object is of another kind, is refused, never dereferenced.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "windows.h"

namespace ce {

enum class ObjectKind : uint8_t {
  File,
  Find,
  Thread,
  Semaphore,
  Module,
  RegistryKey,
  Window,
  DeviceContext,
  Bitmap,
  Brush,
  Font,
  Pen,
  Resource,
};

// Base of every object a handle can name. Objects live as long as a handle or an
// in-flight call holds them (shared ownership), so closing a handle while another
// thread is inside a call on it is safe.
struct Object {
  explicit Object(ObjectKind kind) : kind(kind) {}
  virtual ~Object() = default;
  const ObjectKind kind;
};

class HandleTable {
 public:
  static HandleTable& Instance();

  // A new handle for the object. Never 0 and never INVALID_HANDLE_VALUE.
  void* Insert(std::shared_ptr<Object> object);
  // The object behind a live handle of the given kind, or null.
  std::shared_ptr<Object> Lookup(const void* handle, ObjectKind kind) const;
  // The object behind a live handle of any kind, or null.
  std::shared_ptr<Object> LookupAny(const void* handle) const;
  // Frees the handle; returns the object it named (null if the handle was not live
  // or not of that kind).
  std::shared_ptr<Object> Remove(const void* handle, ObjectKind kind);
  // Every live object of a kind, for enumeration (windows, modules).
  std::vector<std::pair<void*, std::shared_ptr<Object>>> All(ObjectKind kind) const;

 private:
  struct Slot {
    std::shared_ptr<Object> object;
    uint32_t generation = 1;
  };
  bool Decode(const void* handle, size_t* index, uint32_t* generation) const;
  static void* Encode(size_t index, uint32_t generation);

  mutable std::mutex mutex_;
  std::vector<Slot> slots_;
  std::vector<size_t> freeSlots_;
};

// Typed helpers: the object of a handle as its concrete type, or null.
template <typename T>
std::shared_ptr<T> LookupHandle(const void* handle, ObjectKind kind) {
  return std::static_pointer_cast<T>(HandleTable::Instance().Lookup(handle, kind));
}

}  // namespace ce
