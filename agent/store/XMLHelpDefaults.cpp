// Per-application defaults: the files of the apps folder, read into
// CGlobalData::PreDefaultAppMap and copied into new profiles.

#include "agent/store/GlobalData.h"
#include "agent/store/RemoteProfileReader.h"
#include "agent/store/XMLHelp.h"
#include "agent/store/SettingsXml.h"
#include "agent/store/XMLValues.h"
#include "platform/LogCategories.h"
#include "platform/PrivateFolders.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace quill {

using namespace xmlvalue;

namespace {

// Defaults are looked up by a name that is first reduced to a shared file name, then checked, and
// only then joined to the folder. One file can hold a Tablet, a DisplayTablet and a Remote
// section, and the two lookup methods each copy one section into a record the caller owns.
// LoadDefaultAppConfig runs these lookups for every .xml file name in the apps folder and keeps
// the results under lower-case names. The lookups clear the record they fill, so a caller sets its
// own fields, such as the path, afterwards.
const QString kXmlSuffix = QStringLiteral(".xml");

// Several releases of one application share one defaults file.
QString adjustedDefaultsName(const QString &name)
{
    if (name.contains(QLatin1String("Painter 20"))) {
        // The pattern needs the year and the bitness: "Painter 2019 x64" becomes "Painter", while
        // "Painter 2019" alone is returned unchanged.
        static const QRegularExpression painter(QStringLiteral("Painter 20+(\\d)(\\d)+ x(64|86)"));
        return painter.match(name).hasMatch() ? QStringLiteral("Painter") : name;
    }
    if (name.contains(QLatin1String("Rebelle")))
        return QStringLiteral("Rebelle");
    return name;
}

// A defaults name comes from an application's name, which anyone can choose:
// it must name a file inside the apps folder and nothing else.
bool isSafeDefaultsName(const QString &name)
{
    // Both kinds of separator are refused on every platform. The two dots are looked for anywhere,
    // so a name like "a..b" is refused too.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.contains(QLatin1String("..")) && !name.contains(QChar(0));
}

QString defaultsFilePath(const QString &folder, const QString &name)
{
    // A folder given as "apps" or "apps/" leads to the same "apps/Maya.xml".
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + name + kXmlSuffix;
}

// Reads and parses one defaults file; false (logged) when it is missing or
// cannot be read.
bool readDefaultsFile(const QString &path, QDomDocument &document)
{
    if (!QFileInfo(path).isFile()) {
        qCDebug(lcAgent) << path << "is not Exist.";
        return false;
    }
    XmlReadError error;
    if (!ReadSettingsXmlFile(platform::followOwnLink(path), document, &error)) {
        qCDebug(lcAgent) << "parse file failed at line" << error.line << ",column" << error.column << "," << error.message;
        qWarning() << "defaults file" << path << "not read, at line" << error.line << "column" << error.column
                   << ":" << error.message;
        return false;
    }
    return true;
}

// The first child of the root with this tag; later ones are ignored.
QDomElement findSection(const QDomDocument &document, const QString &tag)
{
    return document.documentElement().firstChildElement(tag);
}

} // namespace

// The comparison is case-sensitive and finds the text anywhere in the name, so "Adobe Photoshop
// 2023" gives "Photoshop". A name that no rule matches comes back unchanged.
QString XMLHelp::ConvertApplicationNameToConfigName(const QString &name)
{
    struct Rule
    {
        const char *contains;
        const char *configName;
    };
    // Tried in this order; the first that occurs in the name decides.
    static const Rule rules[] = {
        {"CLIP STUDIO PAINT", "CLIPStudioPaint"},
        {"Adobe Photoshop", "Photoshop"},
        {"SketchBook", "SketchBookPro"},
        {"Corel Painter", "Painter"},
        {"Maya", "Maya"},
        {"ZBrush", "ZBrush"},
        {"Adobe Illustrator", "Illustrator"},
        {"Harmony", "HarmonyEssentials"},
        {"Substance", "Substance Painter"},
        {"Storyboard", "StoryboardPro"},
        {"Rebelle", "Rebelle"},
    };
    for (const Rule &rule : rules) {
        if (name.contains(QLatin1String(rule.contains)))
            return QString::fromLatin1(rule.configName);
    }
    return name;
}

QString XMLHelp::DefaultsNameOfApplication(const QString &path)
{
    // Only the part before the first dot counts: "Maya.exe" gives "Maya", and "tool.v2.exe" gives
    // "tool".
    return ConvertApplicationNameToConfigName(QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0));
}

