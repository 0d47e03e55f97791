// The module's definition: the entry point, the exports by ordinal the Today host
// looks up, and the resources (the options dialog's template).
#include <cemodule.h>
#include <todaycmn.h>

#include "item/item_entry.h"
#include "settings/options_dialog.h"

namespace {

constexpr WORD kLanguageEnglishUnitedStates = 1033;

// Through the generic function pointer type, the way an export table holds any entry point.
template <typename Function>
FARPROC ExportAddress(Function* function) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

const CE_EXPORT kExports[] = {
    {TODAY_ORDINAL_INITIALIZE, "InitializeCustomItem", ExportAddress(&InitializeCustomItem)},
    {TODAY_ORDINAL_OPTIONS, "CustomItemOptionsDlgProc", ExportAddress(&CustomItemOptionsDlgProc)},
};

const CE_RESOURCE kResources[] = {
    {RT_DIALOG, MAKEINTRESOURCEW(kOptionsDialogResource), kLanguageEnglishUnitedStates, OptionsDialogTemplate(),
     OptionsDialogTemplateSize()},
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const CE_MODULE_DEFINITION CeModuleDefinition = {
    DllMain, kExports, sizeof(kExports) / sizeof(kExports[0]), kResources, sizeof(kResources) / sizeof(kResources[0]),
};
