// Fault injection for tests: the Nth call of a platform function fails on purpose.
#include <ceemu.h>

#include <atomic>
#include <map>
#include <mutex>

namespace {
struct Plan {
  unsigned skip = 0;
  unsigned count = 0;
  DWORD error = 0;
  unsigned fired = 0;
};
std::mutex faultMutex;
// How many plans exist: with none, as outside the tests, a call asks no lock.
// Plans are made before the calls they aim at (on the same thread, or before the
// thread that calls is told to go on).
std::atomic<size_t> planCount{0};
std::map<CeFault, Plan>& Plans() {
  static std::map<CeFault, Plan> plans;
  return plans;
}

// True when this call is the one to fail; the plan's error in *error.
bool TakeFault(CeFault fault, DWORD* error) {
  if (planCount.load(std::memory_order_acquire) == 0) return false;
  std::lock_guard<std::mutex> lock(faultMutex);
  auto it = Plans().find(fault);
  if (it == Plans().end() || it->second.count == 0) return false;
  if (it->second.skip > 0) {
    --it->second.skip;
    return false;
  }
  --it->second.count;
  ++it->second.fired;
  *error = it->second.error;
  return true;
}
}  // namespace

void CeInjectFault(CeFault fault, unsigned skip, unsigned count, DWORD error) {
  std::lock_guard<std::mutex> lock(faultMutex);
  Plans()[fault] = Plan{skip, count, error, 0};
  planCount.store(Plans().size(), std::memory_order_release);
}

void CeClearFaults() {
  std::lock_guard<std::mutex> lock(faultMutex);
  Plans().clear();
  planCount.store(0, std::memory_order_release);
}

unsigned CeFaultsFired(CeFault fault) {
  std::lock_guard<std::mutex> lock(faultMutex);
  auto it = Plans().find(fault);
  return it == Plans().end() ? 0 : it->second.fired;
}

bool CeFaultHit(CeFault fault) {
  DWORD error = 0;
  if (!TakeFault(fault, &error)) return false;
  SetLastError(error);
  return true;
}

bool CeFaultHitReturning(CeFault fault, LONG* error) {
  DWORD planned = 0;
  if (!TakeFault(fault, &planned)) return false;
  *error = static_cast<LONG>(planned);
  return true;
}
