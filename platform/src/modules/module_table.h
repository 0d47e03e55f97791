// The table of the process's modules: those loaded with LoadLibraryW, code of the
// program registered under a device path, and the program itself. Every module is
// an object of the handle table; its handle is the HMODULE (and HINSTANCE).
//
// The table's lock is never held while a module's entry point runs: entry points
// call back into the platform. Instead each module has a state. A module that is
// attaching or detaching belongs to the thread doing it; others that want it wait
// for the state to settle. Thread attach and detach calls run only for attached
// modules, and a detach waits until those in flight have returned.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cemodule.h"
#include "core/handles.h"

namespace ce {

enum class ModuleOrigin { Loaded, Static, Program };
enum class ModuleState { Attaching, Attached, Detaching };

struct Module : Object {
  Module() : Object(ObjectKind::Module) {}
  ~Module() override;  // unmaps the shared object: no call can be inside it any more
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  ModuleOrigin origin = ModuleOrigin::Loaded;
  void* library = nullptr;  // from dlopen; null for static code and the program
  const CE_MODULE_DEFINITION* definition = nullptr;
  HMODULE handle = nullptr;
  std::atomic<bool> threadCalls{true};

  // Guarded by the table's lock.
  std::u16string devicePath;  // what GetModuleFileNameW answers
  ModuleState state = ModuleState::Attached;
  bool listed = false;       // still in the table (its handle is live)
  unsigned references = 1;   // LoadLibraryW calls, or registrations of static code
  std::thread::id busyThread;  // the thread running its attach or detach
  unsigned threadCallsInFlight = 0;
  std::vector<HANDLE> resourceHandles;  // per resource: [2i] HRSRC, [2i+1] HGLOBAL; made on demand

  // Read from the module's resource image at load; set before the module is listed.
  bool hasResourceImage = false;
  std::vector<CE_RESOURCE> imageResources;
  // The module's resources: those of its image, or else its definition's table.
  const CE_RESOURCE* Resources() const;
  DWORD ResourceCount() const;
};

class ModuleTable {
 public:
  static ModuleTable& Instance();

  std::mutex mutex;
  std::condition_variable changed;  // a module changed state or left the table
  std::vector<std::shared_ptr<Module>> modules;  // in load order; not the program

  // The program's own module, made on first use. Call with the lock held.
  std::shared_ptr<Module> ProgramLocked();

  std::shared_ptr<Module> program;  // made by ProgramLocked

  // Takes a module out of the table and frees its handle and those of its
  // resources. Call without the lock.
  void Unlist(const std::shared_ptr<Module>& module);
};

// The module of a live handle; the program's own for a null one.
std::shared_ptr<Module> LookupModule(HMODULE handle);

// The device path of a module (copied under the lock).
std::u16string ModulePath(const Module& module);

// ERROR_SUCCESS or ERROR_BAD_EXE_FORMAT.
DWORD CheckDefinition(const CE_MODULE_DEFINITION* definition);

// The module name as LoadLibraryW and GetModuleHandleW take it: without an
// extension, ".dll" is added; a trailing '.' stands for no extension.
std::u16string WithDefaultExtension(const WCHAR* name);

// The program as the device names it unless told otherwise: \Windows\<name>.exe.
std::u16string DefaultProgramPath();

// A listed module whose device path is the given one, letter case aside. Lock held.
std::shared_ptr<Module> FindByPathLocked(const std::u16string& devicePath);

}  // namespace ce
