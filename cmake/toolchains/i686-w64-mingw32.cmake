# The 32-bit desktop Windows target of the cross build.
set(ZENTICK_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
