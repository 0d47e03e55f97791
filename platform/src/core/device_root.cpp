// Where the device's file system and registry live on the host.
#include <ceemu.h>

#include <cstdlib>
#include <mutex>

namespace {
std::mutex rootMutex;
std::string& Root() {
  static std::string root;
  return root;
}
}  // namespace

void CeSetDeviceRoot(const char* hostFolder) {
  std::lock_guard<std::mutex> lock(rootMutex);
  Root() = hostFolder ? hostFolder : "";
  while (Root().size() > 1 && Root().back() == '/') Root().pop_back();
}

std::string CeDeviceRoot() {
  std::lock_guard<std::mutex> lock(rootMutex);
  if (Root().empty()) {
    const char* fromEnvironment = std::getenv("CE_DEVICE_ROOT");
    Root() = fromEnvironment && *fromEnvironment ? fromEnvironment : CE_DEFAULT_DEVICE_ROOT;
    while (Root().size() > 1 && Root().back() == '/') Root().pop_back();
  }
  return Root();
}
