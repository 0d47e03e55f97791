#include "support/device_root.h"

#include <ceemu.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

TempDeviceRoot::TempDeviceRoot() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zentick-device-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) throw std::runtime_error("cannot make a temporary device root");
  path_ = buffer.data();
  std::filesystem::create_directories(path_ + "/Windows");
  CeSetDeviceRoot(path_.c_str());
}

TempDeviceRoot::~TempDeviceRoot() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDeviceRoot::HostPath(const std::string& relative) const { return path_ + "/" + relative; }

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
