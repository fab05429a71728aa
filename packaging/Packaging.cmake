# The Debian package (make package): a Release build of the program alone,
# installed under /usr as
#   bin/pelvorin
#   share/applications/example.pelvorin.Pelvorin.desktop
#   share/icons/hicolor/<n>x<n>/apps/example.pelvorin.Pelvorin.png, drawn by tools/gen_icon.cpp
#   share/metainfo/example.pelvorin.Pelvorin.metainfo.xml
#   share/man/man1/pelvorin.1.gz
#   share/doc/pelvorin/copyright, changelog.gz
# and packed by CPack, which asks dpkg-shlibdeps for the dependencies.
set(PELVORIN_APP_ID example.pelvorin.Pelvorin)
set(PELVORIN_MAINTAINER "Pelvorin Works <hello@pelvorin.example>")
set(_out ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${_out})
include(GNUInstallDirs)

# Qt's xcb plugin takes the window's class (WM_CLASS) from the application
# name, which is the program's file name: "pelvorin", which the desktop
# entry's StartupWMClass names.
set_target_properties(Pelvorin PROPERTIES OUTPUT_NAME pelvorin)
install(TARGETS Pelvorin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The icon theme's sizes, each drawn for its size by the icon generator.
if(NOT TARGET gen_icon)
  add_executable(gen_icon ${PROJECT_SOURCE_DIR}/tools/gen_icon.cpp)
endif()
set(_icons)
foreach(_size 16 24 32 48 64 128 256)
  set(_png ${_out}/icons/${_size}x${_size}/${PELVORIN_APP_ID}.png)
  add_custom_command(OUTPUT ${_png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_out}/icons/${_size}x${_size}
    COMMAND sh -c "\"$1\" --png ${_size} > \"$2\"" sh $<TARGET_FILE:gen_icon> ${_png}
    DEPENDS gen_icon VERBATIM)
  list(APPEND _icons ${_png})
  install(FILES ${_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
endforeach()

# copyright: the machine-readable format, with the licence's text.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE _license)
string(REGEX REPLACE "\n+$" "" _license "${_license}")
string(REGEX REPLACE "\n\n" "\n.\n" _license "${_license}")
string(REGEX REPLACE "\n" "\n " _license "${_license}")
set(LICENSE_TEXT " ${_license}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${_out}/copyright @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)

# The releases as the Debian changelog and as AppStream releases.
function(_pelvorin_weekday date out)  # yyyy-mm-dd, by Zeller's congruence
  string(REGEX MATCH "^([0-9]+)-0?([0-9]+)-0?([0-9]+)$" _ "${date}")
  set(y ${CMAKE_MATCH_1})
  set(m ${CMAKE_MATCH_2})
  set(d ${CMAKE_MATCH_3})
  if(m LESS 3)
    math(EXPR m "${m} + 12")
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR h "(${d} + (13 * (${m} + 1)) / 5 + ${y} + ${y} / 4 - ${y} / 100 + ${y} / 400) % 7")
  set(names Sat Sun Mon Tue Wed Thu Fri)
  list(GET names ${h} day)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  math(EXPR mi "${CMAKE_MATCH_2} - 1")
  list(GET months ${mi} month)
  set(${out} "${day}, ${CMAKE_MATCH_3} ${month} ${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

function(_pelvorin_wrap text first rest out)  # lines of at most 79 characters
  string(REPLACE " " ";" words "${text}")
  set(result "")
  set(line "${first}")
  set(fresh TRUE)
  foreach(w IN LISTS words)
    string(LENGTH "${line} ${w}" n)
    if(NOT fresh AND n GREATER 79)
      string(APPEND result "${line}\n")
      set(line "${rest}${w}")
    elseif(fresh)
      set(line "${line}${w}")
    else()
      set(line "${line} ${w}")
    endif()
    set(fresh FALSE)
  endforeach()
  set(${out} "${result}${line}\n" PARENT_SCOPE)
endfunction()

set(_changelog "")
set(PELVORIN_RELEASES_XML "")
list(LENGTH PELVORIN_RELEASE_VERSIONS _count)
math(EXPR _last "${_count} - 1")
foreach(_i RANGE ${_last})
  list(GET PELVORIN_RELEASE_VERSIONS ${_i} _version)
  list(GET PELVORIN_RELEASE_DATES ${_i} _date)
  pelvorin_debian_version(${_version} _deb)
  _pelvorin_weekday(${_date} _day)
  string(APPEND _changelog "pelvorin (${_deb}) unstable; urgency=medium\n\n")
  string(APPEND PELVORIN_RELEASES_XML "    <release version=\"${_deb}\" date=\"${_date}\">\n"
                "      <description>\n        <ul>\n")
  foreach(_note IN LISTS PELVORIN_RELEASE_NOTES_${_i})
    _pelvorin_wrap("${_note}" "  * " "    " _wrapped)
    string(APPEND _changelog "${_wrapped}")
    string(REPLACE "&" "&amp;" _note "${_note}")
    string(REPLACE "<" "&lt;" _note "${_note}")
    string(REPLACE ">" "&gt;" _note "${_note}")
    string(APPEND PELVORIN_RELEASES_XML "          <li>${_note}</li>\n")
  endforeach()
  string(APPEND _changelog "\n -- ${PELVORIN_MAINTAINER}  ${_day} 12:00:00 +0000\n")
  if(_i LESS _last)
    string(APPEND _changelog "\n")
  endif()
  string(APPEND PELVORIN_RELEASES_XML "        </ul>\n      </description>\n    </release>\n")
endforeach()
string(REGEX REPLACE "\n$" "" PELVORIN_RELEASES_XML "${PELVORIN_RELEASES_XML}")
file(WRITE ${_out}/changelog "${_changelog}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/${PELVORIN_APP_ID}.metainfo.xml.in
               ${_out}/${PELVORIN_APP_ID}.metainfo.xml @ONLY)

# Compressed as Debian wants: the most, with no name or time stamp in it.
foreach(_file changelog pelvorin.1)
  if(_file STREQUAL "changelog")
    set(_src ${_out}/changelog)
  else()
    set(_src ${CMAKE_CURRENT_LIST_DIR}/${_file})
  endif()
  add_custom_command(OUTPUT ${_out}/${_file}.gz
    COMMAND sh -c "gzip -9n < \"$1\" > \"$2\"" sh ${_src} ${_out}/${_file}.gz
    DEPENDS ${_src} VERBATIM)
endforeach()
add_custom_target(package_files ALL DEPENDS ${_icons} ${_out}/changelog.gz ${_out}/pelvorin.1.gz)

install(FILES ${CMAKE_CURRENT_LIST_DIR}/${PELVORIN_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_out}/${PELVORIN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_out}/pelvorin.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_out}/copyright ${_out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pelvorin)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelvorin)
set(CPACK_PACKAGE_VERSION ${PELVORIN_DEB_VERSION})
set(CPACK_PACKAGE_VENDOR "Pelvorin Works")
set(CPACK_PACKAGE_CONTACT "${PELVORIN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop memory monitor that can make the system free memory")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Pelvorin's one window lists six memory figures in MiB, refreshed every\n"
    "500 ms, and shows the available physical memory on its taskbar button.\n"
    "Type a number of MiB and press Enter: it allocates that much memory,\n"
    "touches every page and releases it, so the system takes pages back from\n"
    "other programs. It never asks for more than the system can back.")
string(JOIN "" CPACK_DEBIAN_PACKAGE_DESCRIPTION ${CPACK_DEBIAN_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PELVORIN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.pelvorin.example/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/cpack)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
include(CPack)

# make package: the .deb, then the Windows zips from the exes the Windows
# trees ship (PELVORIN_WIN64_EXE, PELVORIN_WIN32_EXE), and SHA256SUMS over
# them all, in PELVORIN_PACKAGE_DIR.
set(PELVORIN_PACKAGE_DIR ${PROJECT_SOURCE_DIR}/build/packages CACHE PATH "Where make package puts the packages")
set(PELVORIN_WIN64_EXE "" CACHE FILEPATH "The x86_64 Pelvorin.exe to zip")
set(PELVORIN_WIN32_EXE "" CACHE FILEPATH "The i686 Pelvorin.exe to zip")
# The one place the Windows package managers' manifests learn where the
# zips are published: each one at <this URL>/<the zip's name>.
set(PELVORIN_DOWNLOAD_URL "https://www.pelvorin.example/download/${PELVORIN_VERSION}" CACHE STRING
    "Where the Windows zips are published (the winget and Scoop manifests point there)")
list(GET PELVORIN_RELEASE_DATES 0 _date)
string(REPLACE "\n" " " _description "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
add_custom_target(packages
  COMMAND ${CMAKE_CPACK_COMMAND} --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
  COMMAND ${CMAKE_COMMAND} -DCPACK_DIR=${CMAKE_BINARY_DIR}/cpack -DOUT=${PELVORIN_PACKAGE_DIR}
          -DVERSION=${PELVORIN_VERSION} -DDEB_VERSION=${PELVORIN_DEB_VERSION} -DDATE=${_date}
          -DWIN64_EXE=${PELVORIN_WIN64_EXE} -DWIN32_EXE=${PELVORIN_WIN32_EXE}
          -DREADME=${PROJECT_SOURCE_DIR}/README.md -DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE
          -DDOWNLOAD_URL=${PELVORIN_DOWNLOAD_URL} -DHOMEPAGE=${CPACK_DEBIAN_PACKAGE_HOMEPAGE}
          "-DPUBLISHER=${CPACK_PACKAGE_VENDOR}" -DLICENSE_ID=MIT
          "-DSUMMARY=Memory monitor that can make the system free memory"
          "-DDESCRIPTION=${_description}"
          -DCOMMAND_FILE=Pelvorin.com -DWINDOW_FILE=Pelvorin.exe
          -P ${CMAKE_CURRENT_LIST_DIR}/Packages.cmake
  DEPENDS Pelvorin package_files
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Packing the .deb and the Windows zips"
  VERBATIM)
