// Passes every result on to the usual reporter, and after the run prints, per render
// case, the frames per second of the item's renderer and of pixman and their ratio.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// The variants of one render case, the last part of its benchmarks' names.
inline constexpr const char* kOurs = "ours";        // RenderFrame as it ships
inline constexpr const char* kGeneral = "general";  // every rule as written, no shortcut
inline constexpr const char* kLever0 = "lever0";    // before the levers: the per-pixel shortcuts
inline constexpr const char* kLever1 = "lever1";    // + work only where the hands are
inline constexpr const char* kLever2 = "lever2";    // + the division-free per-pixel path
inline constexpr const char* kLever3 = "lever3";    // + SSE2
inline constexpr const char* kLever4 = "lever4";    // + the compiled runs, one sample at a time
inline constexpr const char* kLever5 = "lever5";    // + four samples' positions and weights at once
// + four (with AVX2, eight) samples interpolated and blended at once: ours without
// the composer's row shortcuts (SteppedRuns, DrawnPremultiply, ReachedRows).
inline constexpr const char* kRowsBefore = "rows_before";
inline constexpr const char* kPixmanWholeBuffer = "pixman_whole_buffer";
inline constexpr const char* kPixmanHandBounds = "pixman_hand_bounds";

class SummaryReporter : public benchmark::BenchmarkReporter {
 public:
  // toConsole: the table goes to the inner reporter's stream; otherwise to stderr,
  // so that machine-readable output stays clean.
  SummaryReporter(std::unique_ptr<benchmark::BenchmarkReporter> inner, bool toConsole);

  // A render case: its benchmarks are named prefix + "/" + variant. difference is
  // how far pixman's frame lies from ours (mean and largest per channel).
  void AddCase(const std::string& prefix, double meanDifference, int largestDifference);

  bool ReportContext(const Context& context) override;
  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

 private:
  struct Measured {
    double microseconds = 0;
    bool median = false;
  };
  struct Case {
    std::string prefix;
    double meanDifference;
    int largestDifference;
  };
  std::unique_ptr<benchmark::BenchmarkReporter> inner_;
  bool toConsole_;
  std::vector<Case> cases_;
  std::map<std::string, Measured> measured_;
};
