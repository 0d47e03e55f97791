// Dialog templates in the platform's binary form, read into CeDialogTemplate.
#pragma once

#include <ceemu_dialogs.h>

namespace ce::dialogs {

// Reads `size` bytes of a DLGTEMPLATE and its controls. Returns ERROR_SUCCESS or
// ERROR_INVALID_PARAMETER (the bytes end before the template does, a string has
// no terminator within them, or the template is of the extended form). Never
// reads past `size`.
DWORD ParseTemplate(const BYTE* bytes, size_t size, CeDialogTemplate* parsed);

// The largest template that DialogBoxIndirectParamW reads when no resource bounds
// it: far more than any dialog of the device needs.
inline constexpr size_t kMaxIndirectTemplateBytes = 64 * 1024;

}  // namespace ce::dialogs
