// The outermost frame of every program: whatever its libraries throw ends the
// program with one line, "PROGRAM: CAUSE", and exit status 1, after the stack has
// unwound, so that destructors remove temporary folders and close the registry.
#pragma once

#include <cstdio>
#include <exception>
#include <new>

template <typename Body>
int GuardedMain(const char* program, Body body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: out of memory\n", program);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s: %s\n", program, failure.what());
  } catch (...) {
    std::fprintf(stderr, "%s: stopped by an unexpected failure\n", program);
  }
  return 1;
}
