/*
 * Answers the guide's questions about the system it runs on: the language, installed applications,
 * display area and running processes. Most answers come from the platform layer. The longest path
 * is GetDefaultAllAppPaths, which turns the profile files in the settings folder into application
 * names, scans the applications folder for bundles that match, and appends their paths to the
 * shared g_Applist.
 */
#include "guide/MacDriverHandleClass.h"

#include "agent/devicelink/OketSystemBridge.h"
#include "guide/FlagFiles.h"
#include "guide/GlobalData.h"
#include "platform/Displays.h"
#include "platform/LogCategories.h"
#include "platform/Opener.h"
#include "platform/Paths.h"
#include "platform/PrivateFolders.h"
#include "platform/Processes.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMutex>

namespace quill::guide {

// Only the first preferred language counts. If "zh-Hans-CN" is unknown as a whole, "zh-Hans" is
// tried; for "fr-CA" the second try is "fr". When both fail, the answer is English.
QString GuideLanguageName(const QStringList &preferredLanguages)
{
    if (preferredLanguages.isEmpty())
        return QStringLiteral("English");
    const QString first = preferredLanguages.first();
    qCDebug(lcGuide) << "currentLanguage:" << first;
    QString name = LanguageNameForCode(first);
    // The guide drops the last three characters only (es-419 stays unknown).
    if (name.isEmpty() && first.size() > 3)
        name = LanguageNameForCode(first.left(first.size() - 3));
    return name.isEmpty() ? QStringLiteral("English") : name;
}

QString ApplicationNameOfProfile(const QString &baseName)
{
    static const struct
    {
        const char *contains;
        const char *name;
    } table[] = {
        {"CLIPStudioPaint", "CLIP STUDIO PAINT"}, {"Maya", "Maya.app"},     {"SketchBookPro", "SketchBook"},
        {"HarmonyEssentials", "Harmony"},          {"Corel Painter", "Painter"}, {"StoryboardPro", "Storyboard"},
        {"Substance Painter", "Substance Painter"},
    };
    // The first entry contained in the name wins, so "Maya2024" becomes "Maya.app". A name that
    // matches no entry is returned unchanged.
    for (const auto &entry : table) {
        if (baseName.contains(QLatin1String(entry.contains)))
            return QLatin1String(entry.name);
    }
    return baseName;
}

bool MacDriverHandleClass::GetQuillmereGuideRun() const
{
    return !platform::processes().findByName(QStringLiteral("QuillmereGuide")).isEmpty();
}

// The pointer stays valid for the life of the process: each name's bytes are stored once in a
// static table and never removed, even if the language changes later.
const char *MacDriverHandleClass::GetSystemLanguage() const
{
    static QMutex lock;
    static QHash<QString, QByteArray> names;
    const QString name = GuideLanguageName(QLocale::system().uiLanguages());
    QMutexLocker locker(&lock);
    auto it = names.find(name);
    if (it == names.end())
        it = names.insert(name, name.toUtf8());
    return it->constData();
}

QStringList MacDriverHandleClass::ScanApplications(const QString &folder, int depth) const
{
    QStringList found;
    // The starting folder is depth 0, so bundles are found up to two folders below it, as in
    // /Applications/A/B/X.app.
    if (depth > 2)
        return found;
    const QFileInfo info(folder);
    if (!info.exists() || !info.isDir())
        return found;
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder.left(folder.size() - 1) : folder;
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &name : entries) {
        if (name == QLatin1String("Utilities") || name == QLatin1String("Wacom Tablet.localized")
            || name == QLatin1String("PenTablet"))
            continue;
        // A bundle is recorded and not searched. Anything else is passed down, and a plain file
        // comes back empty from the isDir test.
        if (name.endsWith(QLatin1String(".app")))
            found << base + QLatin1Char('/') + name;
        else
            found << ScanApplications(base + QLatin1Char('/') + name + QLatin1Char('/'), depth + 1);
    }
    return found;
}

QStringList MacDriverHandleClass::getAllApplicationPaths(const QString &folder) const
{
    return ScanApplications(folder, 0);
}

void MacDriverHandleClass::GetDefaultAllAppPaths()
{
    m_AppNames.clear();
    const QDir apps(platform::settingsFolder() + QStringLiteral("/apps/"));
    for (const QString &file : apps.entryList(QDir::Files, QDir::Unsorted)) {
        const int dot = file.lastIndexOf(QLatin1Char('.'));
        const QString name = ApplicationNameOfProfile(dot < 0 ? file : file.left(dot));
        // An empty name has to be kept out, because contains() is true for an empty string and the
        // name would match every application.
        if (!name.isEmpty())
            m_AppNames << name;
    }
    const QString applications = platform::systemPath(QStringLiteral("/Applications"));
    for (const QString &path : getAllApplicationPaths(applications + QLatin1Char('/'))) {
        const QString last = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        for (const QString &name : m_AppNames) {
            if (!last.contains(name))
                continue;
            // ZBrush has to start the bundle's name: "ZBrush.app" is taken, "Uninstall ZBrush.app"
            // is not.
            if (name != QLatin1String("ZBrush") || last.startsWith(name))
                CGlobalData::g_Applist << path;
            // The first matching name settles the bundle, even when the ZBrush test rejects it, so
            // one scan adds a path at most once.
            break;
        }
    }
}

QRect MacDriverHandleClass::getAllScreenFrame() const
{
    platform::DisplayInfo list[10];
    // Capped at the array's size in case the returned count is larger.
    const int n = std::min(platform::displays().onlineDisplays(list, 10), 10);
    QRect all;
    for (int i = 0; i < n; ++i)
        all = all.united(QRect(int(list[i].x), int(list[i].y), int(list[i].width), int(list[i].height)));
    return all;
}

void MacDriverHandleClass::openLocationApp(const char *path) const
{
    if (path)
        platform::openPath(platform::resolvePath(QString::fromUtf8(path)));
}

void MacDriverHandleClass::SaveGuideOpenConfig(int layout) const
{
    // The full qualification reaches the free function; the bare name would find this method and
    // call it without end.
    quill::guide::SaveGuideOpenConfig(layout);
}

} // namespace quill::guide
