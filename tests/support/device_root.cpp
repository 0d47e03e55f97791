#include "support/device_root.h"

#include <ceemu.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

TempDeviceRoot::TempDeviceRoot() {
  std::filesystem::create_directories(path() + "/Windows");
  CeSetDeviceRoot(path().c_str());
}

std::string TempDeviceRoot::HostPath(const std::string& relative) const { return path() + "/" + relative; }

void TempDeviceRoot::WriteFile(const std::string& relative, const std::vector<unsigned char>& bytes) const {
  std::filesystem::path target = HostPath(relative);
  std::filesystem::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + target.string());
}

void TempDeviceRoot::WriteFile(const std::string& relative, const std::string& text) const {
  WriteFile(relative, std::vector<unsigned char>(text.begin(), text.end()));
}
