#pragma once
// What the uninstaller removes with administrator rights: a fixed list of
// entries under the install root, asked for by number only, so the elevated
// side never takes a path from anyone.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quill::uninstaller {

// The entries, in the order they are removed.
enum Entry {
    RunFlagFile,
    InstalledFlagFile,
    LaunchAgent,
    SecondDriver,
    SecondDriverFolder,
    Launcher,
    Guide,
    Agent,
    FlagFolder,
    DriverFolder,
    InstallationFolder,
    Uninstaller,
    UdevRule, // removed right after the launch agent
    EntryCount
};

// The entry's absolute path as the design names it ("/Applications/...").
QString EntryPath(int entry);

// The install root of the running executable when it runs from its
// installed bundle (<root>/Applications/Quillmere/UninstallQuillmere.app);
// empty otherwise.
QString ExecutableInstallRoot();

// Whether the installation under `root` came from the Debian package: dpkg's
// list of the package's files (in `packageDatabase`) holds this uninstaller's
// bundle under that root.
bool InstalledByPackage(const QString &root, const QString &packageDatabase);

// Removes entry `entry` under `root` recursively through folder
// descriptors: no path string below the root is used, no link is followed or
// entered (a link is removed as a link), and nothing is removed below a
// folder that users other than root (or the remover) can write, which the
// error names. True when nothing is left there (a missing entry included);
// otherwise false with the reason in `error`.
bool RemoveEntry(const QString &root, int entry, QString *error);

// The elevated side's answer to one request line (an entry number):
// "ok", or "error <reason>".
QByteArray AnswerRemoval(const QString &root, const QByteArray &request);

} // namespace quill::uninstaller
