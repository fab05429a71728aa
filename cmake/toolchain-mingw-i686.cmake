# Cross build for Windows (i686) with Debian's mingw-w64.
# Use: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake ...
set(CMAKE_SYSTEM_PROCESSOR i686)
set(_triple i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)

# No CMAKE_CROSSCOMPILING_EMULATOR: this machine cannot run 32-bit programs,
# so the i686 build is compiled and linked only.

# The shipped program is built apart, with the win32-thread compilers
# (cmake/ShippedProgram.cmake).
set(PELVORIN_PROGRAM_TOOLCHAIN ${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-i686-win32threads.cmake)
