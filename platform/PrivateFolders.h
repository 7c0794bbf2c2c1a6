#pragma once
// Folders that hold what only this user's programs may change: the settings
// folder ~/.Quillmere and the places a program keeps files for others of
// the user's programs to read. A folder another user owns, or one that
// others may write, is never used: one log line says why, and the programs
// go on with their defaults. Nothing found there is deleted.

#include <QString>

#include <climits>

namespace quill::platform {

// Whether `path` is a folder this user owns that no one else may write
// (group-writable only for the user's own private group). A link standing
// for the folder counts by what it points to. False, with the reason in
// `why`, otherwise (a missing folder too).
bool isOwnFolder(const QString &path, QString *why = nullptr);

// The file that `path`, a name in a folder of the user's own, stands for:
// `path` itself unless a symbolic link stands there; through a link the user
// put there (or a chain of at most kMaxOwnLinks), the file at its end, as
// editors save through a link. Each link must be the user's own and stand in
// a folder of the user's own (see isOwnFolder), and the end must be the
// user's own regular file, or missing, in a folder of the user's own; every
// folder the way passes through, from "/", must be the user's or root's and
// writable by no one else (or sticky: others cannot move what is the user's
// there), and a link on the way the user's as above or root's in a folder
// only root may change. No one else can then move the file or what leads to
// it. Any other link (in, into or through a folder others may change, to
// another user's file, to a folder, a loop, a missing folder, to a path
// longer than the system opens) is not followed: one log line says why (once
// for as long as the reason stays), and the answer is `path`, which the
// settings readers and writers refuse as a link.
// The answer names the end's folder without links.
constexpr int kMaxOwnLinks = 8;
QString followOwnLink(const QString &path);

// Makes `path` (mode 0700, its parents as needed) when missing, then
// checks it as isOwnFolder does; false with one log line when it is not
// the user's own.
bool makePrivateFolder(const QString &path);

// The user's settings folder under `home`: `home`/.Quillmere when it is
// missing (its programs make it), no folder at all (they fail to make it),
// or is the user's own with only the user's own files in it (two levels
// deep); a link standing there counts as the folder it leads to, named
// without links, when it is followed as followOwnLink follows a file's link
// (the end the user's own folder, with kRoomBelowSettingsFolder below it
// within the system's limit). Otherwise a private folder of this run that
// starts empty, so the programs use their defaults, and the refused folder
// and any link to it stay as they are. The refusal is logged once per home
// folder, in one line.
QString settingsFolderIn(const QString &home);

// The room a followed settings folder leaves below it for what its programs
// keep there: a file two levels down (apps/, .guide/) whose names are as
// long as names may be, within the system's limit on a path (PATH_MAX).
constexpr int kRoomBelowSettingsFolder = 2 * (NAME_MAX + 1);

// Whether settingsFolderIn(`home`) refused the folder because the link
// standing there is not followed.
bool settingsFolderLinkRefused(const QString &home);

// The same for the home folder of homePath().
QString settingsFolder();

// The folder `name` (made when missing) in a folder of this run only,
// private to the user (`quillmere-settings-XXXXXX` in the temporary folder):
// where a program keeps its defaults in place of what it does not use. The
// program holds a lock on it while it runs, which the kernel gives up
// however the program ends; the folder goes when the program returns from
// main or calls removePrivateRunFolder, and one that outlived its program
// (killed, crashed) goes at a later start's removeStaleRunFolders.
QString privateRunFolder(const QString &name);

// Removes this program's run folder with all that is in it, entering no
// link, for an end that skips the destructors of static objects (after an
// ending signal, or the X server gone). A later privateRunFolder makes a
// new one.
void removePrivateRunFolder();

// Removes the run folders of this user's programs that ended without
// removing theirs: only folders of that name in the temporary folder, the
// user's own, and only those whose lock no running program holds. Each
// folder is looked at without following a link.
void removeStaleRunFolders();

// Where the user's programs keep what lives only while the user is logged
// in (scripts handed to the desktop, the launcher's claim): XDG_RUNTIME_DIR
// when it is the user's own, else ~/.cache/quillmere (under XDG_CACHE_HOME
// when set), made private; empty, with a log line, when neither may be used.
QString runtimeFolder();

} // namespace quill::platform
