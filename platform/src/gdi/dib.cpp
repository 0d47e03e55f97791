// DIB sections: 32-bit bitmaps whose pixel memory the caller reads and writes
// directly. Only what the device's programs use is offered: 32 bits per pixel,
// BI_RGB, DIB_RGB_COLORS, memory allocated by the platform (no file mapping).
#include <ceemu.h>

#include <climits>

#include "gdi/gdi_objects.h"

namespace ce::gdi {
namespace {

bool HeaderIsOffered(const BITMAPINFOHEADER& header) {
  return header.biSize >= sizeof(BITMAPINFOHEADER) && header.biPlanes == 1 && header.biBitCount == 32 &&
         header.biCompression == BI_RGB;
}

HBITMAP CreateDibSectionInternal(const BITMAPINFOHEADER& header, void** bits) {
  // A positive height stores the bottom row first; a negative one the top row first.
  const RowOrder order = header.biHeight > 0 ? RowOrder::BottomUp : RowOrder::TopDown;
  const int32_t height = header.biHeight > 0 ? header.biHeight : -header.biHeight;
  DWORD error = 0;
  std::shared_ptr<Bitmap> bitmap = MakeBitmap(PixelFormat::Bgra32, header.biWidth, height, order, true, &error);
  if (!bitmap) {
    SetLastError(error);
    return nullptr;
  }
  bitmap->dibHeader = header;
  bitmap->dibHeader.biSize = sizeof(BITMAPINFOHEADER);
  bitmap->dibHeader.biSizeImage = static_cast<DWORD>(bitmap->stride) * static_cast<DWORD>(height);
  BYTE* memory = bitmap->bits();
  HBITMAP handle = PublishBitmap(std::move(bitmap));
  if (handle && bits) *bits = memory;
  return handle;
}

}  // namespace
}  // namespace ce::gdi

using namespace ce::gdi;

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset) {
  if (bits) *bits = nullptr;
  if (CeFaultHit(CeFault::CreateDIBSection)) return nullptr;
  // The DC only matters for palette colours; a given one must still be live.
  if (dc != nullptr && !LookupDc(dc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (info == nullptr || usage != DIB_RGB_COLORS || section != nullptr || !HeaderIsOffered(info->bmiHeader) ||
      info->bmiHeader.biWidth <= 0 || info->bmiHeader.biHeight == 0 || info->bmiHeader.biHeight == INT32_MIN) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateDibSectionInternal(info->bmiHeader, bits);
}
