# Cross build for Windows (x86_64) with Debian's mingw-w64.
# Use: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-x86_64.cmake ...
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_triple x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)

# CTest runs the tests through 64-bit Wine (the only Wine that runs here).
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)

# The shipped program is built apart, with the win32-thread compilers
# (cmake/ShippedProgram.cmake).
set(PELVORIN_PROGRAM_TOOLCHAIN ${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-x86_64-win32threads.cmake)
