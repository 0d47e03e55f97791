// A module's compiled resources as a resource compiler writes them (a .res file):
// one record per resource, each a RESOURCEHEADER followed by the resource's bytes,
// every header and every record starting on a DWORD boundary.
#pragma once

#include <vector>

#include "cemodule.h"

namespace ce {

// The resources of an image, in the image's order. The entries point into the
// image, which must outlive them and lie on a DWORD boundary. The leading empty
// record that marks a 32-bit .res file is no resource. ERROR_SUCCESS, or
// ERROR_BAD_EXE_FORMAT for an image that breaks the format anywhere (nothing is
// taken from it then).
DWORD ReadResourceImage(const BYTE* image, size_t size, std::vector<CE_RESOURCE>* resources);

}  // namespace ce
