# Run at install time: the menu entries and the login start open the
# programs as they lie under the install prefix. Exec takes the path quoted,
# so a root with spaces stays one argument; TryExec takes it as it is, and a
# desktop skips an entry whose program is gone.
set(QUILLMERE_APPLICATIONS "${QUILLMERE_ENTRY_PREFIX}/Applications/Quillmere")
set(QUILLMERE_LAUNCHER_PATH "${QUILLMERE_APPLICATIONS}/Quillmere.app/Contents/MacOS/Quillmere")
set(QUILLMERE_LAUNCHER_EXEC "\"${QUILLMERE_LAUNCHER_PATH}\"")
set(QUILLMERE_UNINSTALLER_PATH "${QUILLMERE_APPLICATIONS}/UninstallQuillmere.app/Contents/MacOS/UninstallQuillmere")
set(QUILLMERE_UNINSTALLER_EXEC "\"${QUILLMERE_UNINSTALLER_PATH}\"")
foreach(pair "quillmere.desktop.in;share/applications/quillmere.desktop"
             "quillmere-uninstall.desktop.in;share/applications/quillmere-uninstall.desktop"
             "quillmere-autostart.desktop.in;etc/xdg/autostart/quillmere.desktop")
  list(GET pair 0 source)
  list(GET pair 1 target)
  set(destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${target}")
  message(STATUS "Installing: ${destination}")
  configure_file("${QUILLMERE_ENTRY_SOURCE}/${source}" "${destination}" @ONLY)
endforeach()
