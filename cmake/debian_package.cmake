# `cpack -G DEB` (from a configured and built tree): two packages, and the
# debug symbols of the runtime's programs in velmora-dbgsym;
#   velmora      the tools, their printer library, the translations (below
#                <prefix>/share/velmora, the installation's KESTALDIR), the
#                manual pages, the bash completion and KESTALDIR for login
#                shells and the systemd user session;
#   velmora-dev  the headers, static libraries, CMake package and pkg-config
#                file, for programs that add measures in-process.
# Each holds its copyright and changelog.gz in /usr/share/doc/<name> (a
# native package's changelog: the version has no Debian revision).
set(VLM_PACKAGE_MAINTAINER "Velmora maintainers <maintainers@velmora.example>" CACHE STRING
  "Maintainer of the Debian packages: name <address>")
set(VLM_COPYRIGHT_HOLDER "Velmora developers" CACHE STRING "Copyright holder named in the packages")
set(VLM_LICENSE_NAME "proprietary" CACHE STRING "License short name of the packages' copyright file")
set(VLM_LICENSE_TEXT "All rights reserved." CACHE STRING "License text of the packages' copyright file")
string(TIMESTAMP VLM_COPYRIGHT_YEARS "%Y" UTC)
# The changelog's date: SOURCE_DATE_EPOCH when set, so that a rebuild gives
# the same bytes.
string(TIMESTAMP VLM_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

foreach(package velmora velmora-dev)
  if(package STREQUAL velmora)
    set(component runtime)
  else()
    set(component dev)
  endif()
  set(doc ${CMAKE_BINARY_DIR}/package/doc/${package})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${doc}/copyright @ONLY)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${doc}/changelog @ONLY)
  file(READ ${doc}/changelog log)
  string(REGEX REPLACE "^velmora " "${package} " log "${log}")
  file(WRITE ${doc}/changelog "${log}")
  execute_process(COMMAND gzip -9nf ${doc}/changelog)
  install(FILES ${doc}/copyright ${doc}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}
    COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "Velmora")
set(CPACK_PACKAGE_CONTACT "${VLM_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VLM_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Append measures to a small file-based time-series store")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Stripped programs; their debug information goes to velmora-dbgsym.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_RUNTIME_DEBUGINFO_PACKAGE ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME velmora)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
# /etc/profile.d/velmora.sh is the admin's to change.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/conffiles)
# Description lines of at most 80 characters, as Debian wants them.
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
  "vlm_add appends one measure (time stamp, file key, up to ten values with\n running totals) to a store safely under any number of concurrent runs;\n vlm_dump reads, checks, repairs, charts and exports a store.")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME velmora-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "qt6-base-dev (>= 6.4)")
set(CPACK_COMPONENT_DEV_DESCRIPTION
  "Headers, static libraries, CMake package (find_package(Velmora)) and\n pkg-config file of the Velmora measure store and its support library.")
include(CPack)
