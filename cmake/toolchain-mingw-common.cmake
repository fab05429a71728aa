# Shared by the mingw-w64 toolchain files, which set _triple (and _threads)
# first.
set(CMAKE_SYSTEM_NAME Windows)

# The thread model of the compilers. posix (the default here) for the tests:
# the win32 ones lack std::mutex and friends, which GoogleTest needs. win32
# for the program itself: it is single-threaded, and the posix compilers
# would link winpthreads into it.
if(NOT DEFINED _threads)
  set(_threads posix)
endif()
set(CMAKE_C_COMPILER   ${_triple}-gcc-${_threads})
set(CMAKE_CXX_COMPILER ${_triple}-g++-${_threads})
set(CMAKE_RC_COMPILER  ${_triple}-windres)

# Headers and libraries from the mingw sysroot only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static libgcc, libstdc++ (and winpthread with posix threads): the .exe then
# imports only system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
