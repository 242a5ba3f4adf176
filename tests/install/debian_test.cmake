# Makes the Debian packages with cpack, checks their control data and
# contents (the dbgsym packages' too) and has lintian check each of them,
# unpacks them into a fresh root and runs an add and a dump from there, in
# English and in French; checks the pkg-config files and builds the C
# interface's examples against the unpacked library and development
# packages.
include(${CMAKE_CURRENT_LIST_DIR}/library_examples.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/root ${WORK_DIR}/store)
run_step(COMMAND ${CPACK} -G DEB -B ${WORK_DIR} --config ${BUILD_DIR}/CPackConfig.cmake)
file(GLOB runtime_deb ${WORK_DIR}/velmora_*.deb)
file(GLOB lib_deb ${WORK_DIR}/libvelmora1_*.deb)
file(GLOB dev_deb ${WORK_DIR}/velmora-dev_*.deb)
if(NOT runtime_deb OR NOT lib_deb OR NOT dev_deb)
  file(GLOB made ${WORK_DIR}/*.deb)
  message(FATAL_ERROR "expected velmora, libvelmora1 and velmora-dev packages, got: ${made}")
endif()
# The debug information of the stripped programs and libraries, a package
# as Debian wants it: a .debug file (mode 0644) for each build id the
# control data names, md5sums naming each file relative to the root with
# its right sum, and /usr/share/doc/<name>-dbgsym a link to the folder of
# the package it depends on, which holds the copyright and changelog.
foreach(pair "velmora;${runtime_deb}" "libvelmora1;${lib_deb}")
  list(GET pair 0 package)
  list(GET pair 1 package_deb)
  file(GLOB dbgsym ${WORK_DIR}/${package}-dbgsym_*.ddeb)
  if(NOT dbgsym)
    file(GLOB made ${WORK_DIR}/*.*deb)
    message(FATAL_ERROR "no ${package}-dbgsym package, got: ${made}")
  endif()
  run_step(COMMAND dpkg-deb -I ${dbgsym} EXPECT_OUTPUT info)
  check_matches("${info}" "\n Depends: ${package} \\(= [0-9.]+\\)\n" "${package}-dbgsym's dependency")
  check_matches("${info}" "\n Build-Ids: ([0-9a-f ]+)\n" "${package}-dbgsym's build ids")
  string(REPLACE " " ";" build_ids "${CMAKE_MATCH_1}")
  run_step(COMMAND dpkg-deb -c ${dbgsym} EXPECT_OUTPUT files)
  foreach(id IN LISTS build_ids)
    string(SUBSTRING ${id} 0 2 start)
    string(SUBSTRING ${id} 2 -1 rest)
    check_matches("${files}" "(^|\n)-rw-r--r-- [^\n]* \\./usr/lib/debug/\\.build-id/${start}/${rest}\\.debug\n"
      "${package}-dbgsym's debug file of ${id}, mode 0644")
  endforeach()
  if(files MATCHES "(^|\n)-[^ \n]*[xst]")
    message(FATAL_ERROR "${package}-dbgsym holds an executable file:\n${files}")
  endif()
  check_matches("${files}" "(^|\n)l[^\n]* \\./usr/share/doc/${package}-dbgsym -> ${package}\n"
    "${package}-dbgsym's documentation link")
  # Each regular file once in md5sums, by its path below the root, and
  # nothing else; the sums checked against the unpacked files.
  string(REGEX MATCHALL "(^|\n)-[^\n]* \\./[^\n]+" regular "${files}")
  list(TRANSFORM regular REPLACE ".* \\./" "")
  list(SORT regular)
  set(unpacked ${WORK_DIR}/dbgsym/${package})
  file(MAKE_DIRECTORY ${unpacked})
  run_step(COMMAND dpkg-deb -e ${dbgsym} ${unpacked}/DEBIAN)
  file(STRINGS ${unpacked}/DEBIAN/md5sums sums)
  set(listed)
  foreach(line IN LISTS sums)
    check_matches("${line}" "^[0-9a-f]+  (usr/.+)$" "${package}-dbgsym's md5sums line")
    list(APPEND listed "${CMAKE_MATCH_1}")
  endforeach()
  list(SORT listed)
  if(NOT listed STREQUAL regular OR NOT regular)
    message(FATAL_ERROR "${package}-dbgsym's md5sums list ${listed}\nits files are ${regular}")
  endif()
  run_step(COMMAND dpkg-deb -x ${dbgsym} ${unpacked})
  execute_process(COMMAND md5sum --check --quiet ${unpacked}/DEBIAN/md5sums WORKING_DIRECTORY ${unpacked}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${package}-dbgsym's md5sums do not match its files: status ${rc}\n${out}${err}")
  endif()
  # Installed beside its package, the link leads to the copyright and
  # changelog.
  run_step(COMMAND dpkg-deb -x ${package_deb} ${unpacked})
  foreach(doc copyright changelog.gz)
    if(NOT IS_SYMLINK ${unpacked}/usr/share/doc/${package}-dbgsym
        OR NOT EXISTS ${unpacked}/usr/share/doc/${package}-dbgsym/${doc})
      message(FATAL_ERROR "${package}-dbgsym installed with ${package}: no /usr/share/doc/${package}-dbgsym/${doc}")
    endif()
  endforeach()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR}/dbgsym)

run_step(COMMAND dpkg-deb -I ${runtime_deb} EXPECT_OUTPUT info)
check_matches("${info}" "Package: velmora\n" "runtime package name")
check_matches("${info}" "Depends:[^\n]*libqt6core6" "runtime dependencies")
run_step(COMMAND dpkg-deb -c ${runtime_deb} EXPECT_OUTPUT files)
check_lists("${files}" "the runtime package" ./usr/bin/vlm_add ./usr/bin/vlm_dump /velmora/libvlm_printer.so /velmora/vlm_ship
  ./usr/${KESTALDIR}/lib/locale/vlmadd_fr.qm ./usr/${KESTALDIR}/lib/locale/vlmadd_C.qm
  ./usr/share/man/man1/vlm_add.1 ./usr/share/man/man1/vlm_dump.1
  ./usr/share/bash-completion/completions/vlm_add ./usr/share/bash-completion/completions/vlm_dump)
# The shipping units, for the system and the user manager, and their
# example configuration (not a conffile: installing changes nothing).
set(units ./usr/lib/systemd/system/velmora-ship@.service ./usr/lib/systemd/system/velmora-ship@.timer
  ./usr/lib/systemd/user/velmora-ship@.service ./usr/lib/systemd/user/velmora-ship@.timer)
check_lists("${files}" "the runtime package" ${units}
  ./usr/lib/systemd/system/velmora-ship@.service.d/system.conf ./usr/${KESTALDIR}/ship.env.example)
# Off until an admin enables them: no unit linked into a .wants or
# .requires directory, nothing under /etc but the login shells' KESTALDIR,
# no maintainer script that enables or starts one.
string(REPLACE " ./etc/profile.d/velmora.sh\n" "\n" files_outside_profile "${files}")
string(REGEX REPLACE " \\./etc/(profile\\.d/)?\n" "\n" files_outside_profile "${files_outside_profile}")
if(files MATCHES "\\.(wants|requires)/" OR files_outside_profile MATCHES " \\./etc/")
  message(FATAL_ERROR "the runtime package enables a unit or installs below /etc:\n${files}")
endif()
run_step(COMMAND dpkg-deb -e ${runtime_deb} ${WORK_DIR}/control)
foreach(script postinst preinst prerm postrm)
  if(EXISTS ${WORK_DIR}/control/${script})
    file(READ ${WORK_DIR}/control/${script} text)
    if(text MATCHES "systemctl|deb-systemd-helper|deb-systemd-invoke|velmora-ship")
      message(FATAL_ERROR "the runtime package's ${script} enables or starts a unit:\n${text}")
    endif()
  endif()
endforeach()
# The one conffile is the login shells' KESTALDIR, which the admin may change.
file(READ ${WORK_DIR}/control/conffiles conffiles)
if(NOT conffiles STREQUAL "/etc/profile.d/velmora.sh\n")
  message(FATAL_ERROR "the runtime package's conffiles are not the profile.d file alone:\n${conffiles}")
endif()
# The C library's locale directory is not ours.
if(files MATCHES "\\./usr/lib/locale/")
  message(FATAL_ERROR "the runtime package writes below /usr/lib/locale:\n${files}")
endif()

# The C interface's shared library: its shlibs, its symbols (the library's
# own, each of them) and the ldconfig trigger, no maintainer script.
run_step(COMMAND dpkg-deb -I ${lib_deb} EXPECT_OUTPUT info)
check_matches("${info}" "Package: libvelmora1\n" "library package name")
check_matches("${info}" "Section: libs\n" "library package section")
if(info MATCHES "[Qq]t6")
  message(FATAL_ERROR "the library package depends on Qt:\n${info}")
endif()
run_step(COMMAND dpkg-deb -c ${lib_deb} EXPECT_OUTPUT files)
check_lists("${files}" "the library package" /libvelmora.so.1 -> libvelmora.so.1. /libvelmora.so.1.)
if(files MATCHES "libvelmora\\.so \\.|libvelmora\\.so\n|\\.a\n|/include/")
  message(FATAL_ERROR "the library package holds development files:\n${files}")
endif()
run_step(COMMAND dpkg-deb -e ${lib_deb} ${WORK_DIR}/lib_control)
file(READ ${WORK_DIR}/lib_control/shlibs shlibs)
check_matches("${shlibs}" "^libvelmora 1 libvelmora1 \\(>= [0-9.]+\\)\n?$" "the library's shlibs")
file(READ ${WORK_DIR}/lib_control/triggers triggers)
check_matches("${triggers}" "^activate-noawait ldconfig\n$" "the library's triggers")
foreach(script postinst postrm preinst prerm)
  if(EXISTS ${WORK_DIR}/lib_control/${script})
    message(FATAL_ERROR "the library package has a ${script}")
  endif()
endforeach()
run_step(COMMAND dpkg-deb -x ${lib_deb} ${WORK_DIR}/dev_root)
file(GLOB_RECURSE packaged_lib ${WORK_DIR}/dev_root/*/libvelmora.so.1)
run_step(COMMAND nm -D --defined-only ${packaged_lib} EXPECT_OUTPUT dynamic)
string(REGEX MATCHALL "[A-Za-z_0-9]+@@?VELMORA_1|VELMORA_1\n" exported "${dynamic}")
list(TRANSFORM exported REPLACE "@@?" "@")
list(TRANSFORM exported REPLACE "^VELMORA_1\n$" "VELMORA_1@VELMORA_1")
list(SORT exported)
file(STRINGS ${WORK_DIR}/lib_control/symbols listed REGEX "^ ")
list(TRANSFORM listed REPLACE "^ ([^ ]+) .*" "\\1")
list(SORT listed)
if(NOT exported STREQUAL listed)
  message(FATAL_ERROR "the symbols file lists ${listed}\nthe library exports ${exported}")
