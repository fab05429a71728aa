# Writes FILE.sha256 beside FILE in sha256sum's format ("<hash>  <name>"), so
# that `sha256sum -c FILE.sha256` in the same folder checks a copy.
#   cmake -DFILE=path/Pelvorin.exe -P Sha256File.cmake
file(SHA256 "${FILE}" hash)
get_filename_component(name "${FILE}" NAME)
file(WRITE "${FILE}.sha256" "${hash}  ${name}\n")
