# Cross build for Windows (i686) with Debian's mingw-w64, win32-thread
# compilers: what the shipped program is built with (no winpthreads). The
# tests need the posix ones (toolchain-mingw-i686.cmake).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(_triple i686-w64-mingw32)
set(_threads win32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
