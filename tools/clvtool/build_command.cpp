// clvtool build: a clock file from a JSON manifest and PNG layers.
#include <cstdio>
#include <filesystem>

#include "clvtool/commands.h"
#include "clvtool/manifest.h"
#include "common/input_file.h"
#include "common/png_io.h"

int RunBuild(const BuildCommand& command) {
  if (command.scale < 1 || command.scale > kMaxBuildScale) {
    ReportError(std::to_string(command.scale), "is not a scale; give 1 to " + std::to_string(kMaxBuildScale));
    return kExitUsage;
  }
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadInputFile(command.manifest, InputKind::Manifest, &bytes, &error)) {
    ReportError(command.manifest, "cannot be read: " + error);
    return kExitBadInput;
  }
  const std::string folder = std::filesystem::path(command.manifest).parent_path().string();

  Manifest manifest;
  Diagnostics diagnostics;
  bool ok = ParseManifest(std::string(bytes.begin(), bytes.end()), folder.empty() ? "." : folder, &manifest,
                          &diagnostics);
  ClockSpec clock;
  if (ok) {
    BuildOptions options;
    options.bleedHandEdges = command.bleed;
    options.quiet = command.quiet;
    options.scale = command.scale;
    ok = AssembleClock(manifest, options, &clock, &diagnostics);
  }
  for (const std::string& warning : diagnostics.warnings) ReportWarning(command.manifest, warning);
  for (const std::string& message : diagnostics.errors) ReportError(command.manifest, message);
  if (!ok) return kExitBadInput;

  std::vector<uint8_t> file = EncodeClockFile(clock, &error);
  if (file.empty()) {
    ReportError(command.manifest, error);
    return kExitBadInput;
  }
  error = WriteWholeFile(command.output, file);
  if (!error.empty()) {
    ReportError(command.output, "cannot be written: " + error);
    return kExitCannotWrite;
  }
  if (command.verbose)
    std::printf("%s: %d x %d, %zu layers, %zu bytes\n", command.output.c_str(), clock.width, clock.height,
                clock.layers.size(), file.size());
  return kExitOk;
}
