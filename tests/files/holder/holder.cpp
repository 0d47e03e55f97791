// A second process for the share-mode tests: opens one device file and holds it.
//
//   file_holder <device root> <device path> <access: 0|r|w|rw> <share: 0-3>
//
// Prints "opened" or "error <n>" on a line of its own, then waits for a line on
// its input: "close" closes the file and prints "closed"; the end of the input
// ends the process with the file still open (the kernel closes it).
#include <ceemu.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: file_holder <device root> <device path> <0|r|w|rw> <share 0-3>\n");
    return 2;
  }
  CeSetDeviceRoot(argv[1]);
  std::u16string path = CeUtf8ToUtf16(argv[2]);
  std::string access = argv[3];
  DWORD desired = 0;
  if (access.find('r') != std::string::npos) desired |= GENERIC_READ;
  if (access.find('w') != std::string::npos) desired |= GENERIC_WRITE;
  DWORD share = static_cast<DWORD>(std::strtoul(argv[4], nullptr, 10));

  HANDLE file = CreateFileW(path.c_str(), desired, share, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::printf("error %u\n", static_cast<unsigned>(GetLastError()));
  } else {
    std::printf("opened\n");
  }
  std::fflush(stdout);

  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "close" && file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      file = INVALID_HANDLE_VALUE;
      std::printf("closed\n");
      std::fflush(stdout);
    }
  }
  return 0;
}
