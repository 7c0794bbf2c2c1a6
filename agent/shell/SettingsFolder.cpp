/*
 * Decides which settings files a run uses and gets them ready. SetAsideRefusedLinks has to come
 * before PrepareSettingsFolder, because it fills in the run paths that userConfig() and
 * userTemplate() then answer. PrepareSettingsFolder takes a readable version as proof that the
 * settings file is usable: with one it only refreshes the template, without one it backs the file
 * up and puts the factory copies in place.
 */
#include "agent/shell/SettingsFolder.h"

#include "agent/store/SettingsXml.h"
#include "platform/DirectoryCopy.h"
#include "platform/LogCategories.h"
#include "platform/SmallFiles.h"

#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

namespace quill {

QString SettingsVersionOf(const QString &versionAttribute)
{
    // Without a dot the index is -1 and the text stays whole: "7" remains "7".
    const int dot = versionAttribute.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? versionAttribute.left(dot) : versionAttribute;
}

QString GetXMLFileVersion(const QString &path)
{
    if (!QFileInfo::exists(path))
        return QString();
    QDomDocument document;
    XmlReadError error;
    if (!ReadSettingsXmlFile(platform::followOwnLink(path), document, &error)) {
        qCDebug(lcAgent).nospace() << "parse file failed at line " << error.line << ",column " << error.column << ","
                           << error.message << " (" << path << ")";
        return QString();
    }
    const QDomElement root = document.documentElement();
    qCDebug(lcAgent) << root.tagName();
    // A comment or text placed first in the root is not an element and counts as no version, which
    // makes PrepareSettingsFolder replace the file.
    const QDomElement first = root.firstChild().toElement();
    if (first.isNull() || !first.hasAttribute(QStringLiteral("version")))
        return QString();
    const QString version = first.attribute(QStringLiteral("version"));
    qCDebug(lcAgent) << version;
    return SettingsVersionOf(version);
}

QString ContentsFolderOfProgramDir(const QString &programDir)
{
    QString contents = programDir;
    // "/X.app/Contents/MacOS" becomes "/X.app/Contents/": the slash before the removed name stays,
    // so none is added.
    contents.remove(QStringLiteral("MacOS"));
    if (!contents.endsWith(QLatin1Char('/')))
        contents += QLatin1Char('/');
    return contents;
}

QString SetAsideRefusedLinks(SettingsFolderPaths &paths)
{
    // The whole folder is one of this run's already.
    if (platform::settingsFolderLinkRefused(paths.home))
        return QStringLiteral("~/.Quillmere");
    const struct
    {
        QString *run;
        QString name;
    } files[] = {{&paths.runConfig, QStringLiteral("config.xml")}, {&paths.runTemplate, QStringLiteral("Template.xml")}};
    QString told;
    for (const auto &file : files) {
        const QString path = paths.userFolder() + QLatin1Char('/') + file.name;
        // Skips a file that already has a run path, one that is no link, and a link that
        // followOwnLink resolves. A link it hands back unchanged is the refused case.
        if (!file.run->isEmpty() || !QFileInfo(path).isSymLink() || platform::followOwnLink(path) != path)
            continue;
        *file.run = platform::privateRunFolder(QStringLiteral("settings")) + QLatin1Char('/') + file.name;
        qWarning("%s is not used: this run keeps its own %s with the defaults", qUtf8Printable(path),
                 qUtf8Printable(file.name));
        // Only config.xml is reported to the caller; a template set aside is just logged.
        if (file.run == &paths.runConfig)
            told = QStringLiteral("~/.Quillmere/") + file.name;
    }
    return told;
}

QString PrepareSettingsFolder(const SettingsFolderPaths &paths)
{
    const QString version = GetXMLFileVersion(paths.userConfig());
    if (!version.isEmpty()) {
        qCDebug(lcAgent) << "XmlVersion" << version;
        // Replaced whole or not at all: a failed copy keeps the user's.
        if (QFileInfo::exists(paths.bundleTemplate()))
            platform::copySmallFile(paths.bundleTemplate(), platform::followOwnLink(paths.userTemplate()));
    } else {
        qCDebug(lcAgent) << "GetConfigXMLFileVersion Error";
        // The user's file may still hold settings worth recovering by hand:
        // it is only replaced once a copy of it is kept.
        bool kept = true;
        // A missing file needs no backup, so `kept` stays true and a first start gets the factory
        // files.
        if (QFileInfo::exists(paths.userConfig())) {
            const QString backup = paths.userConfig() + QStringLiteral(".bad-")
                + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
            // The backup is taken from where the link leads, while its name is built on the path
            // in the settings folder.
            const QString mine = platform::followOwnLink(paths.userConfig());
            kept = platform::copySmallFile(mine, backup, platform::Existing::Keep, kMaxSettingsFileBytes);
            if (kept)
                qWarning("%s has no settings version; kept as %s and replaced by the factory settings",
                         qUtf8Printable(paths.userConfig()), qUtf8Printable(backup));
            else
                qWarning("%s has no settings version and could not be kept as %s; left as it is",
                         qUtf8Printable(paths.userConfig()), qUtf8Printable(backup));
        }
        // mkdir() makes one level only, so the home folder must exist. The template is copied only
        // after config.xml was, and neither is touched when the backup failed.
        if (kept && (QFileInfo(paths.userFolder()).isDir() || QDir().mkdir(paths.userFolder())))
            platform::copyFileInPlace(paths.factoryFolder() + QStringLiteral("config.xml"), paths.userConfig(), true)
                && platform::copyFileInPlace(paths.factoryFolder() + QStringLiteral("Template.xml"),
                                             paths.userTemplate(), true);
    }
    // Runs on both paths, whatever became of the copies above.
    platform::copyDirectoryFiles(paths.bundleApps(), paths.userFolder() + QStringLiteral("/apps/"), true);
    // Still the version read at the start: after a factory copy it stays empty and does not name
    // the new file's version.
    return version;
}

} // namespace quill
