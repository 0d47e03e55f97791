# Cross build for a desktop Windows: mingw-w64's GCC and its SDK headers. Included
# by a toolchain file named for its triple, which sets ZENTICK_MINGW_TRIPLE first;
# the processor is the triple's first part.
if(NOT ZENTICK_MINGW_TRIPLE MATCHES "^([^-]+)-w64-mingw32$")
  message(FATAL_ERROR "mingw-w64.cmake: ZENTICK_MINGW_TRIPLE '${ZENTICK_MINGW_TRIPLE}' is no mingw-w64 triple")
endif()
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${CMAKE_MATCH_1})
set(CMAKE_C_COMPILER ${ZENTICK_MINGW_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ZENTICK_MINGW_TRIPLE}-g++)
set(CMAKE_RC_COMPILER ${ZENTICK_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${ZENTICK_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
