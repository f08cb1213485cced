# Run by CPack (CPACK_POST_BUILD_SCRIPTS) once the packages are made. CMake 3.25 writes the debug
# package's md5sums with the absolute paths of its staging folder, makes the .debug files
# executable, leaves its folders as the umask made them and gives the package no documentation
# folder. Repack it as dh_strip would have made it: relative md5sums, folders 755 and files 644,
# a Source field, and /usr/share/doc/tockbell-dbgsym pointing at tockbell's. dpkg-deb takes its
# times from SOURCE_DATE_EPOCH when that is set (scripts/package sets it).
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "-dbgsym_[^/]*\\.d?deb$")
    continue()
  endif()
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${tree}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb could not unpack ${package}")
  endif()

  file(GLOB_RECURSE debug_files LIST_DIRECTORIES false RELATIVE "${tree}" "${tree}/usr/*")
  list(SORT debug_files)
  set(md5sums "")
  foreach(file IN LISTS debug_files)
    file(MD5 "${tree}/${file}" sum)
    string(APPEND md5sums "${sum}  ${file}\n")
  endforeach()
  file(WRITE "${tree}/DEBIAN/md5sums" "${md5sums}")

  # Source ties the two packages together, as in Debian's own debug packages; lintian needs it
  # to see that the documentation link stays within one source.
  file(READ "${tree}/DEBIAN/control" control)
  if(NOT control MATCHES "(^|\n)Source:")
    string(REGEX REPLACE "(^|\n)(Package: [^\n]*\n)" "\\1\\2Source: ${CPACK_PACKAGE_NAME}\n" control "${control}")
    file(WRITE "${tree}/DEBIAN/control" "${control}")
  endif()

  file(MAKE_DIRECTORY "${tree}/usr/share/doc")
  file(CREATE_LINK "${CPACK_PACKAGE_NAME}" "${tree}/usr/share/doc/${CPACK_PACKAGE_NAME}-dbgsym"
       SYMBOLIC)

  # CPack staged the folders with the modes the umask gave; every folder and file here gets the
  # modes Debian's tools give, whatever the umask was.
  file(GLOB_RECURSE entries LIST_DIRECTORIES true "${tree}/*")
  foreach(entry IN ITEMS "${tree}" LISTS entries)
    if(IS_SYMLINK "${entry}")
      continue()
    endif()
    file(CHMOD "${entry}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
         DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                               WORLD_READ WORLD_EXECUTE)
  endforeach()

  execute_process(COMMAND dpkg-deb --root-owner-group --build "${tree}" "${package}"
                  OUTPUT_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb could not repack ${package}")
  endif()
  file(REMOVE_RECURSE "${tree}")
endforeach()
