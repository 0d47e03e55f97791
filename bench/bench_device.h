// The device the benchmarks run on: a temporary device root whose \Windows folder
// holds the sample clocks, and the item's state loaded from one of them the way
// InitializeCustomItem loads it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class BenchDevice {
 public:
  // Makes the temporary root and makes it the platform's; call before any other
  // platform call. Empty path() when the folder cannot be made.
  BenchDevice();
  ~BenchDevice();
  BenchDevice(const BenchDevice&) = delete;
  BenchDevice& operator=(const BenchDevice&) = delete;

  const std::string& path() const { return path_; }
  // Host path of \Windows\<name>.clv.
  std::string ClockPath(const std::string& name) const;
  // Copies every .clv of a host folder into \Windows; the names copied, sorted, or
  // empty with *error set.
  std::vector<std::string> CopyClocks(const std::string& folder, std::string* error) const;
  bool WriteClock(const std::string& name, const std::vector<uint8_t>& bytes, std::string* error) const;
  // Any host file.
  static bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

 private:
  std::string path_;
};

// Puts the item's load state where LoadSettings leaves it before a load: no error,
// no seconds pass, an empty layer table and base buffer, moduleFolder \Windows\ and
// the settings naming the clock, centred, with the second hand shown.
void PrepareItemForLoad(const std::string& clockName);
// LoadClockFile, then the render lock and a fixed time of day, so that RenderFrame
// can run. False with a message when the item reports an error.
bool LoadClockForRendering(const std::string& clockName, std::string* error);
// Frees what a load made (ReleaseClockResources) and the render lock.
void UnloadClock();
// The item's ItemError as text, for a message.
std::string DescribeItemError();

// The time every render draws: hands well apart, the second hand in the lower half.
inline constexpr int kRenderHour = 10;
inline constexpr int kRenderMinute = 8;
inline constexpr int kRenderSecond = 37;
