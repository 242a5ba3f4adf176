# The libraries for other programs. `cmake --install` puts into the prefix:
#   - the C interface: include/velmora/velmora.h, the shared library
#     libvelmora.so.1 (component lib; its libvelmora.so link in dev) and the
#     static libvelmora.a (dev), the CMake package (find_package(Velmora):
#     Velmora::velmora, Velmora::velmora_static) and pkg-config's velmora.pc
#     for the shared library. None of them needs Qt.
#   - the support library (Qt): messages with fixed exit statuses, memory,
#     paths, lines, numbers, the string table, as static libraries with their
#     headers below include/velmora/common (named "common/messages/..." as in
#     the code), the package's component `support` (find_package(Velmora
#     COMPONENTS support): Velmora::messages, Velmora::util,
#     Velmora::file_status) and velmora-support.pc.
# The store's, the printer's and the tools' own headers stay in the tree.
include(CMakePackageConfigHelpers)

set(VLM_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Velmora)
set(VLM_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/velmora)

set_target_properties(velmora PROPERTIES EXPORT_NAME velmora)
set_target_properties(velmora_static PROPERTIES EXPORT_NAME velmora_static)
install(TARGETS velmora velmora_static EXPORT VelmoraTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT lib NAMELINK_COMPONENT dev
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
install(FILES ${CMAKE_SOURCE_DIR}/include/velmora/velmora.h DESTINATION ${VLM_INSTALL_INCLUDEDIR} COMPONENT dev)
install(EXPORT VelmoraTargets NAMESPACE Velmora:: DESTINATION ${VLM_INSTALL_CMAKEDIR} COMPONENT dev)

# The support library: target -> name in the package and library file.
set(VLM_SUPPORT
  kestal_messages messages velmora_messages
  kestal_util util velmora_util
  kestal_file_status file_status velmora_file_status)
set(VLM_SUPPORT_TARGETS)
while(VLM_SUPPORT)
  list(POP_FRONT VLM_SUPPORT target export_name output_name)
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${export_name} OUTPUT_NAME ${output_name})
  list(APPEND VLM_SUPPORT_TARGETS ${target})
endwhile()
install(TARGETS ${VLM_SUPPORT_TARGETS} EXPORT VelmoraSupportTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
  INCLUDES DESTINATION ${VLM_INSTALL_INCLUDEDIR})
install(EXPORT VelmoraSupportTargets NAMESPACE Velmora:: DESTINATION ${VLM_INSTALL_CMAKEDIR} COMPONENT dev)
foreach(dir common/messages common/util)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/${dir}/ DESTINATION ${VLM_INSTALL_INCLUDEDIR}/${dir} COMPONENT dev
    FILES_MATCHING PATTERN "*.h")
endforeach()

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/VelmoraConfig.cmake.in
  ${CMAKE_BINARY_DIR}/package/VelmoraConfig.cmake INSTALL_DESTINATION ${VLM_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/VelmoraConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/VelmoraConfig.cmake ${CMAKE_BINARY_DIR}/package/VelmoraConfigVersion.cmake
  DESTINATION ${VLM_INSTALL_CMAKEDIR} COMPONENT dev)

# pkg-config: each file is written when it is installed, naming the prefix
# of that installation as it is (`cmake --install --prefix DIR`, cpack's
# /usr with its DESTDIR left out), so that includedir and libdir are plain
# paths: pkg-config leaves out the system's folders (-I/usr/include,
# -L/usr/lib/<multiarch>) only when they are named so, never as
# ${pcfiledir}/../../../include. An installation moved elsewhere, or
# packages unpacked below a folder, are named with
# `pkg-config --define-variable=prefix=DIR` (pkgconf's PKG_CONFIG_SYSROOT_DIR
# names a folder with a blank twice). A blank, tab, '#', quote or backslash
# in the prefix is escaped with a backslash, as pkg-config reads and splits
# the flags.
string(JOIN "\n" VLM_PC_INSTALL_CODE
  "block(PROPAGATE CMAKE_INSTALL_MANIFEST_FILES)"
  "  set(PROJECT_VERSION [==[${PROJECT_VERSION}]==])"
  "  set(CMAKE_INSTALL_LIBDIR [==[${CMAKE_INSTALL_LIBDIR}]==])"
  "  set(CMAKE_INSTALL_INCLUDEDIR [==[${CMAKE_INSTALL_INCLUDEDIR}]==])"
  "  set(source_dir [==[${CMAKE_SOURCE_DIR}]==])"
  [=[
  string(REGEX REPLACE "([ \t#'\"\\])" "\\\\\\1" VLM_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  foreach(pc velmora velmora-support)
    set(file "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig/${pc}.pc")
    message(STATUS "Installing: ${file}")
    configure_file("${source_dir}/cmake/${pc}.pc.in" "${file}" @ONLY
      FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${file}")
  endforeach()
endblock()]=])
install(CODE "${VLM_PC_INSTALL_CODE}" COMPONENT dev)

# The examples of the C interface, with the CMake project that builds them.
install(FILES ${CMAKE_SOURCE_DIR}/examples/CMakeLists.txt ${CMAKE_SOURCE_DIR}/examples/add_and_list.c
  ${CMAKE_SOURCE_DIR}/examples/latest_and_check.cpp
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velmora/examples COMPONENT dev)
