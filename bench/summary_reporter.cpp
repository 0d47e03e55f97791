#include "summary_reporter.h"

#include <cstdarg>
#include <cstdio>
#include <iostream>

namespace {

__attribute__((format(printf, 2, 3))) void Append(std::string* text, const char* format, ...) {
  char line[256];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  *text += line;
}

std::string Ratio(double ours, double theirs) {
  if (ours <= 0 || theirs <= 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", ours / theirs);
  return text;
}

}  // namespace

SummaryReporter::SummaryReporter(std::unique_ptr<benchmark::BenchmarkReporter> inner, bool toConsole)
    : inner_(std::move(inner)), toConsole_(toConsole) {}

void SummaryReporter::AddCase(const std::string& prefix, double meanDifference, int largestDifference) {
  cases_.push_back(Case{prefix, meanDifference, largestDifference});
}

bool SummaryReporter::ReportContext(const Context& context) { return inner_->ReportContext(context); }

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
  inner_->ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.error_occurred) continue;
    const std::string name = run.run_name.str();
    Measured& measured = measured_[name];
    // With repetitions the median stands for the case; a single run stands for
    // itself.
    const bool isMedian = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    if (run.run_type == Run::RT_Aggregate && !isMedian) continue;
    if (measured.median && !isMedian) continue;
    const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    if (seconds <= 0) continue;
    measured.framesPerSecond = 1.0 / seconds;
    measured.median = isMedian;
  }
}

void SummaryReporter::Finalize() {
  inner_->Finalize();
  std::string table;
  auto fps = [this](const std::string& name) {
    auto found = measured_.find(name);
    return found == measured_.end() ? 0.0 : found->second.framesPerSecond;
  };
  bool any = false;
  for (const Case& c : cases_) {
    const double columnRuns = fps(c.prefix + "/" + kOursColumnRuns);
    const double everyPixel = fps(c.prefix + "/" + kOursEveryPixel);
    const double whole = fps(c.prefix + "/" + kPixmanWholeBuffer);
    const double bounded = fps(c.prefix + "/" + kPixmanHandBounds);
    if (columnRuns == 0 && everyPixel == 0 && whole == 0 && bounded == 0) continue;
    if (!any) {
      Append(&table, "\nFrames per second, ours against pixman (ratio above 1: ours is faster)\n");
      Append(&table, "%-26s %11s %11s %11s %11s %8s %8s %8s %13s\n", "case", "col. runs", "every px", "pixman",
           "pix. bound", "cr/pix", "ep/pix", "cr/bound", "diff mean/max");
      any = true;
    }
    std::string name = c.prefix;
    if (name.rfind("Render/", 0) == 0) name = name.substr(7);
    Append(&table, "%-26s %11.0f %11.0f %11.0f %11.0f %8s %8s %8s %8.2f/%-4d\n", name.c_str(), columnRuns, everyPixel,
           whole, bounded, Ratio(columnRuns, whole).c_str(), Ratio(everyPixel, whole).c_str(),
           Ratio(columnRuns, bounded).c_str(), c.meanDifference, c.largestDifference);
  }
  if (!any) return;
  Append(&table, "col. runs / every px: the item's RenderFrame with the rotated blit's column-runs path on / off.\n");
  Append(&table, "pixman: each hand composited over the whole buffer; pix. bound: over the hand's reach only.\n");
  Append(&table, "diff: pixman's frame against ours, per channel in levels of 255.\n");
  if (toConsole_)
    inner_->GetOutputStream() << table << std::flush;
  else
    std::cerr << table << std::flush;
}
