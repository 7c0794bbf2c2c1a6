#pragma once
// Applications as the desktop lists them: the .desktop entries of the
// system and of the user. An application here is its executable; an entry
// names it by its Exec line.

#include <QString>
#include <QStringList>

namespace quill::platform {

// The folders that hold the desktop entries: the user's own
// (~/.local/share/applications, or under XDG_DATA_HOME) first, then
// /usr/share/applications.
QStringList applicationFolders();

// The absolute path of the executable that the desktop entry at `path`
// starts: the first word of its Exec line in the [Desktop Entry] group
// (quotes removed), looked up in PATH when it is a bare name. Empty, with a
// log line, when the file is no such entry or its program cannot be found.
QString desktopEntryExecutable(const QString &path);

// The application a user chose in a file chooser: the executable of a
// desktop entry, the file itself when it is an executable file (or one of
// this system's own bundle folders), else empty.
QString chosenApplication(const QString &path);

} // namespace quill::platform
