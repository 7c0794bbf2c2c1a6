#include "launcher/LauncherStartup.h"

#include "guide/FlagFiles.h"
#include "guide/MainWindow.h"
#include "platform/DirectoryCopy.h"
#include "platform/LogCategories.h"
#include "platform/Paths.h"
#include "platform/PrivateFolders.h"
#include "platform/SmallFiles.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QResource>

namespace quill::launcher {

namespace {

void logCopied(bool copied)
{
    if (copied)
        qCDebug(lcLauncher) << "拷贝成功";
}

// Never over a file that stands there; a failed copy leaves no file.
bool copyFile(const QString &from, const QString &to)
{
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink())
        return true;
    const bool copied = platform::copySmallFile(from, to, platform::Existing::Keep);
    logCopied(copied);
    return copied;
}

// The agent's copy put in place whole or not at all (where a link the user
// put there leads): a failed copy leaves the old file as it was.
void replaceFile(const QString &from, const QString &to)
{
    logCopied(platform::copySmallFile(from, platform::followOwnLink(to)));
}

// Stops at the first file that cannot be put in place: a full disk fails
// each of them alike, and one line says so.
void seedMissing(const QString &resources, const QString &folder)
{
    copyFile(resources + QStringLiteral("/config.xml"), folder + QStringLiteral("/config.xml"))
        && copyFile(resources + QStringLiteral("/Template.xml"), folder + QStringLiteral("/Template.xml"))
        && platform::copyDirectoryFiles(resources + QStringLiteral("/apps"), folder + QStringLiteral("/apps"), false);
}

} // namespace

QString AgentContents()
{
    return platform::systemPath(QStringLiteral("/Applications/Quillmere/Driver/QuillmereAgent.app/Contents"));
}

QString ConfigurationFolder()
{
    return platform::settingsFolder();
}

bool FirstRunPending()
{
    const QFileInfo flags(guide::runFlagFile());
    return !flags.exists() && !flags.isSymLink();
}

void RegisterAgentResources()
{
    qCDebug(lcLauncher) << AgentContents();
    const QString rcc = AgentContents() + QStringLiteral("/Resources/resource.rcc");
    if (QFile::exists(rcc) && !QResource::registerResource(rcc, QString()))
        qCDebug(lcLauncher) << "The agent's resources could not be registered:" << rcc;
}

Seeding SeedConfigurationFolder()
{
    const QString resources = AgentContents() + QStringLiteral("/Resources");
    const QString folder = ConfigurationFolder();
    if (QFileInfo(folder).isDir()) {
        const QString config = folder + QStringLiteral("/config.xml");
        const QString templ = folder + QStringLiteral("/Template.xml");
        if (QFile::exists(config)) {
            if (QFile::exists(templ))
                replaceFile(resources + QStringLiteral("/Template.xml"), templ);
        } else {
            seedMissing(resources, folder);
        }
        return Seeding::Existing;
    }
    if (!QDir().mkpath(folder)) {
        qWarning() << "The settings folder" << folder << "cannot be made";
        return Seeding::CreationFailed;
    }
    qCDebug(lcLauncher) << "success HomeLocation:" << folder;
    seedMissing(resources, folder);
    return Seeding::Created;
}

} // namespace quill::launcher
