# The cross presets (win64, win32): only the clock item, as a Windows DLL built with
# mingw-w64 against the desktop SDK's headers, and the Win32 test host that runs it
# under Wine. Nothing of the emulated device is built here.
enable_language(RC)
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)

add_compile_options(-Wall -Wextra -Werror)
# The same floating-point rules as the emulated build, so that both draw the same pixels.
add_compile_options(-ffp-contract=off -fno-fast-math)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "i.86")
  add_compile_options(-msse2 -mfpmath=sse)
endif()
# The GCC runtimes go into the DLL: it needs no DLL of the toolchain beside it.
add_link_options(-static -static-libgcc -static-libstdc++)

# zlib as a static library (libz-mingw-w64-dev).
find_library(ZENTICK_MINGW_ZLIB NAMES libz.a REQUIRED)
find_path(ZENTICK_MINGW_ZLIB_INCLUDE zlib.h REQUIRED)
include_directories(SYSTEM ${ZENTICK_MINGW_ZLIB_INCLUDE})

# The shell interfaces of the device that the desktop SDK lacks.
set(ZENTICK_DESKTOP_SHELL_DIR ${PROJECT_SOURCE_DIR}/cmake/desktop-shell)

# An import library for the shell's aygshell.dll, which has no import library in the
# desktop SDK. On 32-bit x86 a WINAPI name carries its argument bytes (@4), which
# the DLL's export does not.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(shinit_symbol "SHInitDialog@4")
  set(kill_at --kill-at)
else()
  set(shinit_symbol "SHInitDialog")
  set(kill_at "")
endif()
set(aygshell_def ${CMAKE_BINARY_DIR}/aygshell.def)
file(WRITE ${aygshell_def} "LIBRARY aygshell.dll\nEXPORTS\n  ${shinit_symbol}\n")
set(aygshell_lib ${CMAKE_BINARY_DIR}/lib/libaygshell.a)
add_custom_command(OUTPUT ${aygshell_lib}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/lib
  COMMAND ${ZENTICK_MINGW_TRIPLE}-dlltool -d ${aygshell_def} -l ${aygshell_lib} ${kill_at}
  DEPENDS ${aygshell_def}
  COMMENT "Import library for aygshell.dll"
  VERBATIM)
add_custom_target(aygshell_import_lib DEPENDS ${aygshell_lib})
add_library(aygshell_import STATIC IMPORTED GLOBAL)
set_target_properties(aygshell_import PROPERTIES IMPORTED_LOCATION ${aygshell_lib})
add_dependencies(aygshell_import aygshell_import_lib)

add_subdirectory(zentick)
add_subdirectory(tests/wine)
