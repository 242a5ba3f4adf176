# Installs the build into a fresh prefix: the libraries for other programs
# are the C interface and the support library alone, with the examples,
# which are built against the prefix and run (library_examples.cmake); the
# installed vlm_dump then finds the examples' store sound.
include(${CMAKE_CURRENT_LIST_DIR}/library_examples.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run_step(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

file(GLOB_RECURSE headers RELATIVE ${prefix}/include ${prefix}/include/*)
foreach(header IN LISTS headers)
  if(NOT header MATCHES "^velmora/(velmora\\.h|common/(messages|util)/[a-z_]+\\.h)$")
    message(FATAL_ERROR "an internal header is installed: include/${header}")
  endif()
endforeach()
check_lists("${headers}" "the installed headers" velmora/velmora.h velmora/common/messages/messages.h)

check_library_examples(${prefix} ${WORK_DIR})

# The pkg-config files of a prefix with a blank, a quote and a '#' in its
# name: each flag is still one word, the prefix's own folders.
set(odd_prefix "${WORK_DIR}/odd prefix/it's #1")
run_step(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${odd_prefix} --component dev)
set(odd_env PKG_CONFIG_PATH=${odd_prefix}/${LIBDIR}/pkgconfig)
check_pkg_config_flags(ARGS --cflags --libs velmora EXPECT -I${odd_prefix}/include -L${odd_prefix}/${LIBDIR}
  -lvelmora ENV ${odd_env})
check_pkg_config_support(${odd_prefix}/include/velmora ENV ${odd_env})

set(dump_env OBRAN_VLM_ROOT=${WORK_DIR}/root OBRAN_VLM_USER=example LC_ALL=C KESTALDIR=${prefix}/${KESTALDIR})
run_step(COMMAND ${prefix}/bin/vlm_dump -metric=m --check ENV ${dump_env})
run_step(COMMAND ${prefix}/bin/vlm_dump -metric=m --csv ENV ${dump_env} EXPECT_OUTPUT out)
check_matches("${out}" "17.*\n.*5.*\n.*6" "vlm_dump --csv of the examples' store")
file(REMOVE_RECURSE ${WORK_DIR})
