# The Windows program as shipped comes from a build tree of its own, program/
# under this one: a Release build with the compilers PELVORIN_PROGRAM_TOOLCHAIN
# names (win32 threads, so no winpthreads), configured with
# PELVORIN_PROGRAM_ONLY so that it builds the program and nothing else. Its
# exe lands in this tree's top folder as Pelvorin.exe, with Pelvorin.exe.sha256
# beside it, and the imported target Pelvorin stands for it: the tests here
# drive the exe that ships. The console program Pelvorin.com (and its
# .sha256) lands beside it, as the imported target PelvorinConsole.
include(ExternalProject)

set(PELVORIN_EXE ${CMAKE_BINARY_DIR}/Pelvorin.exe)
set(PELVORIN_CONSOLE_EXE ${CMAKE_BINARY_DIR}/Pelvorin.com)
ExternalProject_Add(pelvorin_program
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${CMAKE_BINARY_DIR}/program
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PELVORIN_PROGRAM_TOOLCHAIN}
             -DCMAKE_BUILD_TYPE=Release
             -DPELVORIN_PROGRAM_ONLY=ON
             -DPELVORIN_PROGRAM_DIR=${CMAKE_BINARY_DIR}
  INSTALL_COMMAND ""
  # Its own build decides what is out of date.
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${PELVORIN_EXE} ${PELVORIN_EXE}.sha256 ${PELVORIN_CONSOLE_EXE} ${PELVORIN_CONSOLE_EXE}.sha256)
ExternalProject_Add_Step(pelvorin_program checksum
  COMMAND ${CMAKE_COMMAND} -DFILE=${PELVORIN_EXE} -DPRINT=ON -P ${PROJECT_SOURCE_DIR}/cmake/Sha256File.cmake
  COMMAND ${CMAKE_COMMAND} -DFILE=${PELVORIN_CONSOLE_EXE} -DPRINT=ON -P ${PROJECT_SOURCE_DIR}/cmake/Sha256File.cmake
  DEPENDEES build
  ALWAYS ON)

add_executable(Pelvorin IMPORTED)
set_target_properties(Pelvorin PROPERTIES IMPORTED_LOCATION ${PELVORIN_EXE})
add_dependencies(Pelvorin pelvorin_program)

add_executable(PelvorinConsole IMPORTED)
set_target_properties(PelvorinConsole PROPERTIES IMPORTED_LOCATION ${PELVORIN_CONSOLE_EXE})
add_dependencies(PelvorinConsole pelvorin_program)
