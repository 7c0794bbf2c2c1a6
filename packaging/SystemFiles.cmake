# Run by CPack on the staged installation, before the package is made: the
# files the system reads move out of the install root to their Debian places,
# the package's documents join them, and what Linux never reads (the test
# tools, the second driver copy and the launch agent under Library/) stays
# out.
set(stage "${CPACK_TEMPORARY_DIRECTORY}")
set(root "${stage}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT EXISTS "${root}/Applications/Quillmere")
  message(FATAL_ERROR "No installation staged under ${root}")
endif()
file(MAKE_DIRECTORY "${stage}/usr/lib" "${stage}/usr/share/doc/quillmere" "${stage}/usr/share/lintian/overrides")
foreach(entry udev modules-load.d)
  file(RENAME "${root}/lib/${entry}" "${stage}/usr/lib/${entry}")
endforeach()
# The login start is a configuration file (listed in the package's
# conffiles): an administrator's change to it, such as Hidden=true, stays
# through reinstalls and upgrades. Left behind by a removal, it starts nothing:
# its TryExec names the program that went.
file(MAKE_DIRECTORY "${stage}/etc/xdg/autostart")
file(RENAME "${root}/etc/xdg/autostart/quillmere.desktop" "${stage}/etc/xdg/autostart/quillmere.desktop")
foreach(entry applications icons gnome-shell)
  file(RENAME "${root}/share/${entry}" "${stage}/usr/share/${entry}")
endforeach()
file(REMOVE_RECURSE "${root}/lib" "${root}/etc" "${root}/share" "${root}/tools" "${root}/Library")

set(source "${CPACK_QUILLMERE_SOURCE_DIR}/packaging")
configure_file("${source}/copyright" "${stage}/usr/share/doc/quillmere/copyright" COPYONLY)
configure_file("${source}/lintian-overrides" "${stage}/usr/share/lintian/overrides/quillmere" COPYONLY)
set(VERSION "${CPACK_PACKAGE_VERSION}")
configure_file("${source}/changelog" "${stage}/usr/share/doc/quillmere/changelog" @ONLY)
execute_process(COMMAND gzip -9nf "${stage}/usr/share/doc/quillmere/changelog" RESULT_VARIABLE gzipped)
if(NOT gzipped EQUAL 0)
  message(FATAL_ERROR "The changelog could not be compressed")
endif()
# Files of the package are root's and not writable by others, whatever the
# umask of the build.
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${stage}/*")
foreach(path IN LISTS staged)
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