endif()

# The development package: the C interface's header, libraries, CMake
# package, pkg-config file, manual page and examples, and the support
# library; no header of the store's own.
run_step(COMMAND dpkg-deb -I ${dev_deb} EXPECT_OUTPUT info)
check_matches("${info}" "Depends:[^\n]*libvelmora1 \\(= [0-9.]+\\)" "dev package's dependency on the library")
check_matches("${info}" "Suggests:[^\n]*qt6-base-dev" "dev package's suggestion of Qt")
if(info MATCHES "Depends:[^\n]*(qt6|velmora \\()")
  message(FATAL_ERROR "the dev package depends on Qt or on the tools:\n${info}")
endif()
run_step(COMMAND dpkg-deb -c ${dev_deb} EXPECT_OUTPUT files)
check_lists("${files}" "the dev package" include/velmora/velmora.h /libvelmora.so -> libvelmora.so.1
  /libvelmora.a include/velmora/common/messages/messages.h cmake/Velmora/VelmoraConfig.cmake
  pkgconfig/velmora.pc pkgconfig/velmora-support.pc ./usr/share/man/man3/velmora.3.gz
  ./usr/share/doc/velmora/examples/add_and_list.c ./usr/share/doc/velmora/examples/latest_and_check.cpp
  ./usr/share/doc/velmora/examples/CMakeLists.txt)
