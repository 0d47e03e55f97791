// Built into every program and library of a build with AddressSanitizer: the leak
// checker's suppressions for system libraries that keep memory on purpose. SDL's
// probe of the session bus (libdbus) keeps a buffer for the program's lifetime,
// also when the display it asked for is not there. A suppressed leak is not worth
// a report, so none is printed: a program's output stays its own.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
