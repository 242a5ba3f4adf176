# run_step(COMMAND args... [ENV var=value...] [EXPECT_OUTPUT var])
# Runs a command and fails the test with its output when it does not end
# with status 0; stores its standard output in the variable given.
function(run_step)
  cmake_parse_arguments(S "" "EXPECT_OUTPUT" "COMMAND;ENV" ${ARGN})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${S_ENV} ${S_COMMAND}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " shown "${S_COMMAND}")
    message(FATAL_ERROR "${shown}: status ${rc}\n${out}\n${err}")
  endif()
  if(S_EXPECT_OUTPUT)
    set(${S_EXPECT_OUTPUT} "${out}" PARENT_SCOPE)
  endif()
endfunction()

# check_matches(TEXT REGEX WHAT); the first group's match reaches the caller
# as CMAKE_MATCH_1.
function(check_matches text regex what)
  if(NOT text MATCHES "${regex}")
    message(FATAL_ERROR "${what}: expected to match\n  ${regex}\ngot\n${text}")
  endif()
  set(CMAKE_MATCH_1 "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# check_lists(TEXT WHAT PATH...): each PATH occurs in TEXT (a package's or an
# installation's file list); the first one missing fails the test.
function(check_lists text what)
  foreach(path IN LISTS ARGN)
    string(FIND "${text}" "${path}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${what} lacks ${path}:\n${text}")
    endif()
  endforeach()
endfunction()
