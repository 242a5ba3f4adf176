# `cpack -G DEB` (from a configured tree): three packages, and the debug
# symbols of the programs and libraries in velmora-dbgsym and
# libvelmora1-dbgsym;
#   velmora      the tools, their printer library, the translations (below
#                <prefix>/share/velmora, the installation's KESTALDIR), the
#                manual pages, the bash completion and KESTALDIR for login
#                shells and the systemd user session;
#   libvelmora1  the C interface's shared library libvelmora.so.1, with its
#                shlibs and symbols files and the ldconfig trigger;
#   velmora-dev  the C interface's header, libvelmora.so, libvelmora.a, the
#                CMake package, the pkg-config files, velmora(3) and the
#                examples; the support library's headers and static
#                libraries (Qt), for programs that want translated messages.
# Each holds its copyright and changelog.gz in /usr/share/doc/<name> (a
# native package's changelog: the version has no Debian revision); each
# dbgsym package's /usr/share/doc/<name>-dbgsym is a link to its package's
# (debian/dbgsym_packages.cmake).
set(VLM_PACKAGE_MAINTAINER "Velmora maintainers <maintainers@velmora.example>" CACHE STRING
  "Maintainer of the Debian packages: name <address>")
set(VLM_COPYRIGHT_HOLDER "Velmora developers" CACHE STRING "Copyright holder named in the packages")
set(VLM_LICENSE_NAME "proprietary" CACHE STRING "License short name of the packages' copyright file")
set(VLM_LICENSE_TEXT "All rights reserved." CACHE STRING "License text of the packages' copyright file")
string(TIMESTAMP VLM_COPYRIGHT_YEARS "%Y" UTC)
# The changelog's date: SOURCE_DATE_EPOCH when set, so that a rebuild gives
# the same bytes.
string(TIMESTAMP VLM_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

foreach(package velmora libvelmora1 velmora-dev)
  if(package STREQUAL velmora)
    set(component runtime)
  elseif(package STREQUAL libvelmora1)
    set(component lib)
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

# The runtime package's lintian overrides, each with its reason.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/velmora.lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME velmora COMPONENT runtime)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "Velmora")
set(CPACK_PACKAGE_CONTACT "${VLM_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VLM_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime lib dev)
set(CPACK_COMPONENT_DEV_DEPENDS lib)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Stripped programs and libraries, their debug information in velmora-dbgsym
# and libvelmora1-dbgsym: CPack strips what it splits, so it is not asked
# to strip before (CPACK_STRIP_FILES), which would leave nothing to split.
set(CPACK_DEBIAN_RUNTIME_DEBUGINFO_PACKAGE ON)
# cpack's dbgsym packages are not what Debian expects (md5sums naming its
# staging folder, no copyright nor changelog, .debug files 0755): they are
# made again once cpack has made them, before it copies them out.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian/dbgsym_packages.cmake)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME velmora)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
# /etc/profile.d/velmora.sh is the admin's to change.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/conffiles)
# Description lines of at most 80 characters, as Debian wants them; the
# first is each package's own synopsis (no summary common to all is set, so
# CPack puts none before it).
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
  "Append measures to a small file-based time-series store\nvlm_add appends one measure (time stamp, file key, up to ten values with\nrunning totals) to a store safely under any number of concurrent runs;\nvlm_dump reads, checks, repairs, charts and exports a store.")

# The shared library: its shlibs file (CPack writes one only when asked for
# every package), a symbols file listing the interface (every symbol since
# this version), and the ldconfig trigger in place of
# the ldconfig calls CPack writes into postinst and postrm for a library
# below /usr/lib: naming those two scripts among the control files tells
# CPack they are given, and as they do not exist none is written.
set(VLM_DEB_LIB_CONTROL ${CMAKE_BINARY_DIR}/package/control/libvelmora1)
foreach(file shlibs symbols)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/libvelmora1/${file}.in ${VLM_DEB_LIB_CONTROL}/${file} @ONLY)
endforeach()
set(CPACK_DEBIAN_LIB_PACKAGE_NAME libvelmora1)
set(CPACK_DEBIAN_LIB_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIB_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_LIB_DEBUGINFO_PACKAGE ON)
set(CPACK_DEBIAN_LIB_PACKAGE_CONTROL_EXTRA ${VLM_DEB_LIB_CONTROL}/shlibs ${VLM_DEB_LIB_CONTROL}/symbols
  ${CMAKE_CURRENT_LIST_DIR}/debian/libvelmora1/triggers
  ${VLM_DEB_LIB_CONTROL}/absent/postinst ${VLM_DEB_LIB_CONTROL}/absent/postrm)
set(CPACK_COMPONENT_LIB_DESCRIPTION
  "Velmora measure store - C library\nlibvelmora.so.1: the C interface of the Velmora measure store. Programs\nadd measures to a store, read its records back, list the stores of a\nroot and check a store, without Qt.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME velmora-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
# The support library's static libraries need Qt's headers; the C interface
# does not.
set(CPACK_DEBIAN_DEV_PACKAGE_SUGGESTS "qt6-base-dev (>= 6.4)")
set(CPACK_COMPONENT_DEV_DESCRIPTION
  "Velmora measure store - development files\nThe C interface's header velmora/velmora.h, libvelmora.so and libvelmora.a,\nCMake package (find_package(Velmora)), pkg-config files, velmora(3) and\nexamples; the Velmora support library's headers and static libraries.")

# cpack builds what the packages hold, not the test suite: installing no
# longer builds every target first (`cmake --install` never builds; the
# `install` target of a build tool now installs what was built), and cpack
# builds vlm_package_contents, every target outside tests/ and bench/,
# before it installs.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
function(vlm_package_targets dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    if(NOT subdir MATCHES "^${CMAKE_SOURCE_DIR}/(tests|bench)(/|$)")
      vlm_package_targets(${subdir} below)
      list(APPEND found ${below})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
vlm_package_targets(${CMAKE_SOURCE_DIR} VLM_PACKAGED_TARGETS)
add_custom_target(vlm_package_contents)
add_dependencies(vlm_package_contents ${VLM_PACKAGED_TARGETS})
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/package/build_package_contents.cmake CONTENT [[
execute_process(COMMAND "@CMAKE_COMMAND@" --build "@CMAKE_BINARY_DIR@" --target vlm_package_contents
  RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "building the packages' contents failed")
endif()
]] @ONLY)
set(CPACK_INSTALL_SCRIPTS ${CMAKE_BINARY_DIR}/package/build_package_contents.cmake)
include(CPack)
