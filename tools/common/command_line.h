// The command-line convention of the project's programs: exit status 0 when the
// work is done, 1 when it failed, 2 for a bad command line; every message on stderr
// is one line that begins with the program's name.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitBadCommandLine = 2;

// The sentence every --help ends with.
inline constexpr const char* kExitStatusHelp =
    "Exit status: 0 success, 1 the work failed, 2 a bad command line.";

// Parses the command line. Returns -1 when the program should go on, else the
// status to exit with: 0 after --help, 2 after a one-line message for a bad line.
inline int ParseCommandLine(CLI::App& app, int argc, char** argv, const std::string& program) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& help) {  // --help and its kin
    app.exit(help);
    return kExitSuccess;
  } catch (const CLI::ParseError& error) {
    std::fprintf(stderr, "%s: %s (see %s --help)\n", program.c_str(), error.what(), program.c_str());
    return kExitBadCommandLine;
  }
  return -1;
}
