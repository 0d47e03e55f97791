// Local memory: fixed blocks addressed by their own pointer. The live blocks are
// kept in a set, so that freeing anything else is refused instead of handing the
// C heap a pointer it never gave out.
#include <ceemu.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

constexpr UINT kKnownFlags = LMEM_FIXED | LMEM_ZEROINIT;
// The device addresses 32 bits; a block of 2 GiB or more can never be had there,
// and asking the host's heap for such sizes may abort under sanitizers.
constexpr SIZE_T kLargestBlock = 0x7FFFFFFF;

class LiveBlocks {
 public:
  static LiveBlocks& Instance() {
    static LiveBlocks* blocks = new LiveBlocks();  // never destroyed: used during exit
    return *blocks;
  }

  bool Add(void* block, size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    try {
      if (!blocks_.emplace(block, bytes).second) return false;
    } catch (const std::bad_alloc&) {
      return false;
    }
    liveBytes_ += bytes;
    return true;
  }

  // Forgets the block; false when it was not live.
  bool Remove(void* block) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = blocks_.find(block);
    if (found == blocks_.end()) return false;
    liveBytes_ -= found->second;
    blocks_.erase(found);
    return true;
  }

  CeLocalMemoryStats Statistics() {
    std::lock_guard<std::mutex> lock(mutex_);
    return CeLocalMemoryStats{static_cast<unsigned>(blocks_.size()), liveBytes_};
  }

 private:
  std::mutex mutex_;
  std::unordered_map<void*, size_t> blocks_;  // each live block and the bytes asked for
  uint64_t liveBytes_ = 0;
};

void* AllocateBlock(UINT flags, SIZE_T bytes) {
  // A zero-byte request still gets a block of its own, as on the device.
  size_t size = bytes == 0 ? 1 : bytes;
  void* block = (flags & LMEM_ZEROINIT) ? std::calloc(1, size) : std::malloc(size);
  if (!block) return nullptr;
  if (!LiveBlocks::Instance().Add(block, bytes)) {
    std::free(block);
    return nullptr;
  }
  return block;
}

}  // namespace

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
  if (flags & ~kKnownFlags) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (CeFaultHit(CeFault::LocalAlloc)) return nullptr;  // the fault sets the error
  if (bytes > kLargestBlock) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* block = AllocateBlock(flags, bytes);
  if (!block) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return block;
}

HLOCAL LocalFree(HLOCAL memory) {
  if (!memory) return nullptr;
  if (!LiveBlocks::Instance().Remove(memory)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return memory;
  }
  std::free(memory);
  return nullptr;
}

CeLocalMemoryStats CeLocalMemoryStatistics() { return LiveBlocks::Instance().Statistics(); }
