// Thread start and end, told to the modules that want to hear of them.
#include <windows.h>

#include <algorithm>

#include "core/thread_hooks.h"
#include "modules/module_table.h"

namespace ce {

namespace {

// Attach goes in load order, detach in the reverse order.
void TellModules(DWORD reason) {
  ModuleTable& table = ModuleTable::Instance();
  std::vector<std::shared_ptr<Module>> told;
  {
    std::lock_guard<std::mutex> lock(table.mutex);
    for (const auto& module : table.modules) {
      if (module->origin != ModuleOrigin::Loaded || !module->listed || module->state != ModuleState::Attached) {
        continue;
      }
      if (!module->threadCalls || module->definition->entry == nullptr) continue;
      ++module->threadCallsInFlight;  // a detach waits for this call
      told.push_back(module);
    }
  }
  if (reason == DLL_THREAD_DETACH) std::reverse(told.begin(), told.end());
  for (const auto& module : told) {
    // Switched off since the list was made: the call is not made after all.
    if (module->threadCalls) module->definition->entry(module->handle, reason, nullptr);
    {
      std::lock_guard<std::mutex> lock(table.mutex);
      --module->threadCallsInFlight;
    }
    table.changed.notify_all();
  }
}

}  // namespace

void ModulesThreadAttach() { TellModules(DLL_THREAD_ATTACH); }

void ModulesThreadDetach() { TellModules(DLL_THREAD_DETACH); }

}  // namespace ce
