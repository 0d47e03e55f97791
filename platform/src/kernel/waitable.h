// Kernel objects a thread can wait on: threads (signalled once they end) and
// semaphores (signalled while their count is above zero).
#pragma once

#include <chrono>
#include <optional>

#include "core/handles.h"

namespace ce {

// Waits run in real time on the host's monotonic clock, whatever the device clock
// does: only Sleep, GetTickCount and GetLocalTime follow the device clock.
using WaitClock = std::chrono::steady_clock;

struct Waitable : Object {
  using Object::Object;
  // Blocks until the object is signalled, and takes it if the object counts, or
  // until the deadline passes (none: no limit). True when signalled.
  virtual bool WaitUntil(std::optional<WaitClock::time_point> deadline) = 0;
};

// The waitable object behind a handle, or null for a stale handle or one of an
// object nobody can wait on.
std::shared_ptr<Waitable> LookupWaitable(const void* handle);

}  // namespace ce
