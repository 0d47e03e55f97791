#include "core/handles.h"

namespace ce {

namespace {
// Handle values: bit 0 clear and bit 1 set, so that no handle is 0, -1 or a small
// integer such as a predefined registry root; index and generation above that.
constexpr uintptr_t kTagBits = 2;
constexpr uintptr_t kTag = 0x2;
constexpr unsigned kIndexBits = 24;
constexpr uint32_t kGenerationMask = (1u << 20) - 1;
}  // namespace

HandleTable& HandleTable::Instance() {
  static HandleTable* table = new HandleTable();  // never destroyed: used during exit
  return *table;
}

void* HandleTable::Encode(size_t index, uint32_t generation) {
  uintptr_t value = (static_cast<uintptr_t>(generation & kGenerationMask) << (kIndexBits + kTagBits)) |
                    (static_cast<uintptr_t>(index + 1) << kTagBits) | kTag;
  return reinterpret_cast<void*>(value);
}

bool HandleTable::Decode(const void* handle, size_t* index, uint32_t* generation) const {
  uintptr_t value = reinterpret_cast<uintptr_t>(handle);
  if ((value & ((1u << kTagBits) - 1)) != kTag) return false;
  uintptr_t slot = (value >> kTagBits) & ((uintptr_t(1) << kIndexBits) - 1);
  if (slot == 0 || slot > slots_.size()) return false;
  *index = slot - 1;
  *generation = static_cast<uint32_t>(value >> (kIndexBits + kTagBits));
  if ((value >> (kIndexBits + kTagBits + 20)) != 0) return false;
  return slots_[*index].generation == *generation && slots_[*index].object != nullptr;
}

void* HandleTable::Insert(std::shared_ptr<Object> object) {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t index;
  if (!freeSlots_.empty()) {
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    if (slots_.size() + 1 >= (size_t(1) << kIndexBits)) return nullptr;
    index = slots_.size();
    slots_.emplace_back();
  }
  slots_[index].object = std::move(object);
  return Encode(index, slots_[index].generation);
}

std::shared_ptr<Object> HandleTable::LookupAny(const void* handle) const {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t index;
  uint32_t generation;
  if (!Decode(handle, &index, &generation)) return nullptr;
  return slots_[index].object;
}

std::shared_ptr<Object> HandleTable::Lookup(const void* handle, ObjectKind kind) const {
  auto object = LookupAny(handle);
  if (!object || object->kind != kind) return nullptr;
  return object;
}

std::shared_ptr<Object> HandleTable::Remove(const void* handle, ObjectKind kind) {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t index;
  uint32_t generation;
  if (!Decode(handle, &index, &generation)) return nullptr;
  Slot& slot = slots_[index];
  if (slot.object->kind != kind) return nullptr;
  std::shared_ptr<Object> object = std::move(slot.object);
  slot.object.reset();
  slot.generation = (slot.generation + 1) & kGenerationMask;
  if (slot.generation == 0) slot.generation = 1;
  freeSlots_.push_back(index);
  return object;
}

std::vector<std::pair<void*, std::shared_ptr<Object>>> HandleTable::All(ObjectKind kind) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::pair<void*, std::shared_ptr<Object>>> result;
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].object && slots_[i].object->kind == kind)
      result.emplace_back(Encode(i, slots_[i].generation), slots_[i].object);
  }
  return result;
}

}  // namespace ce
