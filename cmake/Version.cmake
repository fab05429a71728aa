# The program's version, kept in one place: the Version the main window's
# stored form data gives the about box (main_window/MyMemory.dfm). From it:
#   PELVORIN_VERSION          as shown: "1.0a"
#   PELVORIN_VERSION_NUMBERS  the Windows version resource's four numbers: "1, 0, 0, 0"
#   PELVORIN_DEB_VERSION      the Debian package's version: "1.0~a"
# A letter after the numbers marks a release before the one the numbers
# name (1.0a and 1.0b come before 1.0), so it becomes a "~" suffix: dpkg
# sorts "~" before anything, the end of the version included, which gives
# 1.0~a < 1.0~b < 1.0 < 1.0.1. Left as "1.0a" it would sort after 1.0.
#
# packaging/releases.txt lists the releases, newest first, and must start
# with this version: it feeds the Debian changelog and the AppStream
# releases (PELVORIN_RELEASE_VERSIONS, PELVORIN_RELEASE_DATES and
# PELVORIN_RELEASE_NOTES_<i>, the notes of release i as a list).
set(_form ${PROJECT_SOURCE_DIR}/main_window/MyMemory.dfm)
set(_releases ${PROJECT_SOURCE_DIR}/packaging/releases.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_form} ${_releases})

file(STRINGS ${_form} _line REGEX "^ *Version = '[^']*'$")
list(LENGTH _line _count)
if(NOT _count EQUAL 1)
  message(FATAL_ERROR "${_form}: expected one Version = '...' line, found ${_count}")
endif()
string(REGEX REPLACE "^ *Version = '([^']*)'$" "\\1" PELVORIN_VERSION "${_line}")
if(NOT PELVORIN_VERSION MATCHES "^([0-9]+(\\.[0-9]+)*)([a-z]*)$")
  message(FATAL_ERROR "${_form}: version \"${PELVORIN_VERSION}\" is not numbers and an optional letter suffix")
endif()
set(_numbers ${CMAKE_MATCH_1})

# The Debian form of a version as shown: a letter suffix becomes "~suffix".
function(pelvorin_debian_version version out)
  string(REGEX REPLACE "^([0-9]+(\\.[0-9]+)*)([a-z]+)$" "\\1~\\3" deb "${version}")
  set(${out} "${deb}" PARENT_SCOPE)
endfunction()
pelvorin_debian_version(${PELVORIN_VERSION} PELVORIN_DEB_VERSION)
string(REPLACE "." ";" _parts "${_numbers}")
list(LENGTH _parts _count)
if(_count GREATER 4)
  message(FATAL_ERROR "${_form}: version \"${PELVORIN_VERSION}\" has more than four numbers")
endif()
while(_count LESS 4)
  list(APPEND _parts 0)
  math(EXPR _count "${_count} + 1")
endwhile()
list(JOIN _parts ", " PELVORIN_VERSION_NUMBERS)

# Releases: a "<version> <yyyy-mm-dd>" line, then its notes, a "- " line each.
set(PELVORIN_RELEASE_VERSIONS)
set(PELVORIN_RELEASE_DATES)
set(_index -1)
file(STRINGS ${_releases} _lines)
foreach(_l IN LISTS _lines)
  if(_l MATCHES "^#" OR _l STREQUAL "")
    continue()
  elseif(_l MATCHES "^([0-9][^ ]*) ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])$")
    math(EXPR _index "${_index} + 1")
    list(APPEND PELVORIN_RELEASE_VERSIONS ${CMAKE_MATCH_1})
    list(APPEND PELVORIN_RELEASE_DATES ${CMAKE_MATCH_2})
    set(PELVORIN_RELEASE_NOTES_${_index})
  elseif(_l MATCHES "^- (.+)$" AND _index GREATER -1)
    list(APPEND PELVORIN_RELEASE_NOTES_${_index} "${CMAKE_MATCH_1}")
  else()
    message(FATAL_ERROR "${_releases}: cannot read the line \"${_l}\"")
  endif()
endforeach()
list(GET PELVORIN_RELEASE_VERSIONS 0 _newest)
if(NOT _newest STREQUAL PELVORIN_VERSION)
  message(FATAL_ERROR "${_releases}: the newest release is ${_newest}, the program shows ${PELVORIN_VERSION}")
endif()

# For the Windows version resource and the tests that read it.
configure_file(${CMAKE_CURRENT_LIST_DIR}/PelvorinVersion.h.in ${CMAKE_BINARY_DIR}/generated/PelvorinVersion.h @ONLY)
