// Runs a built program as its users run it, as a process of its own: its arguments,
// its standard input, what it writes to standard output and standard error, and its
// exit status, within a time bound so that a program that hangs ends the test.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct ProcessRun {
  int status = -1;  // exit status; -1 when it did not start, ended by a signal or was killed
  bool timedOut = false;  // killed at the end of its time
  std::string out;
  std::string err;
};

struct ProcessOptions {
  // Fed to standard input through a pipe, which is then closed; without it the
  // program reads /dev/null.
  std::optional<std::string> input;
  // "NAME=value" entries that are the program's whole environment; without them it
  // gets the test's own.
  std::optional<std::vector<std::string>> environment;
  // Killed after this long.
  int seconds = 120;
};

ProcessRun RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                      const ProcessOptions& options = {});
