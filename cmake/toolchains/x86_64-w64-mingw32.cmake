# The 64-bit desktop Windows target of the cross build.
set(ZENTICK_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
