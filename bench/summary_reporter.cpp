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

// A time over another: below 1, the first is faster.
std::string Ratio(double time, double reference) {
  if (time <= 0 || reference <= 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", time / reference);
  return text;
}

std::string Micros(double time) {
  if (time <= 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", time);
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
    measured.microseconds = seconds * 1e6;
    measured.median = isMedian;
  }
}

void SummaryReporter::Finalize() {
  inner_->Finalize();
  std::string table;
  auto time = [this](const std::string& name) {
    auto found = measured_.find(name);
    return found == measured_.end() ? 0.0 : found->second.microseconds;
  };
  bool any = false, anyLevers = false;
  for (const Case& c : cases_) {
    if (c.prefix.rfind("Render/", 0) != 0) continue;
    const double ours = time(c.prefix + "/" + kOurs);
    const double general = time(c.prefix + "/" + kGeneral);
    const double whole = time(c.prefix + "/" + kPixmanWholeBuffer);
    const double bounded = time(c.prefix + "/" + kPixmanHandBounds);
    if (ours == 0 && general == 0 && whole == 0 && bounded == 0) continue;
    if (!any) {
      Append(&table, "\nMicroseconds per frame, and ours over pixman's time (below 1: ours is faster)\n");
      Append(&table, "%-24s %9s %9s %9s %9s %10s %10s %10s %13s\n", "case", "ours", "general", "pixman", "pix.bound",
             "ours/bound", "ours/pixman", "ours/gen.", "diff mean/max");
      any = true;
    }
    anyLevers = anyLevers || time(c.prefix + "/" + kLever0) > 0;
    Append(&table, "%-24s %9s %9s %9s %9s %10s %10s %10s %8.2f/%-4d\n", c.prefix.substr(7).c_str(),
           Micros(ours).c_str(), Micros(general).c_str(), Micros(whole).c_str(), Micros(bounded).c_str(),
           Ratio(ours, bounded).c_str(), Ratio(ours, whole).c_str(), Ratio(ours, general).c_str(), c.meanDifference,
           c.largestDifference);
  }
  if (anyLevers) {
    Append(&table, "\nThe levers one by one: microseconds, and each step's time over the one before\n");
    Append(&table, "%-24s %9s %9s %9s %9s %9s %9s %9s %9s %8s %8s %8s %8s %8s %8s %8s %10s\n", "case", "lever0",
           "+lever1", "+lever2", "+lever3", "+lever4", "+lever5", "+lever6", "+lever7", "1/0", "2/1", "3/2", "4/3",
           "5/4", "6/5", "7/6", "7/bound");
    for (const Case& c : cases_) {
      if (c.prefix.rfind("Render/", 0) != 0) continue;
      const double l0 = time(c.prefix + "/" + kLever0), l1 = time(c.prefix + "/" + kLever1),
                   l2 = time(c.prefix + "/" + kLever2), l3 = time(c.prefix + "/" + kLever3),
                   l4 = time(c.prefix + "/" + kLever4), l5 = time(c.prefix + "/" + kLever5),
                   l6 = time(c.prefix + "/" + kRowsBefore), l7 = time(c.prefix + "/" + kOurs),
                   bounded = time(c.prefix + "/" + kPixmanHandBounds);
      Append(&table, "%-24s %9s %9s %9s %9s %9s %9s %9s %9s %8s %8s %8s %8s %8s %8s %8s %10s\n",
             c.prefix.substr(7).c_str(), Micros(l0).c_str(), Micros(l1).c_str(), Micros(l2).c_str(),
             Micros(l3).c_str(), Micros(l4).c_str(), Micros(l5).c_str(), Micros(l6).c_str(), Micros(l7).c_str(),
             Ratio(l1, l0).c_str(), Ratio(l2, l1).c_str(), Ratio(l3, l2).c_str(), Ratio(l4, l3).c_str(),
             Ratio(l5, l4).c_str(), Ratio(l6, l5).c_str(), Ratio(l7, l6).c_str(), Ratio(l7, bounded).c_str());
    }
  }
  // The composer's row shortcuts: ours against ours without them.
  bool anyRows = false;
  for (const Case& c : cases_) {
    if (c.prefix.rfind("Render/", 0) != 0) continue;
    const double before = time(c.prefix + "/" + kRowsBefore), ours = time(c.prefix + "/" + kOurs),
                 bounded = time(c.prefix + "/" + kPixmanHandBounds);
    if (before == 0) continue;
    if (!anyRows) {
      Append(&table, "\nThe composer's rows: ours without its row shortcuts (rows_before) and with them\n");
      Append(&table, "%-24s %11s %9s %12s %14s %10s\n", "case", "rows_before", "ours", "ours/before",
             "before/bound", "ours/bound");
      anyRows = true;
    }
    Append(&table, "%-24s %11s %9s %12s %14s %10s\n", c.prefix.substr(7).c_str(), Micros(before).c_str(),
           Micros(ours).c_str(), Ratio(ours, before).c_str(), Ratio(before, bounded).c_str(),
           Ratio(ours, bounded).c_str());
  }
  // The canvases: the same hands, the buffer growing.
  double firstCanvas = 0;
  for (const Case& c : cases_) {
    if (c.prefix.rfind("Canvas/", 0) != 0) continue;
    const double ours = time(c.prefix + "/" + kOurs);
    const double bounded = time(c.prefix + "/" + kPixmanHandBounds);
    if (ours == 0) continue;
    if (firstCanvas == 0) {
      firstCanvas = ours;
      Append(&table, "\nThe seconds pass of the same hands on growing canvases\n");
      Append(&table, "%-24s %9s %9s %12s %10s\n", "case", "ours", "pix.bound", "ours/first", "ours/bound");
    }
    Append(&table, "%-24s %9s %9s %12s %10s\n", c.prefix.substr(7).c_str(), Micros(ours).c_str(),
           Micros(bounded).c_str(), Ratio(ours, firstCanvas).c_str(), Ratio(ours, bounded).c_str());
  }
  if (!any) return;
  Append(&table, "ours: RenderFrame as it ships; general: every rule as written, no shortcut (the bit-exact anchor).\n");
  Append(&table, "pixman: each hand composited over the whole buffer; pix.bound: over the hand's reach only.\n");
  Append(&table, "lever0: the per-pixel shortcuts alone; 1: + work only where the hands are; 2: + division-free;\n");
  Append(&table, "3: + SSE2; 4: + the compiled runs; 5: + four samples' positions and weights at once; 6 (rows_before):\n");
  Append(&table, "+ four (with AVX2, eight) samples interpolated and blended at once; 7: + the composer's row shortcuts\n");
  Append(&table, "(stepped runs, drawn premultiply, reached rows, banded runs: ours). diff: pixman's frame against\n");
  Append(&table, "ours, per channel in levels of 255.\n");
  if (toConsole_)
    inner_->GetOutputStream() << table << std::flush;
  else
    std::cerr << table << std::flush;
}
