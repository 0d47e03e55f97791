// A fresh, empty device root for one test: a temporary host folder with the
// device's \Windows\ folder, made the platform's root for the test's lifetime.
#pragma once

#include <string>
#include <vector>

#include "support/temp_folder.h"

class TempDeviceRoot {
 public:
  TempDeviceRoot();
  TempDeviceRoot(const TempDeviceRoot&) = delete;
  TempDeviceRoot& operator=(const TempDeviceRoot&) = delete;

  const std::string& path() const { return folder_.path(); }
  // Host path of a device-relative path written with '/', e.g. "Windows/a.clv".
  std::string HostPath(const std::string& relative) const;
  // Writes a file below the root, making its folders.
  void WriteFile(const std::string& relative, const std::vector<unsigned char>& bytes) const;
  void WriteFile(const std::string& relative, const std::string& text) const;

 private:
  TempFolder folder_{"zentick-device"};
};
