# Writes FILE.sha256 beside FILE in sha256sum's format ("<hash>  <name>"), so
# that `sha256sum -c FILE.sha256` in the same folder checks a copy. With
# -DPRINT=ON it prints the hash that file holds instead, on one line.
#   cmake -DFILE=path/Pelvorin.exe [-DPRINT=ON] -P Sha256File.cmake
if(PRINT)
  file(STRINGS "${FILE}.sha256" line LIMIT_COUNT 1)
  string(REGEX REPLACE " .*" "" hash "${line}")
  message(STATUS "SHA-256 of ${FILE}: ${hash} (in ${FILE}.sha256)")
  return()
endif()
file(SHA256 "${FILE}" hash)
get_filename_component(name "${FILE}" NAME)
file(WRITE "${FILE}.sha256" "${hash}  ${name}\n")
