// The module's definition: its entry point, exports by ordinal and resources.
#include <cemodule.h>

#include "item/item_entry.h"

extern "C" __attribute__((visibility("default"))) const CE_MODULE_DEFINITION CeModuleDefinition = {
    DllMain, nullptr, 0, nullptr, 0,
};