// A true result means that the file held the wanted section, even if that section had no profile
// in it. On false, the record is untouched if the arguments or the name were refused, but cleared
// if the file or the section was not found.
bool XMLHelp::FindCopyDefaultTabeltConfig(const QString &name, const QString &folder,
                                          tagAppTabletConfigNode *node, bool display)
{
    if (name.isEmpty() || !node || folder.isEmpty())
        return false;
    const QString configName = adjustedDefaultsName(name);
    if (!isSafeDefaultsName(configName)) {
        qWarning() << "no defaults looked up for" << name << ": not a plain file name";
        return false;
    }

    zeroRecord(*node);
    QDomDocument document;
    if (!readDefaultsFile(defaultsFilePath(folder, configName), document))
        return false;
    const QDomElement section =
        findSection(document, display ? QStringLiteral("DisplayTablet") : QStringLiteral("Tablet"));
    if (section.isNull())
        return false;

    // The section's first child element is the profile, whatever its tag. If there is none, the
    // loop ends at once and the record stays cleared.
    const QDomElement profile = section.firstChildElement();
    for (QDomElement e = profile.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        ReadTabletProfileChild(e, *node, ProfileSource::DefaultsFile);
    return true;
}

bool XMLHelp::FindCopyDefaultRemoteConfig(const QString &name, const QString &folder,
                                          tagRemoteAppConfigNode *node)
{
    if (name.isEmpty() || !node || folder.isEmpty())
        return false;
    // Unlike in the tablet lookup, the record is cleared before the name is checked, so a refused
    // name also leaves it empty.
    zeroRecord(*node);
    const QString configName = adjustedDefaultsName(name);
    if (!isSafeDefaultsName(configName)) {
        qWarning() << "no defaults looked up for" << name << ": not a plain file name";
        return false;
    }

    QDomDocument document;
    if (!readDefaultsFile(defaultsFilePath(folder, configName), document))
        return false;
    const QDomElement section = findSection(document, QStringLiteral("Remote"));
    if (section.isNull())
        return false;

    // The record was cleared above, so an empty key text leaves the key's
    // data empty either way.
    ReadRemoteProfile(section.firstChildElement(), *node, EmptyKeyText::Keep);
    return true;
}

// False means only that no apps folder is set. Files that cannot be used are skipped, and the
// result is true even if none was loaded.
bool XMLHelp::LoadDefaultAppConfig()
{
    if (m_AppsFolder.isEmpty())
        return false;

    // Files only, hidden ones excluded, in the file system's order.
    const QStringList files = QDir(m_AppsFolder).entryList(QDir::Files, QDir::Unsorted);
    for (const QString &file : files) {
        if (!file.endsWith(kXmlSuffix))
            continue;
        const QString base = file.left(file.indexOf(kXmlSuffix));

        auto entry = std::make_shared<tagPreDefaultAppNode>();
        entry->pTablet = std::make_shared<tagAppTabletConfigNode>();
        // Cleared here as well, because the lookup returns before its own clearing when it refuses
        // the name.
        zeroRecord(*entry->pTablet);
        if (!FindCopyDefaultTabeltConfig(base, m_AppsFolder, entry->pTablet.get(), false))
            continue;
        // Set after the lookup, which would otherwise wipe it. It holds the folder, not the file's
        // own path.
        putUtf8(entry->pTablet->path, m_AppsFolder);

        entry->pDisplayTablet = std::make_shared<tagAppTabletConfigNode>();
        zeroRecord(*entry->pDisplayTablet);
        // The DisplayTablet section is optional: without it the entry keeps a cleared record with
        // an empty path, not a null pointer. A missing Tablet or Remote section drops the whole
        // entry.
        if (FindCopyDefaultTabeltConfig(base, m_AppsFolder, entry->pDisplayTablet.get(), true))
            putUtf8(entry->pDisplayTablet->path, m_AppsFolder);

        entry->pRemote = std::make_shared<tagRemoteAppConfigNode>();
        zeroRecord(*entry->pRemote);
        if (!FindCopyDefaultRemoteConfig(base, m_AppsFolder, entry->pRemote.get()))
            continue;
        putUtf8(entry->pRemote->path, m_AppsFolder);

        // Lookups in this map need a lower-case name. Files whose names differ only in case share
        // a key, and the one listed last replaces the others.
        CGlobalData::PreDefaultAppMap.insert(base.toLower(), entry);
    }
    return true;
}

} // namespace quill