if(files MATCHES "include/velmora/(store|report|printer)/")
  message(FATAL_ERROR "the dev package holds internal headers:\n${files}")
endif()
run_step(COMMAND dpkg-deb -x ${dev_deb} ${WORK_DIR}/dev_root)
# The pkg-config files name /usr as it is: pkg-config leaves out the
# system's include and library folders, so velmora's flags are -lvelmora
# alone (as they would be once the packages are installed), the support
# library's its own folder below /usr/include.
set(pc_env --unset=PKG_CONFIG_SYSROOT_DIR --unset=PKG_CONFIG_ALLOW_SYSTEM_CFLAGS
  --unset=PKG_CONFIG_ALLOW_SYSTEM_LIBS PKG_CONFIG_PATH=${WORK_DIR}/dev_root/usr/${LIBDIR}/pkgconfig)
check_pkg_config_flags(ARGS --cflags velmora EXPECT ENV ${pc_env})
check_pkg_config_flags(ARGS --libs velmora EXPECT -lvelmora ENV ${pc_env})
check_pkg_config_support(/usr/include/velmora ENV ${pc_env})
# The examples built against the unpacked root, whose prefix pkg-config is
# told.
check_library_examples(${WORK_DIR}/dev_root/usr ${WORK_DIR}/examples MOVED)

