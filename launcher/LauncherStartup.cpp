#include "launcher/LauncherStartup.h"

#include "guide/FlagFiles.h"
#include "guide/MainWindow.h"
#include "platform/LogCategories.h"
#include "platform/Paths.h"
#include "platform/PrivateFolders.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QResource>
#include <QSaveFile>

namespace quill::launcher {

namespace {

void logCopied(bool copied)
{
    if (copied)
        qCDebug(lcLauncher) << "拷贝成功";
}

// Never over an existing target.
void copyFile(const QString &from, const QString &to)
{
    logCopied(QFile::copy(from, to));
}

// The agent's copy written beside the old one and renamed over it, so a
// failed copy leaves the old file whole.
void replaceFile(const QString &from, const QString &to)
{
    QFile source(from);
    QSaveFile target(to);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly)) {
        qWarning() << "Template not restored:" << source.errorString() << target.errorString();
        return;
    }
    const QByteArray data = source.readAll();
    if (source.error() != QFileDevice::NoError || target.write(data) != data.size() || !target.commit()) {
        qWarning() << "Template not restored:" << to << target.errorString();
        return;
    }
    logCopied(true);
}

void seedMissing(const QString &resources, const QString &folder)
{
    copyFile(resources + QStringLiteral("/config.xml"), folder + QStringLiteral("/config.xml"));
    copyFile(resources + QStringLiteral("/Template.xml"), folder + QStringLiteral("/Template.xml"));
    guide::copyDirectoryFiles(resources + QStringLiteral("/apps"), folder + QStringLiteral("/apps"), false);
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
