# `cpack -G DEB` (from a configured and built tree): two packages,
#   velmora      the tools, their printer library, the translations (below
#                <prefix>/share/velmora, the installation's KESTALDIR), the
#                manual pages and the bash completion;
#   velmora-dev  the headers, static libraries, CMake package and pkg-config
#                file, for programs that add measures in-process.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "Velmora")
set(CPACK_PACKAGE_CONTACT "Velmora developers <velmora-dev@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Append measures to a small file-based time-series store")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME velmora)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
  "vlm_add appends one measure (time stamp, file key, up to ten values with running totals) to a\n store safely under any number of concurrent runs; vlm_dump reads, checks, repairs, charts\n and exports a store.")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME velmora-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "qt6-base-dev (>= 6.4)")
set(CPACK_COMPONENT_DEV_DESCRIPTION
  "Headers, static libraries, CMake package (find_package(Velmora)) and pkg-config file\n of the Velmora measure store and its support library.")
include(CPack)
