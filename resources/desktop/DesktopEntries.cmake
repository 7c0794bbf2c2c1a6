# Run at install time: the menu and autostart entries open the launcher as it
# lies under the install prefix. Exec takes the path quoted, so a root with
# spaces stays one argument.
set(QUILLMERE_LAUNCHER_EXEC
  "\"${QUILLMERE_ENTRY_PREFIX}/Applications/Quillmere/Quillmere.app/Contents/MacOS/Quillmere\"")
foreach(pair "quillmere.desktop.in;share/applications/quillmere.desktop"
             "quillmere-autostart.desktop.in;etc/xdg/autostart/quillmere.desktop")
  list(GET pair 0 source)
  list(GET pair 1 target)
  set(destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${target}")
  message(STATUS "Installing: ${destination}")
  configure_file("${QUILLMERE_ENTRY_SOURCE}/${source}" "${destination}" @ONLY)
endforeach()
