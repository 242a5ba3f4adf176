# Installs the build into a fresh prefix, builds examples/add_and_read
# against it twice (through the CMake package and through pkg-config), runs
# both on one store and checks the store with the installed vlm_dump.
include(${CMAKE_CURRENT_LIST_DIR}/run_step.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/root)
set(prefix ${WORK_DIR}/prefix)
run_step(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

set(flags)
if(SANITIZE)
  set(flags -fsanitize=${SANITIZE} -fno-omit-frame-pointer)
endif()
string(REPLACE ";" " " flag_text "${flags}")
run_step(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/add_and_read -B ${WORK_DIR}/build
  -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_CXX_FLAGS=${flag_text})
run_step(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/build)

set(store_env OBRAN_VLM_ROOT=${WORK_DIR}/root OBRAN_VLM_USER=example LC_ALL=C)
run_step(COMMAND ${WORK_DIR}/build/add_and_read m 1700000000 17 -3 ENV ${store_env} EXPECT_OUTPUT out)
check_matches("${out}" "^1700000000 ([0-9a-f]+) 17/17 -3/-3\n$" "first measure")
set(key ${CMAKE_MATCH_1})

# The same program through pkg-config.
run_step(COMMAND pkg-config --cflags --libs velmora ENV PKG_CONFIG_PATH=${prefix}/${LIBDIR}/pkgconfig
  EXPECT_OUTPUT pc_flags)
string(STRIP "${pc_flags}" pc_flags)
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
run_step(COMMAND ${CXX} -std=c++17 ${flags} ${SOURCE_DIR}/examples/add_and_read/main.cpp ${pc_flags}
  -o ${WORK_DIR}/add_and_read_pc)
run_step(COMMAND ${WORK_DIR}/add_and_read_pc m 1700000100 5 4 ENV ${store_env} EXPECT_OUTPUT out)
check_matches("${out}" "^1700000000 ${key} 17/17 -3/-3\n1700000100 ${key} 5/5 4/4\n$" "second measure")

# The installed vlm_dump finds both records and a sound store.
set(dump_env ${store_env} KESTALDIR=${prefix}/${KESTALDIR})
run_step(COMMAND ${prefix}/bin/vlm_dump -metric=m --check ENV ${dump_env} EXPECT_OUTPUT out)
run_step(COMMAND ${prefix}/bin/vlm_dump -metric=m --csv ENV ${dump_env} EXPECT_OUTPUT out)
check_matches("${out}" "17.*\n.*5" "vlm_dump --csv")
file(REMOVE_RECURSE ${WORK_DIR})
