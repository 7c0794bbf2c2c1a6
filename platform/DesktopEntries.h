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

// What an entry's Exec line may expand its field codes to: %i gives
// "--icon <icon>" (nothing without an icon), %c the name, %k the entry's
// own path.
struct ExecFields
{
    QString icon;
    QString name;
    QString entryPath;
};

// The argument vector of an Exec value as the desktop-entry rules read it:
// the string escapes (\s \n \t \r \\) undone, words split on blanks, double
// quotes grouping a word in which \" \` \$ \\ stand for the character, and
// field codes expanded: %f %F %u %U (no files are handed over) and the
// deprecated %d %D %n %N %v %m removed, %i %c %k from `fields`, %% a
// percent sign. False, with one log line, for an unclosed quote or an empty
// line.
bool execArguments(const QString &exec, const ExecFields &fields, QStringList &arguments);

// The program and arguments that the desktop entry at `path` starts: its
// Exec line in the [Desktop Entry] group, read through the small-file
// reader (no link, pipe or device, a size bound). The program is an
// absolute executable path, or a bare name found in PATH; a relative path
// with a slash is refused. False, with one log line, when nothing may start.
struct DesktopCommand
{
    QString program;
    QStringList arguments;
};
bool desktopEntryCommand(const QString &path, DesktopCommand &command);

// The absolute path of the executable that the desktop entry at `path`
// starts (the program of desktopEntryCommand). Empty, with a log line, when
// the file is no such entry or its program cannot be found.
QString desktopEntryExecutable(const QString &path);

// The application a user chose in a file chooser: the executable of a
// desktop entry, the file itself when it is an executable file (or one of
// this system's own bundle folders), else empty.
QString chosenApplication(const QString &path);

} // namespace quill::platform
