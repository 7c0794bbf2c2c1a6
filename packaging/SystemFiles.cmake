# Run by CPack on the staged installation, before the package is made: the
# files the system reads move out of the install root to their Debian places,
# the package's documents join them, and the test tools stay out.
set(stage "${CPACK_TEMPORARY_DIRECTORY}")
set(root "${stage}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT EXISTS "${root}/Applications/Quillmere")
  message(FATAL_ERROR "No installation staged under ${root}")
endif()
file(MAKE_DIRECTORY "${stage}/usr/lib" "${stage}/usr/share/doc/quillmere" "${stage}/usr/share/lintian/overrides")
file(RENAME "${root}/lib/udev" "${stage}/usr/lib/udev")
file(REMOVE_RECURSE "${root}/lib")
file(RENAME "${root}/etc" "${stage}/etc")
foreach(entry applications icons)
  file(RENAME "${root}/share/${entry}" "${stage}/usr/share/${entry}")
endforeach()
file(REMOVE_RECURSE "${root}/share" "${root}/tools")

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
