// A fresh temporary folder of the host for one test, removed with everything in it
// when the object goes.
#pragma once

#include <string>

class TempFolder {
 public:
  // The folder is named PREFIX-XXXXXX in the system's temporary folder.
  explicit TempFolder(const std::string& prefix = "zentick-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};
