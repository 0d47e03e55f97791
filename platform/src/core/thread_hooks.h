// Calls between the kernel's threads and the module table: a thread made by
// CreateThread announces its start and end to the loaded modules' entry points
// (DLL_THREAD_ATTACH / DLL_THREAD_DETACH), except those that switched the calls off.
#pragma once

namespace ce {
void ModulesThreadAttach();
void ModulesThreadDetach();
}  // namespace ce
