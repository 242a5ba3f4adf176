# The libraries for other programs: `cmake --install` puts the static
# libraries, their headers (below include/velmora, named from the top of the
# source tree as in the code: "store/vlm_store.h"), a CMake package
# (find_package(Velmora CONFIG REQUIRED): Velmora::store, Velmora::messages,
# Velmora::util, ...) and a pkg-config file (velmora.pc) into the prefix.
include(CMakePackageConfigHelpers)

set(VLM_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Velmora)
set(VLM_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/velmora)

# Target -> name in the package (Velmora::<name>) and library file.
set(VLM_EXPORTED
  kestal_messages messages velmora_messages
  kestal_util util velmora_util
  kestal_file_status file_status velmora_file_status
  vlm_report report velmora_report
  vlm_console console velmora_console
  vlm_store store_core velmora_store)
set(VLM_EXPORTED_TARGETS)
while(VLM_EXPORTED)
  list(POP_FRONT VLM_EXPORTED target export_name output_name)
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${export_name} OUTPUT_NAME ${output_name})
  list(APPEND VLM_EXPORTED_TARGETS ${target})
endwhile()

# Velmora::store: the store with the Qt printer its messages go through.
add_library(vlm_store_package INTERFACE)
target_link_libraries(vlm_store_package INTERFACE vlm_store vlm_console)
set_target_properties(vlm_store_package PROPERTIES EXPORT_NAME store)

install(TARGETS ${VLM_EXPORTED_TARGETS} vlm_store_package EXPORT VelmoraTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
  INCLUDES DESTINATION ${VLM_INSTALL_INCLUDEDIR})
install(EXPORT VelmoraTargets NAMESPACE Velmora:: DESTINATION ${VLM_INSTALL_CMAKEDIR} COMPONENT dev)

foreach(dir common/messages common/util report store)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/${dir}/ DESTINATION ${VLM_INSTALL_INCLUDEDIR}/${dir} COMPONENT dev
    FILES_MATCHING PATTERN "*.h")
endforeach()
# Of printer/, what the console library holds.
install(FILES ${CMAKE_SOURCE_DIR}/printer/console_output.h ${CMAKE_SOURCE_DIR}/printer/message_qt.h
  ${CMAKE_SOURCE_DIR}/printer/qt_printer.h DESTINATION ${VLM_INSTALL_INCLUDEDIR}/printer COMPONENT dev)

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/VelmoraConfig.cmake.in
  ${CMAKE_BINARY_DIR}/package/VelmoraConfig.cmake INSTALL_DESTINATION ${VLM_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/VelmoraConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/VelmoraConfig.cmake ${CMAKE_BINARY_DIR}/package/VelmoraConfigVersion.cmake
  DESTINATION ${VLM_INSTALL_CMAKEDIR} COMPONENT dev)

# pkg-config: the prefix is found from the file's own place, so that the
# installation can be moved.
file(RELATIVE_PATH VLM_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${CMAKE_SOURCE_DIR}/cmake/velmora.pc.in ${CMAKE_BINARY_DIR}/package/velmora.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/package/velmora.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