# Lintian finds no error and no warning but those the tree's list
# explains (a tag a line, its reason in a comment above it).
find_program(LINTIAN lintian)
if(NOT LINTIAN)
  message(FATAL_ERROR "lintian is not installed (scripts/test installs it)")
endif()
file(STRINGS ${SOURCE_DIR}/cmake/debian/lintian-overrides.txt accepted REGEX "^[a-z0-9]")
list(JOIN accepted "," accepted)
set(suppress)
if(accepted)
  set(suppress --suppress-tags ${accepted})
endif()
# Every package cpack made, the dbgsym ones (.ddeb) included.
file(GLOB made_packages ${WORK_DIR}/*.deb ${WORK_DIR}/*.ddeb)
execute_process(COMMAND ${LINTIAN} --fail-on none --tag-display-limit 0 ${suppress} ${made_packages}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
string(REGEX MATCHALL "(^|\n)[EW]: [^\n]*" complaints "${out}")
if(NOT rc EQUAL 0 OR complaints)
  message(FATAL_ERROR "lintian: status ${rc}\n${out}${err}")
endif()

# Unpacked, the tools run from their own places.
run_step(COMMAND dpkg-deb -x ${runtime_deb} ${WORK_DIR}/root)
set(usr ${WORK_DIR}/root/usr)
set(run_env KESTALDIR=${usr}/${KESTALDIR} OBRAN_VLM_ROOT=${WORK_DIR}/store OBRAN_VLM_USER=deb)
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${run_env} LC_ALL=C ${usr}/bin/vlm_add -metric=m -file=a.c 42
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "packaged vlm_add: status ${rc}, standard error: ${err}")
endif()
# With only what the package's profile.d file sets, sourced from the
# unpacked root in an empty environment: its KESTALDIR names the installed
# place, which here lies below the root.
file(READ ${WORK_DIR}/root/etc/profile.d/velmora.sh profile)
execute_process(COMMAND env -i /bin/sh -c ". \"$1\" && env" sh ${WORK_DIR}/root/etc/profile.d/velmora.sh
  OUTPUT_VARIABLE profile_env RESULT_VARIABLE rc)
string(REGEX MATCH "(^|\n)KESTALDIR=([^\n]*)" found "${profile_env}")
set(profile_kestaldir "${CMAKE_MATCH_2}")
if(NOT rc EQUAL 0 OR NOT profile_kestaldir STREQUAL "/usr/${KESTALDIR}")
  message(FATAL_ERROR "the profile.d file sets KESTALDIR to '${profile_kestaldir}' (status ${rc}):\n${profile}")
endif()
execute_process(COMMAND env -i KESTALDIR=${WORK_DIR}/root${profile_kestaldir} OBRAN_VLM_ROOT=${WORK_DIR}/store
    OBRAN_VLM_USER=deb ${usr}/bin/vlm_add -metric=profile 7
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
file(GLOB stored ${WORK_DIR}/store/profile*)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "" OR NOT stored)
  message(FATAL_ERROR "packaged vlm_add with the profile.d environment: status ${rc}, ${err}, store: ${stored}")
endif()
# A KESTALDIR already set is left alone.
execute_process(COMMAND env -i KESTALDIR=/elsewhere /bin/sh -c ". \"$1\" && echo \"$KESTALDIR\"" sh
    ${WORK_DIR}/root/etc/profile.d/velmora.sh OUTPUT_VARIABLE kept)
check_matches("${kept}" "^/elsewhere\n$" "the profile.d file with KESTALDIR set")
# Without it, the installed vlm_add names the installation beside it.
execute_process(COMMAND env -i ${usr}/bin/vlm_add -metric=m 1 OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
set(expected "Fatal Error: please setup KESTALDIR environment variable.\nThe installation beside this program is \
${usr}/${KESTALDIR}; to use it: export KESTALDIR='${usr}/${KESTALDIR}'\n")
if(NOT rc EQUAL 1 OR NOT err STREQUAL expected)
  message(FATAL_ERROR "packaged vlm_add without KESTALDIR: status ${rc}, standard error:\n${err}")
endif()
# The user session's KESTALDIR, as environment.d reads it.
file(READ ${usr}/lib/environment.d/60-velmora.conf session)
check_matches("${session}" "\nKESTALDIR=\\$\\{KESTALDIR:-/usr/${KESTALDIR}\\}\n" "the environment.d file")
# A message in French: the packaged printer library and translation.
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${run_env} LC_ALL=fr_FR.UTF-8 ${usr}/bin/vlm_add -metric=m x
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
check_matches("${err}" "^Erreur : la valeur numéro 1 est invalide\n$" "packaged vlm_add in French")
# vlm_dump finds its installation by itself.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=KESTALDIR OBRAN_VLM_ROOT=${WORK_DIR}/store
  OBRAN_VLM_USER=deb LC_ALL=C ${usr}/bin/vlm_dump -metric=m --csv
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "packaged vlm_dump: status ${rc}\n${out}${err}")
endif()
check_matches("${out}" "42" "packaged vlm_dump's records")
# --ship runs the packaged vlm_ship, which holds the senders: a port
# nobody listens on is tried and called unreachable (status 5).
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=KESTALDIR OBRAN_VLM_ROOT=${WORK_DIR}/store
  OBRAN_VLM_USER=deb LC_ALL=C ${usr}/bin/vlm_dump -metric=m --ship=http://127.0.0.1:1/write?db=t --to=influxdb
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 5)
  message(FATAL_ERROR "packaged vlm_dump --ship: status ${rc}\n${out}${err}")
endif()
check_matches("${err}" "could not be reached at each of 3 tries: no connection" "packaged vlm_ship's verdict")

# The units as the managers read them. The user manager's pair is the
# system manager's, byte for byte.
file(READ ${usr}/lib/systemd/system/velmora-ship@.service service)
check_matches("${service}" "\nExecStart=\"/usr/bin/vlm_dump\" " "the unit's vlm_dump, the package's")
foreach(unit velmora-ship@.service velmora-ship@.timer)
  file(SHA256 ${usr}/lib/systemd/system/${unit} system_digest)
  file(SHA256 ${usr}/lib/systemd/user/${unit} user_digest)
  if(NOT system_digest STREQUAL user_digest)
    message(FATAL_ERROR "the system's and the user's ${unit} differ")
  endif()
endforeach()
find_program(ANALYZE systemd-analyze)
if(ANALYZE)
  # The system manager's pair with its drop-in, inside the unpacked root
  # (ExecStart's /usr/bin/vlm_dump is the package's): the root lends the
  # host's targets the units name (timers.target, network-online.target).
  file(GLOB host_targets /usr/lib/systemd/system/*.target)
  file(COPY ${host_targets} DESTINATION ${usr}/lib/systemd/system)
  execute_process(COMMAND ${ANALYZE} verify --man=no --root=${WORK_DIR}/root
      velmora-ship@builder.service velmora-ship@builder.timer
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
    message(FATAL_ERROR "systemd-analyze verify of the system units: status ${rc}\n${out}${err}")
  endif()
  # The user manager's: it takes no other root, so its ExecStart is looked
  # for on this machine, where the package need not be installed; that
  # complaint alone is allowed then.
  file(MAKE_DIRECTORY ${WORK_DIR}/runtime)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_RUNTIME_DIR=${WORK_DIR}/runtime
      ${ANALYZE} --user verify --man=no
      ${usr}/lib/systemd/user/velmora-ship@.service ${usr}/lib/systemd/user/velmora-ship@.timer
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  set(complaints "${out}${err}")
  if(NOT EXISTS /usr/bin/vlm_dump)
    string(REGEX REPLACE "[^\n]*Command /usr/bin/vlm_dump is not executable[^\n]*\n?" "" complaints
      "${complaints}")
    set(rc 0)
  endif()
  if(NOT rc EQUAL 0 OR NOT complaints STREQUAL "")
    message(FATAL_ERROR "systemd-analyze --user verify of the user units: status ${rc}\n${out}${err}")
  endif()
else()
  message(STATUS "systemd-analyze is not installed: the units are not verified")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
