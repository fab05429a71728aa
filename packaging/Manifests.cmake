# The Windows package managers' manifests for the zips in OUT, written
# beside them by Packages.cmake once SHA256SUMS is there, with the hashes
# read back from it:
#   winget/<id>/<version>/<id>.yaml, <id>.installer.yaml, <id>.locale.en-US.yaml
#     (winget's multi-file manifest, schema 1.6.0: a zip holding a portable
#     program, one installer per zip, x64 and x86)
#   scoop/pelvorin.json (Scoop's app manifest, for the win64 zip)
# Each zip is published at DOWNLOAD_URL/<zip's name>. Both run the console
# program COMMAND_FILE as "pelvorin"; with no arguments it opens the window.
# Expects OUT, VERSION, DATE, DOWNLOAD_URL, HOMEPAGE, PUBLISHER, LICENSE_ID,
# SUMMARY, DESCRIPTION, COMMAND_FILE and WINDOW_FILE.

set(_id PelvorinWorks.Pelvorin)
set(_alias pelvorin)
string(REGEX REPLACE "/+$" "" _base "${DOWNLOAD_URL}")

file(STRINGS ${OUT}/SHA256SUMS _sum_lines)
foreach(_line IN LISTS _sum_lines)
  if(_line MATCHES "^([0-9a-f]+)  (.+)$")
    set(_sha_${CMAKE_MATCH_2} ${CMAKE_MATCH_1})
  endif()
endforeach()

# Every text in double quotes, backslash and quote escaped: a YAML and a
# JSON string alike.
function(_manifest_quote text out)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

set(_header "# Written by make package (packaging/Manifests.cmake).\n")
set(_dir ${OUT}/winget/${_id}/${VERSION})
file(REMOVE_RECURSE ${OUT}/winget ${OUT}/scoop)
file(MAKE_DIRECTORY ${_dir} ${OUT}/scoop)

_manifest_quote("${VERSION}" _qversion)
file(WRITE ${_dir}/${_id}.yaml "${_header}"
  "PackageIdentifier: ${_id}\n"
  "PackageVersion: ${_qversion}\n"
  "DefaultLocale: en-US\n"
  "ManifestType: version\n"
  "ManifestVersion: 1.6.0\n")

set(_installers "")
foreach(_arch win64 win32)
  set(_zip Pelvorin-${VERSION}-${_arch}.zip)
  if(NOT DEFINED _sha_${_zip})
    continue()
  endif()
  if(_arch STREQUAL "win64")
    set(_winget_arch x64)
  else()
    set(_winget_arch x86)
  endif()
  _manifest_quote("${_base}/${_zip}" _url)
  _manifest_quote("Pelvorin-${VERSION}-${_arch}\\${COMMAND_FILE}" _nested)
  string(TOUPPER ${_sha_${_zip}} _hash)
  string(APPEND _installers
    "  - Architecture: ${_winget_arch}\n"
    "    InstallerUrl: ${_url}\n"
    "    InstallerSha256: ${_hash}\n"
    "    NestedInstallerFiles:\n"
    "      - RelativeFilePath: ${_nested}\n"
    "        PortableCommandAlias: ${_alias}\n")
endforeach()
if(_installers STREQUAL "")
  message(FATAL_ERROR "no Windows zip in ${OUT}/SHA256SUMS to write manifests for")
endif()
file(WRITE ${_dir}/${_id}.installer.yaml "${_header}"
  "PackageIdentifier: ${_id}\n"
  "PackageVersion: ${_qversion}\n"
  "InstallerType: zip\n"
  "NestedInstallerType: portable\n"
  "Scope: user\n"
  "Commands:\n"
  "  - ${_alias}\n"
  "ReleaseDate: ${DATE}\n"
  "Installers:\n"
  "${_installers}"
  "ManifestType: installer\n"
  "ManifestVersion: 1.6.0\n")

_manifest_quote("${PUBLISHER}" _qpublisher)
_manifest_quote("${HOMEPAGE}" _qhomepage)
_manifest_quote("${LICENSE_ID}" _qlicense)
_manifest_quote("${SUMMARY}" _qsummary)
_manifest_quote("${DESCRIPTION}" _qdescription)
file(WRITE ${_dir}/${_id}.locale.en-US.yaml "${_header}"
  "PackageIdentifier: ${_id}\n"
  "PackageVersion: ${_qversion}\n"
  "PackageLocale: en-US\n"
  "Publisher: ${_qpublisher}\n"
  "PublisherUrl: ${_qhomepage}\n"
  "PackageName: Pelvorin\n"
  "PackageUrl: ${_qhomepage}\n"
  "License: ${_qlicense}\n"
  "ShortDescription: ${_qsummary}\n"
  "Description: ${_qdescription}\n"
  "Moniker: ${_alias}\n"
  "Tags:\n"
  "  - memory\n"
  "  - monitor\n"
  "ManifestType: defaultLocale\n"
  "ManifestVersion: 1.6.0\n")

# Scoop: JSON, the win64 zip only. The zip unpacks to a folder of its own
# name, which extract_dir names, so bin and shortcuts are its files.
set(_zip Pelvorin-${VERSION}-win64.zip)
if(DEFINED _sha_${_zip})
  _manifest_quote("${_base}/${_zip}" _url)
  _manifest_quote("Pelvorin-${VERSION}-win64" _folder)
  _manifest_quote("${COMMAND_FILE}" _command)
  _manifest_quote("${WINDOW_FILE}" _window)
  set(_json "{}")
  string(JSON _json SET "${_json}" version "${_qversion}")
  string(JSON _json SET "${_json}" description "${_qsummary}")
  string(JSON _json SET "${_json}" homepage "${_qhomepage}")
  string(JSON _json SET "${_json}" license "${_qlicense}")
  string(JSON _json SET "${_json}" architecture "{\"64bit\": {}}")
  string(JSON _json SET "${_json}" architecture 64bit url "${_url}")
  string(JSON _json SET "${_json}" architecture 64bit hash "\"${_sha_${_zip}}\"")
  string(JSON _json SET "${_json}" extract_dir "${_folder}")
  string(JSON _json SET "${_json}" bin "[[${_command}, \"${_alias}\"]]")
  string(JSON _json SET "${_json}" shortcuts "[[${_window}, \"Pelvorin\"]]")
  file(WRITE ${OUT}/scoop/pelvorin.json "${_json}\n")
endif()
