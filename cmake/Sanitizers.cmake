# ZENTICK_SANITIZE=address builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# ZENTICK_SANITIZE=thread with ThreadSanitizer.
if(ZENTICK_SANITIZE STREQUAL "address")
  set(_san -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
elseif(ZENTICK_SANITIZE STREQUAL "thread")
  set(_san -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT ZENTICK_SANITIZE STREQUAL "" AND NOT ZENTICK_SANITIZE STREQUAL "OFF")
  message(FATAL_ERROR "ZENTICK_SANITIZE must be address, thread or empty, not '${ZENTICK_SANITIZE}'")
endif()
if(_san)
  add_compile_options(${_san})
  add_link_options(${_san})
endif()
# The leak checker reads its suppressions from the program itself, so every target
# made after this point carries them.
if(ZENTICK_SANITIZE STREQUAL "address")
  add_library(sanitizer_defaults OBJECT ${CMAKE_CURRENT_LIST_DIR}/sanitizer_defaults.cpp)
  link_libraries(sanitizer_defaults)
endif()
# clang links its sanitizer runtimes statically into executables only, so the
# platform library (linked with --no-undefined) could not resolve them: use the
# shared runtime everywhere, and find it at run time.
if(_san AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-runtime-dir
                  OUTPUT_VARIABLE _san_runtime_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
  add_link_options(-shared-libsan "LINKER:-rpath,${_san_runtime_dir}")
endif()
