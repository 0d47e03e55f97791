// Device bitmaps: CreateBitmap and CreateCompatibleBitmap, and what every bitmap
// shares (its memory, and what GetObjectW reports of it).
#include <ceemu.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "gdi/gdi_objects.h"

namespace ce::gdi {

namespace {
// Freed pixel memory of the larger bitmaps is kept for the next bitmap of the same
// size. A program that makes and frees the same pictures again (a clock loaded
// anew) then gets memory that is already its own: fresh pages from the host cost
// far more than the clearing of warm ones (a page fault for every 4 KB; on a
// virtual machine several microseconds each), and the C heap gives large freed
// blocks back to the host. A kept block is cleared when it is handed out again.
// Under AddressSanitizer nothing is kept, so that it sees every block come and go.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kHeapWatched = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kHeapWatched = true;
#else
constexpr bool kHeapWatched = false;
#endif
#else
constexpr bool kHeapWatched = false;
#endif
constexpr size_t kKeptFrom = 64 * 1024;
constexpr size_t kMostKeptBytes = 32u << 20;
constexpr size_t kMostKeptBlocks = 16;

struct KeptBlock {
  BYTE* bytes;
  size_t size;
};

struct KeptMemory {
  std::mutex mutex;
  std::vector<KeptBlock> blocks;  // the latest kept last
  size_t bytes = 0;
};

KeptMemory& Kept() {
  static KeptMemory* kept = new KeptMemory;  // never destroyed: bitmaps may outlive static destruction
  return *kept;
}

BYTE* TakeKept(size_t size) {
  KeptMemory& kept = Kept();
  std::lock_guard<std::mutex> lock(kept.mutex);
  for (size_t i = kept.blocks.size(); i-- > 0;) {
    if (kept.blocks[i].size != size) continue;
    BYTE* bytes = kept.blocks[i].bytes;
    kept.blocks.erase(kept.blocks.begin() + static_cast<ptrdiff_t>(i));
    kept.bytes -= size;
    return bytes;
  }
  return nullptr;
}

bool Keep(BYTE* bytes, size_t size) {
  KeptMemory& kept = Kept();
  std::lock_guard<std::mutex> lock(kept.mutex);
  if (kept.blocks.size() >= kMostKeptBlocks || kept.bytes + size > kMostKeptBytes) return false;
  kept.blocks.push_back(KeptBlock{bytes, size});
  kept.bytes += size;
  return true;
}
}  // namespace

PixelMemory PixelMemory::Zeroed(size_t bytes) {
  PixelMemory memory;
  memory.kept_ = !kHeapWatched && bytes >= kKeptFrom;
  memory.bytes_ = memory.kept_ ? TakeKept(bytes) : nullptr;
  if (memory.bytes_ != nullptr) std::memset(memory.bytes_, 0, bytes);
  else memory.bytes_ = static_cast<BYTE*>(std::calloc(bytes, 1));
  memory.size_ = bytes;
  return memory;
}

PixelMemory& PixelMemory::operator=(PixelMemory&& other) noexcept {
  if (this != &other) {
    Release();
    bytes_ = other.bytes_;
    size_ = other.size_;
    kept_ = other.kept_;
    other.bytes_ = nullptr;
  }
  return *this;
}

void PixelMemory::Release() {
  if (bytes_ == nullptr) return;
  if (!kept_ || !Keep(bytes_, size_)) std::free(bytes_);
  bytes_ = nullptr;
}

std::shared_ptr<Bitmap> MakeBitmap(PixelFormat format, int32_t width, int32_t height, RowOrder order, bool dibSection,
                                   DWORD* error) {
  if (width <= 0 || height <= 0) {
    *error = ERROR_INVALID_PARAMETER;
    return nullptr;
  }
  // Rows are padded to words (device bitmaps) or double words (DIB sections).
  const uint64_t rowBits = static_cast<uint64_t>(width) * static_cast<uint64_t>(BitsPerPixel(format));
  const uint64_t align = dibSection ? 32 : 16;
  const uint64_t stride = (rowBits + align - 1) / align * (align / 8);
  const uint64_t bytes = stride * static_cast<uint64_t>(height);
  if (stride > INT32_MAX || bytes > UINT32_MAX) {
    *error = ERROR_INVALID_PARAMETER;
    return nullptr;
  }
  if (bytes > kMaxBitmapBytes) {
    *error = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  PixelMemory memory = PixelMemory::Zeroed(static_cast<size_t>(bytes));
  if (!memory) {
    *error = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  auto bitmap = std::make_shared<Bitmap>();
  bitmap->format = format;
  bitmap->width = width;
  bitmap->height = height;
  bitmap->stride = static_cast<int32_t>(stride);
  bitmap->rowOrder = order;
  bitmap->isDibSection = dibSection;
  bitmap->memory = std::move(memory);
  return bitmap;
}

HBITMAP PublishBitmap(std::shared_ptr<Bitmap> bitmap) {
  void* handle = HandleTable::Instance().Insert(std::move(bitmap));
  if (!handle) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return static_cast<HBITMAP>(handle);
}

int Bitmap::FillObjectInfo(int size, void* buffer) const {
  const int full = isDibSection ? static_cast<int>(sizeof(DIBSECTION)) : static_cast<int>(sizeof(BITMAP));
  if (buffer == nullptr) return full;
  if (size < static_cast<int>(sizeof(BITMAP))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  BITMAP bm = {};
  bm.bmType = 0;
  bm.bmWidth = width;
  bm.bmHeight = height;
  bm.bmWidthBytes = stride;
  bm.bmPlanes = 1;
  bm.bmBitsPixel = static_cast<WORD>(BitsPerPixel(format));
  bm.bmBits = isDibSection ? bits() : nullptr;  // device bitmaps do not show their memory
  if (isDibSection && size >= static_cast<int>(sizeof(DIBSECTION))) {
    DIBSECTION ds = {};
    ds.dsBm = bm;
    ds.dsBmih = dibHeader;
    std::memcpy(buffer, &ds, sizeof(ds));
    return static_cast<int>(sizeof(ds));
  }
  std::memcpy(buffer, &bm, sizeof(bm));
  return static_cast<int>(sizeof(bm));
}

namespace {

// A bitmap of zero width or height is the 1 x 1 monochrome one; a fresh one, so
// that the caller may delete it like any other.
HBITMAP CreateEmptyBitmap() {
  DWORD error = 0;
  auto bitmap = MakeBitmap(PixelFormat::Mono1, 1, 1, RowOrder::TopDown, false, &error);
  if (!bitmap) {
    SetLastError(error);
    return nullptr;
  }
  return PublishBitmap(std::move(bitmap));
}

HBITMAP CreateBitmapInternal(PixelFormat format, int width, int height, const void* initialBits) {
  DWORD error = 0;
  auto bitmap = MakeBitmap(format, width, height, RowOrder::TopDown, false, &error);
  if (!bitmap) {
    SetLastError(error);
    return nullptr;
  }
  // Initial bits come in the bitmap's own layout: top row first, rows padded to words.
  if (initialBits) std::memcpy(bitmap->bits(), initialBits, static_cast<size_t>(bitmap->stride) * bitmap->height);
  return PublishBitmap(std::move(bitmap));
}

}  // namespace

}  // namespace ce::gdi

using namespace ce::gdi;

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  PixelFormat format;
  if (planes != 1 || !FormatFromBits(static_cast<int>(bitsPerPixel), &format) || width < 0 || height < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (CeFaultHit(CeFault::CreateBitmap)) return nullptr;
  if (width == 0 || height == 0) return CreateEmptyBitmap();
  return CreateBitmapInternal(format, width, height, bits);
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  std::shared_ptr<DeviceContext> context = LookupDc(dc);
  if (!context) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (width < 0 || height < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (width == 0 || height == 0) return CreateEmptyBitmap();

  if (context->dcKind != DcKind::Memory) return CreateBitmapInternal(context->deviceFormat, width, height, nullptr);

  // A memory DC makes bitmaps like the one it holds: monochrome while it holds
  // its first 1 x 1 bitmap, a DIB section of the same layout while it holds one.
  std::shared_ptr<Bitmap> held = context->SelectedBitmap();
  if (!held) {  // the DC was deleted meanwhile
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!held->isDibSection) return CreateBitmapInternal(held->format, width, height, nullptr);
  DWORD error = 0;
  auto bitmap = MakeBitmap(held->format, width, height, held->rowOrder, true, &error);
  if (!bitmap) {
    SetLastError(error);
    return nullptr;
  }
  bitmap->dibHeader = held->dibHeader;
  bitmap->dibHeader.biWidth = width;
  bitmap->dibHeader.biHeight = held->rowOrder == RowOrder::BottomUp ? height : -height;
  bitmap->dibHeader.biSizeImage = static_cast<DWORD>(bitmap->stride) * static_cast<DWORD>(height);
  return PublishBitmap(std::move(bitmap));
}
