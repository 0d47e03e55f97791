// Runs a built program of the project as its users run it: arguments, standard
// input, and what it wrote to standard output and standard error.
#pragma once

#include <string>
#include <vector>

struct ToolRun {
  int status = -1;  // exit status; -1 when the program did not run or end normally
  std::string out;
  std::string err;
};

ToolRun RunTool(const std::string& program, const std::vector<std::string>& arguments, const std::string& input = "");
