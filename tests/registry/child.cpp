#include "registry/child.h"

#include <ceemu.h>
#include <ceemu_registry.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

extern char** environ;

namespace {

unsigned TagHash(const std::string& tag) {
  unsigned hash = 2166136261u;
  for (char c : tag) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash;
}

int Fail(const char* what, unsigned i, LONG result) {
  std::fprintf(stderr, "registry child: %s failed at %u with %ld\n", what, i, static_cast<long>(result));
  return 1;
}

int RunWriter(const std::string& tag, unsigned count) {
  for (unsigned i = 0; count == 0 || i < count; ++i) {
    HKEY key = nullptr;
    LONG result =
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, ChildKeyPath(tag, i).c_str(), 0, nullptr, 0, 0, nullptr, &key, nullptr);
    if (result != ERROR_SUCCESS) return Fail("RegCreateKeyExW", i, result);
    std::vector<BYTE> data = ChildData(tag, i);
    result = RegSetValueExW(key, ChildValueName(tag, i).c_str(), 0, REG_BINARY, data.data(),
                            static_cast<DWORD>(data.size()));
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) return Fail("RegSetValueExW", i, result);
    // One write(2) per line, so that a line is whole or absent when the process dies.
    std::string line = std::to_string(i) + "\n";
    if (write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 1;
  }
  return 0;
}

int RunIncrementer(unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    LONG result = CeRegistryTransaction([] {
      HKEY key = nullptr;
      LONG r = RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Counter", 0, nullptr, 0, 0, nullptr, &key, nullptr);
      if (r != ERROR_SUCCESS) return r;
      DWORD value = 0;
      DWORD size = sizeof value;
      r = RegQueryValueExW(key, u"value", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
      if (r == ERROR_FILE_NOT_FOUND) {
        value = 0;
        r = ERROR_SUCCESS;
      }
      ++value;
      if (r == ERROR_SUCCESS) r = RegSetValueExW(key, u"value", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4);
      RegCloseKey(key);
      return r;
    });
    if (result != ERROR_SUCCESS) return Fail("increment", i, result);
  }
  return 0;
}

}  // namespace

std::vector<BYTE> ChildData(const std::string& tag, unsigned i) {
  unsigned hash = TagHash(tag);
  std::vector<BYTE> data(4 + (i * 7919u + hash) % 1497u);
  for (size_t k = 0; k < data.size(); ++k) data[k] = static_cast<BYTE>(i * 131u + k * 17u + hash);
  std::memcpy(data.data(), &i, 4);
  return data;
}

std::u16string ChildValueName(const std::string& tag, unsigned i) {
  return CeUtf8ToUtf16(tag + "-" + std::to_string(i));
}

std::u16string ChildKeyPath(const std::string& tag, unsigned i) {
  return CeUtf8ToUtf16("Writers\\" + tag + "-" + std::to_string(i % 8));
}

int RunChild(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  if (args.size() == 4 && args[0] == "write") {
    CeSetDeviceRoot(args[1].c_str());
    return RunWriter(args[2], static_cast<unsigned>(std::stoul(args[3])));
  }
  if (args.size() == 3 && args[0] == "increment") {
    CeSetDeviceRoot(args[1].c_str());
    return RunIncrementer(static_cast<unsigned>(std::stoul(args[2])));
  }
  std::fprintf(stderr, "registry child: unknown mode\n");
  return 2;
}

Child StartChild(const std::vector<std::string>& arguments) {
  Child child;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return child;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
  std::vector<std::string> all = {"registry_tests", "--registry-child"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  int rc = posix_spawn(&child.pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  if (rc != 0) {
    close(pipeEnds[0]);
    child.pid = -1;
    return child;
  }
  child.output = pipeEnds[0];
  return child;
}

int WaitChild(Child& child) {
  int status = 0;
  if (child.pid > 0 && waitpid(child.pid, &status, 0) != child.pid) status = -1;
  if (child.output >= 0) close(child.output);
  child.output = -1;
  child.pid = -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return -1000;
}
