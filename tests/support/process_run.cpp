#include "support/process_run.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>

extern char** environ;

namespace {

// argv or envp for posix_spawn: pointers into the strings, ending with a null.
std::vector<char*> PointersTo(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

void CloseIfOpen(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

}  // namespace

ProcessRun RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                      const ProcessOptions& options) {
  ProcessRun run;
  std::signal(SIGPIPE, SIG_IGN);  // a program that stops reading its input must not end the test
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  if ((options.input && pipe(in) != 0) || pipe(out) != 0 || pipe(err) != 0) {
    for (int* fd : {&in[0], &in[1], &out[0], &out[1], &err[0], &err[1]}) CloseIfOpen(fd);
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.input)
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
    if (fd >= 0) posix_spawn_file_actions_addclose(&actions, fd);
  std::vector<std::string> all = {program};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv = PointersTo(all);
  std::vector<std::string> environment = options.environment.value_or(std::vector<std::string>{});
  std::vector<char*> envp = PointersTo(environment);
  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), options.environment ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  CloseIfOpen(&in[0]);
  CloseIfOpen(&out[1]);
  CloseIfOpen(&err[1]);
  if (spawned != 0) {
    for (int* fd : {&in[1], &out[0], &err[0]}) CloseIfOpen(fd);
    return run;
  }

  // Feed the input and drain both outputs together, so that no pipe fills up.
  const std::string input = options.input.value_or("");
  size_t written = 0;
  if (in[1] >= 0) fcntl(in[1], F_SETFL, O_NONBLOCK);
  if (in[1] >= 0 && input.empty()) CloseIfOpen(&in[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.seconds);
  while (out[0] >= 0 || err[0] >= 0 || in[1] >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
    if (poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0)
        (i == 0 ? run.out : run.err).append(buffer, static_cast<size_t>(got));
      else
        CloseIfOpen(i == 0 ? &out[0] : &err[0]);
    }
    if (in[1] >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t put = write(in[1], input.data() + written, input.size() - written);
      if (put > 0) written += static_cast<size_t>(put);
      if (put < 0 || written == input.size()) CloseIfOpen(&in[1]);
    }
  }
  for (int* fd : {&in[1], &out[0], &err[0]}) CloseIfOpen(fd);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!run.timedOut && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}
