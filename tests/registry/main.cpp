// The registry tests' own entry: the same program also serves as the writer
// process that the tests between processes start.
#include <gtest/gtest.h>

#include <cstring>

#include "registry/child.h"

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--registry-child") == 0) return RunChild(argc - 2, argv + 2);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
