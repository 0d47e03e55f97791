// The tests' runner of programs: what a program reads and writes, its status, its
// environment, and the bound on its time.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/process_run.h"

namespace {

ProcessRun Shell(const std::string& script, const ProcessOptions& options = {}) {
  return RunProcess("/bin/sh", {"-c", script}, options);
}

TEST(ProcessRun, OutputsAndStatusAreKeptApart) {
  const ProcessRun run = Shell("printf out; printf err >&2; exit 3");
  EXPECT_EQ(run.status, 3);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.out, "out");
  EXPECT_EQ(run.err, "err");
}

// More than a pipe holds, both ways at once: the runner feeds and drains together.
TEST(ProcessRun, ALargeInputComesBackWhole) {
  std::string input;
  for (int i = 0; i < 200000; ++i) input += static_cast<char>('a' + i % 26);
  ProcessOptions options;
  options.input = input;
  const ProcessRun run = Shell("cat", options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, input);
}

TEST(ProcessRun, WithoutInputTheProgramReadsNothing) {
  const ProcessRun run = Shell("wc -c");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(std::stoi(run.out), 0);
}

TEST(ProcessRun, AGivenEnvironmentIsTheWholeEnvironment) {
  ProcessOptions options;
  options.environment = std::vector<std::string>{"ONLY=this"};
  const ProcessRun run = RunProcess("/usr/bin/env", {}, options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "ONLY=this\n");
}

TEST(ProcessRun, AProgramThatHangsIsKilledAtItsBound) {
  ProcessOptions options;
  options.seconds = 1;
  const auto start = std::chrono::steady_clock::now();
  const ProcessRun run = Shell("printf started; exec sleep 60", options);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_TRUE(run.timedOut);
  EXPECT_EQ(run.status, -1);
  EXPECT_EQ(run.out, "started");
}

TEST(ProcessRun, AProgramThatCannotStartHasNoStatus) {
  const ProcessRun run = RunProcess("/nonexistent/program", {});
  EXPECT_EQ(run.status, -1);
  EXPECT_FALSE(run.timedOut);
}

}  // namespace
