# Cross build for Windows (x86_64) with Debian's mingw-w64, win32-thread
# compilers: what the shipped program is built with (no winpthreads). The
# tests need the posix ones (toolchain-mingw-x86_64.cmake).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_triple x86_64-w64-mingw32)
set(_threads win32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
