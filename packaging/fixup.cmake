# Run by CPack on the packages it has just built (CPACK_POST_BUILD_SCRIPTS
# with CPACK_PACKAGE_FILES), before it copies them to the build folder.
#
# For a package with a shared library in the loader's folders, CPack writes a
# postinst and a postrm that only call ldconfig. Debian leaves that to the
# ldconfig trigger, which the library's package activates (its control file
# "triggers"), so such scripts are taken out again and the package is rebuilt
# as it stands otherwise.
find_program(DPKG_DEB dpkg-deb REQUIRED)
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  set(tree ${deb}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND ${DPKG_DEB} --raw-extract ${deb} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  set(changed FALSE)
  if(EXISTS ${tree}/DEBIAN/triggers)
    foreach(script postinst postrm)
      if(EXISTS ${tree}/DEBIAN/${script})
        file(READ ${tree}/DEBIAN/${script} text)
        string(REGEX REPLACE "#!/bin/sh|set -e|if \\[ \"\\$1\" = \"[a-z]+\" \\]; then|ldconfig|fi|[ \t\n]" "" rest "${text}")
        if(rest STREQUAL "")
          file(REMOVE ${tree}/DEBIAN/${script})
          set(changed TRUE)
        endif()
      endif()
    endforeach()
  endif()
  if(changed)
    execute_process(COMMAND ${DPKG_DEB} --root-owner-group -Zxz --build ${tree} ${deb}
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  endif()
  file(REMOVE_RECURSE ${tree})
endforeach()
