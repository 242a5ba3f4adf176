# check_library_examples(PREFIX WORK_DIR [MOVED]): builds the C
# interface's examples, as installed in PREFIX/share/doc/velmora/examples,
# against the libraries in PREFIX, with CMake (find_package(Velmora)) and
# with pkg-config (velmora.pc, whose flags must name PREFIX's folders as
# plain paths; with MOVED, the files name another prefix, as packages
# unpacked below a folder do, and pkg-config is told PREFIX with
# --define-variable=prefix), the C one
# with -std=c99 -Wall -Werror; runs them on a store of their own and checks
# what they print and the status codes they come to for a missing root, a
# store file that is not a regular file and a busy store; checks that the C
# program needs no Qt and that the shared library exports the interface
# alone. Uses SOURCE_DIR, SANITIZE, LIBDIR, CC and CXX.
include(${CMAKE_CURRENT_LIST_DIR}/run_step.cmake)

# Runs one example and checks its exit status; its standard output and
# error reach the caller as example_out and example_err.
function(run_example status)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ARGN}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc STREQUAL status)
    string(REPLACE ";" " " shown "${ARGN}")
    message(FATAL_ERROR "${shown}: status ${rc}, expected ${status}\n${out}\n${err}")
  endif()
  set(example_out "${out}" PARENT_SCOPE)
  set(example_err "${err}" PARENT_SCOPE)
endfunction()

# check_pkg_config_flags(ARGS arguments... EXPECT flags... ENV var=value...):
# pkg-config with those arguments in that environment gives exactly the
# flags expected, word for word as a shell splits them (none: EXPECT alone).
function(check_pkg_config_flags)
  cmake_parse_arguments(P "" "" "ARGS;EXPECT;ENV" ${ARGN})
  run_step(COMMAND pkg-config ${P_ARGS} ENV ${P_ENV} EXPECT_OUTPUT flags)
  string(STRIP "${flags}" flags)
  separate_arguments(words UNIX_COMMAND "${flags}")
  if(NOT "${words}" STREQUAL "${P_EXPECT}")
    string(REPLACE ";" " " shown "${P_ARGS}")
    message(FATAL_ERROR "pkg-config ${shown} (${P_ENV}): expected\n  '${P_EXPECT}'\ngot\n  '${words}'")
  endif()
endfunction()

# check_pkg_config_support(INCLUDE_DIR [arguments...] ENV var=value...):
# velmora-support's flags, with those further arguments to pkg-config, hold
# -IINCLUDE_DIR and no path with a '..' or '.' step.
function(check_pkg_config_support include_dir)
  cmake_parse_arguments(P "" "" "ENV" ${ARGN})
  run_step(COMMAND pkg-config ${P_UNPARSED_ARGUMENTS} --cflags --libs velmora-support ENV ${P_ENV}
    EXPECT_OUTPUT flags)
  string(STRIP "${flags}" flags)
  separate_arguments(words UNIX_COMMAND "${flags}")
  list(FIND words "-I${include_dir}" at)
  if(at EQUAL -1 OR flags MATCHES "/\\.\\.?(/| |$)")
    message(FATAL_ERROR "pkg-config velmora-support (${ARGN}): no plain -I${include_dir} in\n  ${words}")
  endif()
endfunction()

