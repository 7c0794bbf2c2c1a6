#pragma once
// Where the system's files live. Every absolute path of the installed layout
// ("/Applications/Quillmere/...", "/Library/...") is taken under one install
// root: QUILLMERE_ROOT when set (tests and `make run` keep everything in a
// folder of their own), otherwise the folder the running program is installed
// under. "~" is $HOME.

#include <QString>

namespace quill::platform {

// The install root of a program installed at `executablePath`: the part
// before "/Applications/Quillmere/" or "/Library/" ("" for "/"); a null string
// when the path lies in neither.
QString installRootOf(const QString &executablePath);

// The install root, without a trailing slash ("" for "/"): QUILLMERE_ROOT,
// otherwise the running program's own; null when neither is known.
QString installRoot();

// Whether `program` knows its install root. An installed program that does
// not has said so on standard error, with the path it tried, and must end.
bool locateInstallation(const char *program);

// A system path ("/Applications/Quillmere/Driver") under the install root.
QString systemPath(const QString &absolutePath);

// The user's home folder ($HOME).
QString homePath();

// A path that may start with "~/" (home) or "/" (system), resolved.
QString resolvePath(const QString &path);

// The executable of a bundle: <bundle>/Contents/MacOS/<name without .app>.
QString bundleExecutable(const QString &bundlePath);

// The resources folder of a bundle: <bundle>/Contents/Resources.
QString bundleResources(const QString &bundlePath);

// The bundle that holds the running executable, when it runs from one;
// empty otherwise.
QString currentBundle();

// The running program's resources folder: its bundle's when it runs from one,
// otherwise QUILLMERE_RESOURCES_DIR, otherwise the folder of the executable.
QString currentResources();

} // namespace quill::platform
