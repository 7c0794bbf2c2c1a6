# Small helpers shared by every folder.

# quillmere_library(<name> SOURCES ... LIBS ...): one library per folder.
function(quillmere_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# quillmere_test(<name> SOURCES ... LIBS ... [TIMEOUT s]): one GoogleTest
# executable; each test case becomes its own CTest test, listed when ctest
# runs, with TIMEOUT seconds (120 if not given) times QUILLMERE_TEST_TIME_SCALE.
function(quillmere_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * ${QUILLMERE_TEST_TIME_SCALE}")
  # Listing the tests starts the program too (with the sanitizers, a leak
  # check at its exit): CMake's 5 s is short for a loaded machine.
  math(EXPR discovery "10 * ${QUILLMERE_TEST_TIME_SCALE}")
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock quillmere_testmain)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${discovery}
    PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUILLMERE_BUILD_DIR=${PROJECT_BINARY_DIR};QUILLMERE_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# quillmere_test_timeout(<target> <seconds> <Suite.Name>...): a time limit of
# their own for the named tests of a quillmere_test, in place of the one of
# the whole executable (scaled the same way); "Suite.*" names every test of
# the suite. ctest would pass over a name it does not know, so the tests are
# looked for in the target's sources here.
function(quillmere_test_timeout target seconds)
  math(EXPR seconds "${seconds} * ${QUILLMERE_TEST_TIME_SCALE}")
  get_target_property(sources ${target} SOURCES)
  set(code "")
  foreach(source IN LISTS sources)
    file(READ "${source}" text)
    string(APPEND code "${text}")
  endforeach()
  set(content "")
  foreach(test IN LISTS ARGN)
    string(REPLACE "." ";" parts "${test}")
    list(GET parts 0 suite)
    list(GET parts 1 name)
    if(name STREQUAL "*")
      set(name "[A-Za-z0-9_]+")
    endif()
    string(REGEX MATCHALL "TEST(_F)?\\(${suite}, ${name}\\)" found "${code}")
    if(NOT found)
      message(FATAL_ERROR "${target} has no test ${test} to give a time limit of its own")
    endif()
    foreach(declaration IN LISTS found)
      string(REGEX REPLACE "TEST(_F)?\\(${suite}, ([A-Za-z0-9_]+)\\)" "${suite}.\\2" each "${declaration}")
      string(APPEND content "set_tests_properties(\"${each}\" PROPERTIES TIMEOUT ${seconds})\n")
    endforeach()
  endforeach()
  # A file of each call's own: a target may have limits of several lengths.
  string(MD5 call "${seconds};${ARGN}")
  set(file "${CMAKE_CURRENT_BINARY_DIR}/${target}_timeouts_${call}.cmake")
  file(WRITE "${file}" "${content}")
  # After the file that lists the executable's tests.
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
endfunction()

# quillmere_bundle(<target> <bundle path under the root>): installs a program as
# <path>/<Name>.app/Contents/MacOS/<Name>.
function(quillmere_bundle target dir)
  install(TARGETS ${target} RUNTIME DESTINATION "${dir}/${target}.app/Contents/MacOS")
endfunction()

# quillmere_install_flag_folder(<files>...): the installation's flag folder
# Applications/Quillmere/.guide with its files, root's (mode 0755, files
# 0644) and written only at install: what a user's programs write goes to
# ~/.Quillmere/.guide. A folder an earlier installation opened to every user
# is closed again.
function(quillmere_install_flag_folder)
  set(folder "Applications/Quillmere/.guide")
  install(DIRECTORY DESTINATION "${folder}"
    DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  install(FILES ${ARGN} DESTINATION "${folder}"
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  install(CODE "file(CHMOD \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${folder}\"
    DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)")
endfunction()
