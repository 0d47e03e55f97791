// Counters behind CeGdiStatistics: calls refused for a handle that names nothing.
#pragma once

namespace ce::gdi {

// DeleteDC or DeleteObject was given a handle that is stale or was never a DC or
// graphics object.
void CountRefusedDeleteDC();
void CountRefusedDeleteObject();

}  // namespace ce::gdi
