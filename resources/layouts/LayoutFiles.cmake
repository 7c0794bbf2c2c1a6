# The settings files of the keyboard layouts, made at install time from the
# factory files: Templates/<layout>.xml from Template.xml and
# DefaultApps/<layout>/ from apps/. A key stroke is stored as
# "<Qt key>:<key code>" pairs, and the key code names a place on the
# keyboard; where a layout has a letter at another place, the stroke's key
# code moves there, so that the shortcut still gives its letter.
#
# Expects QUILLMERE_LAYOUT_SOURCE (the resources folder) and
# QUILLMERE_LAYOUT_DEST (the agent's installed resources folder).

# <Qt key>:<key code on the US layout>:<key code on this layout>
set(QUILLMERE_MOVES_French "65:0:12;81:12:0;90:6:13;87:13:6;77:46:41")
set(QUILLMERE_MOVES_German "90:6:16;89:16:6")
set(QUILLMERE_MOVES_Italian "")
set(QUILLMERE_MOVES_Polish "")
set(QUILLMERE_MOVES_Russian "")
set(QUILLMERE_MOVES_Spanish "")

function(quillmere_layout_file source target moves)
  file(READ "${source}" text)
  foreach(move IN LISTS moves)
    string(REPLACE ":" ";" parts "${move}")
    list(GET parts 0 qt)
    list(GET parts 1 from)
    list(GET parts 2 to)
    # Each move is marked first, so a key moved onto the place of another
    # is not moved again by that other's move.
    string(REGEX REPLACE "([|+])${qt}:${from}([+<])" "\\1${qt}:@${to}@\\2" text "${text}")
  endforeach()
  string(REGEX REPLACE "@([0-9]+)@" "\\1" text "${text}")
  file(WRITE "${target}" "${text}")
endfunction()

set(dest "$ENV{DESTDIR}${QUILLMERE_LAYOUT_DEST}")
file(GLOB factory_apps "${QUILLMERE_LAYOUT_SOURCE}/apps/*.xml")
foreach(layout French German Italian Polish Russian Spanish)
  set(moves "${QUILLMERE_MOVES_${layout}}")
  file(MAKE_DIRECTORY "${dest}/Templates" "${dest}/DefaultApps/${layout}")
  quillmere_layout_file("${QUILLMERE_LAYOUT_SOURCE}/Template.xml" "${dest}/Templates/${layout}.xml" "${moves}")
  foreach(app IN LISTS factory_apps)
    get_filename_component(name "${app}" NAME)
    quillmere_layout_file("${app}" "${dest}/DefaultApps/${layout}/${name}" "${moves}")
  endforeach()
endforeach()
message(STATUS "Installing: the keyboard layouts' settings files in ${dest}")