function(check_library_examples prefix work)
  cmake_parse_arguments(E "MOVED" "" "" ${ARGN})
  set(examples ${prefix}/share/doc/velmora/examples)
  set(libdir ${prefix}/${LIBDIR})
  set(flags -Wall -Werror)
  if(SANITIZE)
    list(APPEND flags -fsanitize=${SANITIZE} -fno-omit-frame-pointer)
  endif()
  string(REPLACE ";" " " flag_text "${flags}")

  # With CMake, from the installed examples folder.
  run_step(COMMAND ${CMAKE_COMMAND} -S ${examples} -B ${work}/build -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_C_FLAGS=${flag_text}
    -DCMAKE_CXX_FLAGS=${flag_text})
  run_step(COMMAND ${CMAKE_COMMAND} --build ${work}/build --verbose EXPECT_OUTPUT build_log)
  check_matches("${build_log}" "-std=c99 [^\n]*add_and_list\\.c" "the C example's compile line")
  # With pkg-config: the include and library folders of PREFIX, each a
  # plain path.
  set(pc_env PKG_CONFIG_PATH=${libdir}/pkgconfig)
  set(pc_args)
  if(E_MOVED)
    # Escaped as in a pkg-config file, so that a blank stays in its word.
    string(REGEX REPLACE "([ \t#'\"\\])" "\\\\\\1" escaped "${prefix}")
    set(pc_args --define-variable=prefix=${escaped})
  endif()
  check_pkg_config_flags(ARGS ${pc_args} --cflags velmora EXPECT -I${prefix}/include ENV ${pc_env})
  check_pkg_config_flags(ARGS ${pc_args} --libs velmora EXPECT -L${libdir} -lvelmora ENV ${pc_env})
  check_pkg_config_support(${prefix}/include/velmora ${pc_args} ENV ${pc_env})
  run_step(COMMAND pkg-config ${pc_args} --cflags --libs velmora ENV ${pc_env} EXPECT_OUTPUT pc_flags)
  string(STRIP "${pc_flags}" pc_flags)
  separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
  run_step(COMMAND ${CC} -std=c99 ${flags} ${examples}/add_and_list.c ${pc_flags} -o ${work}/add_and_list_pc)
  run_step(COMMAND ${CXX} -std=c++17 ${flags} ${examples}/latest_and_check.cpp ${pc_flags}
    -o ${work}/latest_and_check_pc)

  file(MAKE_DIRECTORY ${work}/root)
  set(run ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${libdir} OBRAN_VLM_ROOT=${work}/root OBRAN_VLM_USER=example
    LC_ALL=C)
  run_example(0 ${run} ${work}/build/add_and_list m 1700000000 17 -3)
  check_matches("${example_out}" "^1700000000 ([0-9a-f]+) src/example\\.c 17/17 -3/-3\nstore m example 2\n$"
    "the C example's first run")
  set(key ${CMAKE_MATCH_1})
  run_example(0 ${run} ${work}/add_and_list_pc m 1700000100 5 4)
  check_matches("${example_out}" "^1700000000 ${key} src/example\\.c 17/17 -3/-3\n\
1700000100 ${key} src/example\\.c 5/5 4/4\nstore m example 2\n$" "the C example through pkg-config")
  run_example(0 ${run} ${work}/build/add_and_list_static m 1700000200 6 1)
  check_matches("${example_out}" "\n1700000200 ${key} src/example\\.c 6/6 1/1\nstore m example 2\n$"
    "the C example linked statically")
  foreach(program ${work}/build/latest_and_check ${work}/latest_and_check_pc)
    run_example(0 ${run} ${program} m 2 src/example.c)
    check_matches("${example_out}" "^${key} 1700000200 6/6 1/1\nfaults 0\n$" "the C++ example")
  endforeach()

  # What the calls come to, and the text they keep, when they fail.
  run_example(3 ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${libdir} OBRAN_VLM_ROOT=${work}/nowhere LC_ALL=C
    ${work}/build/add_and_list m 0 1)
  check_matches("${example_err}" "^velmora_add: status 3\nKestal - Velmora: [^\n]*nowhere" "a missing root")
  execute_process(COMMAND mkfifo ${work}/root/fifo.example.1.vlm RESULT_VARIABLE rc)
  run_example(5 ${run} ${work}/build/add_and_list fifo 0 1)
  file(TOUCH ${work}/root/busy.example.1.lck)
  run_example(6 ${run} ${work}/build/add_and_list -wait=200 busy 0 1)
  check_matches("${example_err}" "^velmora_add: status 6\n.*Gave up waiting for lock file[ \n][^\n]*busy\\.example\\.1\\.lck"
    "a busy store")
  if(EXISTS ${work}/root/busy.example.1.vlm)
    message(FATAL_ERROR "an add to a busy store wrote its database")
  endif()

  # No Qt below the C program, nor any libvelmora below the static one; the
  # shared library exports the interface alone.
  run_step(COMMAND ldd ${work}/build/add_and_list ENV LD_LIBRARY_PATH=${libdir} EXPECT_OUTPUT needed)
  check_matches("${needed}" "libvelmora\\.so\\.1 => ${libdir}/libvelmora\\.so\\.1" "the C program's libvelmora")
  run_step(COMMAND ldd ${work}/build/add_and_list_static EXPECT_OUTPUT needed_static)
  if(needed MATCHES "[Qq]t6" OR needed_static MATCHES "[Qq]t6|libvelmora")
    message(FATAL_ERROR "the C programs need Qt or libvelmora:\n${needed}\n${needed_static}")
  endif()
  run_step(COMMAND sh ${SOURCE_DIR}/tests/capi/library_symbols_test.sh ${libdir}/libvelmora.so.1)
endfunction()
