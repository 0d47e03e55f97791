// Fault injection for tests: the Nth call of a platform function fails on purpose.
#include <ceemu.h>

#include <map>
#include <mutex>

namespace {
struct Plan {
  unsigned skip = 0;
  unsigned count = 0;
  DWORD error = 0;
};
std::mutex faultMutex;
std::map<CeFault, Plan>& Plans() {
  static std::map<CeFault, Plan> plans;
  return plans;
}
}  // namespace

void CeInjectFault(CeFault fault, unsigned skip, unsigned count, DWORD error) {
  std::lock_guard<std::mutex> lock(faultMutex);
  Plans()[fault] = Plan{skip, count, error};
}

void CeClearFaults() {
  std::lock_guard<std::mutex> lock(faultMutex);
  Plans().clear();
}

bool CeFaultHit(CeFault fault) {
  std::lock_guard<std::mutex> lock(faultMutex);
  auto it = Plans().find(fault);
  if (it == Plans().end() || it->second.count == 0) return false;
  if (it->second.skip > 0) {
    --it->second.skip;
    return false;
  }
  --it->second.count;
  SetLastError(it->second.error);
  return true;
}
