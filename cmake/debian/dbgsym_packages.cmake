# Run by cpack once it has made the packages (CPACK_POST_BUILD_SCRIPTS),
# before it copies them to the output folder: each debug symbols package
# (.ddeb) is unpacked and made again with dpkg-deb so that it is what Debian
# expects of one (what debhelper's dh_strip makes):
#   - md5sums names each file relative to the package's root (cpack writes
#     the absolute path of its own staging folder, which no installed system
#     has);
#   - /usr/share/doc/<name>-dbgsym is a symbolic link to <name>, the folder
#     of the package whose debug symbols it holds, with its copyright and
#     changelog: Debian allows such a link when the package depends on the
#     other one, as the dbgsym package does (<name> of the same version);
#     files of its own there would not be debug files, which an
#     automatically built debug package may not hold;
#   - the .debug files are data, mode 0644 (objcopy keeps the mode of the
#     program they were split from);
#   - Installed-Size counts what the package now holds, as dpkg-gencontrol
#     counts it: each regular file in KiB rounded up, one for any other entry.
# The other control fields, the file name, the debug files' bytes and the
# compression stay those cpack chose; running it again changes nothing more.
# Uses CPACK_PACKAGE_FILES (every package cpack made; those not ending in
# .ddeb are left alone) and CPACK_TOPLEVEL_DIRECTORY.

find_program(VLM_DPKG_DEB dpkg-deb)
find_program(VLM_AR ar)
if(NOT VLM_DPKG_DEB OR NOT VLM_AR)
  message(FATAL_ERROR "making the debug symbols packages needs dpkg-deb and ar")
endif()

# vlm_dbgsym_compression(PACKAGE_FILE OUT): dpkg-deb's -Z name of the
# compression of the package's data member.
function(vlm_dbgsym_compression package_file out)
  execute_process(COMMAND ${VLM_AR} t ${package_file} OUTPUT_VARIABLE members RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${package_file}: not an ar archive (ar t: status ${rc})")
  endif()
  if(members MATCHES "(^|\n)data\\.tar\\.gz\n")
    set(${out} gzip PARENT_SCOPE)
  elseif(members MATCHES "(^|\n)data\\.tar\\.xz\n")
    set(${out} xz PARENT_SCOPE)
  elseif(members MATCHES "(^|\n)data\\.tar\\.zst\n")
    set(${out} zstd PARENT_SCOPE)
  elseif(members MATCHES "(^|\n)data\\.tar\n")
    set(${out} none PARENT_SCOPE)
  else()
    message(FATAL_ERROR "${package_file}: a data member dpkg-deb cannot write again:\n${members}")
  endif()
endfunction()

# vlm_dbgsym_remake(PACKAGE_FILE WORK): remakes one .ddeb in place, unpacked
# below WORK (removed afterwards).
function(vlm_dbgsym_remake package_file work)
  vlm_dbgsym_compression(${package_file} compression)
  file(REMOVE_RECURSE ${work})
  get_filename_component(parent ${work} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  execute_process(COMMAND ${VLM_DPKG_DEB} --raw-extract ${package_file} ${work}
    ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-deb --raw-extract ${package_file}: status ${rc}\n${err}")
  endif()
  file(READ ${work}/DEBIAN/control control)
  if(NOT control MATCHES "(^|\n)Package: ([^\n]+)\n")
    message(FATAL_ERROR "${package_file}: its control file names no package:\n${control}")
  endif()
  set(name ${CMAKE_MATCH_2})
  string(REGEX REPLACE "-dbgsym$" "" debugged "${name}")
  string(REGEX REPLACE "[.+]" "\\\\\\0" debugged_pattern "${debugged}")
  if(debugged STREQUAL name OR NOT control MATCHES "(^|\n)Depends: ([^\n]*, )?${debugged_pattern} \\(= ")
    message(FATAL_ERROR "${package_file}: ${name} does not depend on the package whose symbols it holds:\n${control}")
  endif()
  file(MAKE_DIRECTORY ${work}/usr/share/doc)
  file(REMOVE_RECURSE ${work}/usr/share/doc/${name})
  file(CREATE_LINK ${debugged} ${work}/usr/share/doc/${name} SYMBOLIC)

  # Modes: folders 0755, files 0644, whatever the umask under which the
  # package was unpacked; the control folder and files as dpkg-deb wants them.
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE ${work} ${work}/*)
  list(SORT entries)
  set(md5sums "")
  set(installed_kib 0)
  foreach(entry IN LISTS entries)
    set(path ${work}/${entry})
    if(IS_SYMLINK ${path})
      math(EXPR installed_kib "${installed_kib} + 1")
    elseif(IS_DIRECTORY ${path})
      file(CHMOD ${path} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
        WORLD_READ WORLD_EXECUTE)
      if(NOT entry MATCHES "^DEBIAN$")
        math(EXPR installed_kib "${installed_kib} + 1")
      endif()
    else()
      file(CHMOD ${path} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
      if(NOT entry MATCHES "^DEBIAN/")
        file(MD5 ${path} digest)
        string(APPEND md5sums "${digest}  ${entry}\n")
        file(SIZE ${path} size)
        math(EXPR installed_kib "${installed_kib} + (${size} + 1023) / 1024")
      endif()
    endif()
  endforeach()
  file(WRITE ${work}/DEBIAN/md5sums "${md5sums}")
  string(REGEX REPLACE "(^|\n)Installed-Size: [0-9]+\n" "\\1Installed-Size: ${installed_kib}\n" control
    "${control}")
  file(WRITE ${work}/DEBIAN/control "${control}")

  execute_process(COMMAND ${VLM_DPKG_DEB} --root-owner-group -Z${compression} --build ${work} ${package_file}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-deb --build ${package_file}: status ${rc}\n${out}${err}")
  endif()
  file(REMOVE_RECURSE ${work})
  message(STATUS "Debug symbols package made again (relative md5sums, /usr/share/doc link, modes): ${name}")
endfunction()

foreach(package_file IN LISTS CPACK_PACKAGE_FILES)
  if(package_file MATCHES "\\.ddeb$")
    get_filename_component(base ${package_file} NAME)
    vlm_dbgsym_remake(${package_file} ${CPACK_TOPLEVEL_DIRECTORY}/dbgsym/${base})
  endif()
endforeach()
