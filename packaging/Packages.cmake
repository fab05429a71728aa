# Collects the packages in OUT: the .deb CPack made in CPACK_DIR, a zip for
# each Windows exe (Pelvorin-<version>-win64.zip and -win32.zip: the exe,
# the console program Pelvorin.com built beside it, README.md, the docs/ it
# links to and LICENSE.txt, in a folder of the same name), and SHA256SUMS,
# which `sha256sum -c SHA256SUMS` reads; then the winget and Scoop
# manifests for the zips (Manifests.cmake).
cmake_minimum_required(VERSION 3.20)

file(MAKE_DIRECTORY ${OUT})
# Only what this script makes: older versions' packages stay out of the sums.
file(GLOB _old ${OUT}/pelvorin_*.deb ${OUT}/Pelvorin-*.zip ${OUT}/SHA256SUMS)
if(_old)
  file(REMOVE ${_old})
endif()

file(GLOB _debs ${CPACK_DIR}/pelvorin_${DEB_VERSION}_*.deb)
list(LENGTH _debs _count)
if(NOT _count EQUAL 1)
  message(FATAL_ERROR "expected one pelvorin_${DEB_VERSION}_*.deb in ${CPACK_DIR}, found: ${_debs}")
endif()
get_filename_component(_deb_name ${_debs} NAME)
file(COPY_FILE ${_debs} ${OUT}/${_deb_name})
set(_packages ${_deb_name})

foreach(_arch win64 win32)
  string(TOUPPER ${_arch} _ARCH)
  set(_exe ${${_ARCH}_EXE})
  if(NOT EXISTS "${_exe}")
    message(FATAL_ERROR "no ${_arch} exe to zip: \"${_exe}\" (make build-${_arch})")
  endif()
  set(_name Pelvorin-${VERSION}-${_arch})
  set(_stage ${CPACK_DIR}/zip/${_name})
  file(REMOVE_RECURSE ${CPACK_DIR}/zip)
  file(MAKE_DIRECTORY ${_stage})
  file(COPY_FILE ${_exe} ${_stage}/Pelvorin.exe)
  # The console program is built beside the exe.
  get_filename_component(_exe_dir ${_exe} DIRECTORY)
  if(NOT EXISTS ${_exe_dir}/Pelvorin.com)
    message(FATAL_ERROR "no ${_arch} console program to zip: ${_exe_dir}/Pelvorin.com (make build-${_arch})")
  endif()
  file(COPY_FILE ${_exe_dir}/Pelvorin.com ${_stage}/Pelvorin.com)
  file(COPY_FILE ${README} ${_stage}/README.md)
  # The README's links lead into docs/: they go along.
  get_filename_component(_docs_dir ${README} DIRECTORY)
  file(GLOB _docs RELATIVE ${_docs_dir} ${_docs_dir}/docs/*.md)
  list(SORT _docs)
  file(MAKE_DIRECTORY ${_stage}/docs)
  set(_zip_docs "")
  foreach(_doc IN LISTS _docs)
    file(COPY_FILE ${_docs_dir}/${_doc} ${_stage}/${_doc})
    list(APPEND _zip_docs ${_name}/${_doc})
  endforeach()
  # Windows editors want CRLF; the text is the same.
  file(READ ${LICENSE} _text)
  string(REPLACE "\n" "\r\n" _text "${_text}")
  file(WRITE ${_stage}/LICENSE.txt "${_text}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E tar cf ${OUT}/${_name}.zip --format=zip --mtime=${DATE}
            ${_name}/Pelvorin.exe ${_name}/Pelvorin.com ${_name}/README.md ${_name}/LICENSE.txt ${_zip_docs}
    WORKING_DIRECTORY ${CPACK_DIR}/zip
    RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "zipping ${_name} failed")
  endif()
  list(APPEND _packages ${_name}.zip)
endforeach()

set(_sums "")
foreach(_p IN LISTS _packages)
  file(SHA256 ${OUT}/${_p} _hash)
  string(APPEND _sums "${_hash}  ${_p}\n")
endforeach()
file(WRITE ${OUT}/SHA256SUMS "${_sums}")
message(STATUS "Packages in ${OUT}:\n${_sums}")

include(${CMAKE_CURRENT_LIST_DIR}/Manifests.cmake)
message(STATUS "Manifests for winget and Scoop in ${OUT}/winget and ${OUT}/scoop")
