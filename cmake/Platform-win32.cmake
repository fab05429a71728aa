# Windows: the Win32 API, statically linked so the exe imports system DLLs only.
enable_language(RC)

# The program's icon, manifest and version information.
set(PELVORIN_EXE_EXTRA_SOURCES ${PROJECT_SOURCE_DIR}/main_window/Pelvorin.rc)
# CMake does not scan .rc files for what they read: without this a new icon
# or manifest would not reach the exe.
set_source_files_properties(${PROJECT_SOURCE_DIR}/main_window/Pelvorin.rc PROPERTIES
  OBJECT_DEPENDS "${PROJECT_SOURCE_DIR}/main_window/Pelvorin.ico;${PROJECT_SOURCE_DIR}/main_window/Pelvorin.manifest;${CMAKE_BINARY_DIR}/generated/PelvorinVersion.h")

function(pelvorin_link_platform target)
  target_link_libraries(${target} PUBLIC gdi32 user32 kernel32 shell32 comctl32)
endfunction()

function(pelvorin_configure_exe target)
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  # PelvorinVersion.h, which the resources read
  target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated)
  target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
endfunction()

# The exe as shipped (a PELVORIN_PROGRAM_ONLY tree): no debug information or
# symbols in it, the whole 4 GiB address space for the 32-bit one on 64-bit
# Windows, its SHA-256 written beside it, and the exe itself in
# PELVORIN_PROGRAM_DIR when that is set.
function(pelvorin_ship_exe target)
  target_link_options(${target} PRIVATE -s)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    target_link_options(${target} PRIVATE -Wl,--large-address-aware)
  endif()
  if(PELVORIN_PROGRAM_DIR)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PELVORIN_PROGRAM_DIR})
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DFILE=$<TARGET_FILE:${target}> -P ${PROJECT_SOURCE_DIR}/cmake/Sha256File.cmake
    VERBATIM)
endfunction()
