#pragma once
// Folders that hold what only this user's programs may change: the settings
// folder ~/.Quillmere and the places a program keeps files for others of
// the user's programs to read. A folder another user owns, or one that
// others may write, is never used: one log line says why, and the programs
// go on with their defaults. Nothing found there is deleted.

#include <QString>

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
// another user's file, to a folder, a loop, a missing folder) is not
// followed: one log line says why (once for as long as the reason stays),
// and the answer is `path`, which the settings readers and writers refuse as
// a link.
// The answer names the end's folder without links.
constexpr int kMaxOwnLinks = 8;
QString followOwnLink(const QString &path);

// Makes `path` (mode 0700, its parents as needed) when missing, then
// checks it as isOwnFolder does; false with one log line when it is not
// the user's own.
bool makePrivateFolder(const QString &path);

// The user's settings folder under `home`: `home`/.Quillmere when it is
// missing (its programs make it), no folder at all (they fail to make it),
// or is the user's own with only the user's
// own files in it (two levels deep); otherwise a private folder of this run
// that starts empty, so the programs use their defaults. The refusal is
// logged once per home folder.
QString settingsFolderIn(const QString &home);

// The same for the home folder of homePath().
QString settingsFolder();

// The folder `name` (made when missing) in a folder of this run only,
// private to the user, which goes when the program ends: where a program
// keeps its defaults in place of what it does not use.
QString privateRunFolder(const QString &name);

// Where the user's programs keep what lives only while the user is logged
// in (scripts handed to the desktop, the launcher's claim): XDG_RUNTIME_DIR
// when it is the user's own, else ~/.cache/quillmere (under XDG_CACHE_HOME
// when set), made private; empty, with a log line, when neither may be used.
QString runtimeFolder();

} // namespace quill::platform
