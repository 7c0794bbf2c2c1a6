# Run by CPack on the package it made: /opt is the system's folder, not the
# package's. Listed in the package, dpkg would try to remove it on purge and
# warn that other software's folders are still in it. preinst makes it on a
# system that lacks it.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(work "${deb}.repack")
  file(REMOVE_RECURSE "${work}")
  file(MAKE_DIRECTORY "${work}")
  execute_process(COMMAND ar x "${deb}" WORKING_DIRECTORY "${work}" RESULT_VARIABLE failed)
  file(GLOB data RELATIVE "${work}" "${work}/data.tar.*")
  file(GLOB control RELATIVE "${work}" "${work}/control.tar.*")
  if(failed OR NOT data MATCHES "^data\\.tar\\.gz$" OR NOT control)
    message(FATAL_ERROR "${deb}: not the package layout this step knows (${data})")
  endif()
  # The data archive made again from its own members but that one, in their
  # order, with their modes and times, owned by root.
  execute_process(COMMAND tar -tzf data.tar.gz WORKING_DIRECTORY "${work}" OUTPUT_VARIABLE members RESULT_VARIABLE failed)
  if(NOT failed)
    string(REGEX REPLACE "(^|\n)\\./opt/(\n|$)" "\\1" members "${members}")
    file(WRITE "${work}/members" "${members}")
    file(MAKE_DIRECTORY "${work}/data")
    execute_process(COMMAND tar -xpzf data.tar.gz -C data WORKING_DIRECTORY "${work}" RESULT_VARIABLE failed)
  endif()
  if(NOT failed)
    file(REMOVE "${work}/data.tar.gz")
    execute_process(COMMAND tar -czf data.tar.gz --format=gnu --no-recursion --owner=0 --group=0 --numeric-owner
                            -C data -T members
                    WORKING_DIRECTORY "${work}" RESULT_VARIABLE failed)
  endif()
  if(NOT failed)
    file(REMOVE "${deb}")
    execute_process(COMMAND ar rcD "${deb}" debian-binary ${control} data.tar.gz WORKING_DIRECTORY "${work}"
                    RESULT_VARIABLE failed)
  endif()
  if(failed)
    message(FATAL_ERROR "${deb}: /opt could not be left out of the package")
  endif()
  file(REMOVE_RECURSE "${work}")
endforeach()
