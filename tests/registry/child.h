// Writer processes for the tests of the registry between processes. The test
// program runs itself with --registry-child; main() hands that to RunChild.
#pragma once

#include <sys/types.h>
#include <windows.h>

#include <string>
#include <vector>

// Modes:
//   write ROOT TAG COUNT  writes COUNT values (0: without end) named TAG-i into
//                         key Writers\TAG-(i mod 8), printing "i\n" on standard
//                         output once each write has returned;
//   increment ROOT COUNT  adds 1 to the REG_DWORD Counter\value COUNT times, each
//                         a read and a write inside one registry transaction.
// Exits 0 when all went well, 1 (with a line on stderr) on the first failure.
int RunChild(int argc, char** argv);

// The bytes that write number i of a tag stores: 1 to 1500 bytes, different for
// every write, so that a torn or misplaced write shows.
std::vector<BYTE> ChildData(const std::string& tag, unsigned i);
std::u16string ChildValueName(const std::string& tag, unsigned i);
std::u16string ChildKeyPath(const std::string& tag, unsigned i);

// A child of this test program, its standard output on a pipe.
struct Child {
  pid_t pid = -1;
  int output = -1;  // read end of the child's standard output
};
Child StartChild(const std::vector<std::string>& arguments);
// Waits for the child; its exit status, or -signal when a signal ended it.
int WaitChild(Child& child);
