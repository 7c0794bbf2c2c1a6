// Tablet application profiles: the default, common and App profile elements
// of a tablet element (children 3 to 5), and the savers that write them.

#include "agent/store/AppPathBound.h"
#include "agent/store/GlobalData.h"
#include "agent/store/RecordArena.h"
#include "agent/store/XMLHelp.h"
#include "agent/store/XMLValues.h"
#include "platform/LogCategories.h"

#include <QDebug>
#include <QSet>

#include <algorithm>
#include <cstring>

namespace quill {

using namespace xmlvalue;

namespace {

const QString kK = QStringLiteral("K");
const QString kColor = QStringLiteral("color");
const QString kTablePC = QStringLiteral("TablePC");
const QString kLargePen = QStringLiteral("LargePen");
const QString kThinPen = QStringLiteral("ThinPen");

bool isDisplayType(uint8_t type)
{
    return type == 48 || type == 50;
}

void putPath(tagAppTabletConfigNode &profile, const QString &path)
{
    if (path.toUtf8().size() >= int(sizeof profile.path))
        qWarning() << "application path of" << path.toUtf8().size() << "bytes cut to fit the profile";
    putUtf8(profile.path, path);
}

// The text of an App's first path child: the application it belongs to.
QString appPath(const QDomNode &app)
{
    return app.firstChildElement(kPath).text();
}

// The profiles in a stable order: as the application list has them, then any
// others by name. New App elements are appended in this order.
QStringList orderedProfileKeys(const TabletProfileHash &profiles)
{
    QStringList keys;
    QSet<QString> seen;
    for (const QString &path : qAsConst(CGlobalData::g_Applist)) {
        if (profiles.contains(path) && !seen.contains(path)) {
            keys << path;
            seen.insert(path);
        }
    }
    QStringList rest;
    for (auto it = profiles.cbegin(); it != profiles.cend(); ++it) {
        if (!seen.contains(it.key()))
            rest << it.key();
    }
    std::sort(rest.begin(), rest.end());
    return keys + rest;
}

void writeColor(QDomElement e, const tagAppTabletConfigNode &profile)
{
    e.setAttribute(QStringLiteral("id"), QString::number(profile.ColorId));
    e.setAttribute(QStringLiteral("colorbright"), QString::number(profile.ColorBright));
}

} // namespace

// ---------------------------------------------------------------- reading

void XMLHelp::ReadTabletProfileChild(const QDomElement &child, tagAppTabletConfigNode &profile,
                                     ProfileSource source)
{
    const QString tag = child.tagName();
    if (tag == kLargePen) {
        ReadPenNode(child, profile.LargePen, false);
    } else if (tag == kThinPen) {
        ReadPenNode(child, profile.ThinPen, true);
    } else if (tag == kK) {
        // Items are matched by position, whatever their tag; each K starts at
        // item 0 again.
        int index = 0;
        int ignored = 0;
        for (QDomElement item = child.firstChildElement(); !item.isNull(); item = item.nextSiblingElement()) {
            if (index >= kProfileKeyCount) {
                ++ignored;
                continue;
            }
            tagKeyItemNode &key = profile.Keys[index++];
            key.id = toInt16(item.attribute(QStringLiteral("id")));
            key.Actid = toInt16(item.attribute(QStringLiteral("Actid")));
            if (source != ProfileSource::App) {
                key.Motid = toInt16(item.attribute(QStringLiteral("Motid")));
                key.Show = toInt16(item.attribute(QStringLiteral("Show"))) != 0 ? 1 : 0;
            }
            // An empty text is an assignment without data: a reload must not
            // keep the data of the assignment the key had before.
            const QString text = item.text();
            if (text.toUtf8().size() >= int(sizeof key.data))
                qWarning() << "key item" << index - 1 << "holds" << text.toUtf8().size()
                           << "bytes of assignment data; cut to fit its field";
            putUtf8(key.data, text);
        }
        if (ignored > 0)
            qWarning() << "a profile's K element has" << kProfileKeyCount + ignored << "items; the profile holds"
                       << kProfileKeyCount << "and the rest are ignored";
    } else if (tag == kColor) {
        profile.ColorId = toInt16(child.attribute(QStringLiteral("id")));
        profile.ColorBright = toInt16(child.attribute(QStringLiteral("colorbright")));
    } else if (tag == kTablePC) {
        const int16_t value = toInt16(child.text());
        profile.TablePC = (source == ProfileSource::App ? value == 1 : value != 0) ? 1 : 0;
    }
}

bool XMLHelp::LoadTabletProfiles(const QDomNode &defaultProfile, const QDomNode &commonProfile,
                                 const QDomNode &appContainer, tagTablet_XMLData *tablet, uint8_t deviceType)
{
    if (!tablet)
        return false;

    for (QDomElement e = defaultProfile.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        ReadTabletProfileChild(e, tablet->DefaultAppConfig, ProfileSource::Default);
    for (QDomElement e = commonProfile.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        ReadTabletProfileChild(e, tablet->CommonAppConfig, ProfileSource::Common);

    qCDebug(lcAgent) << "confAppSize :" << appContainer.childNodes().count()
             << "globalAppSize:" << CGlobalData::g_Applist.size();

    AppPathBound bound("a tablet's application profiles");
    const QSet<QString> listed(CGlobalData::g_Applist.cbegin(), CGlobalData::g_Applist.cend());
    // Every profile is of a listed application, so the list (up to the
    // bound) says how many records the load makes; past them (Apps repeating
    // a path) records come from the heap.
    RecordArena<tagAppTabletConfigNode> records(size_t(std::min(int(listed.size()), kMaxAppPaths)));
    bool first = true;
    for (QDomElement app = appContainer.firstChildElement(); !app.isNull(); app = app.nextSiblingElement()) {
        TabletProfilePtr profile;
        QString path;
        for (QDomElement child = app.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            const bool isPath = child.tagName() == kPath;
            if (!profile) {
                // Children before the path have no profile to go into.
                if (!isPath)
                    continue;
                path = child.text();
                if (path.isEmpty() || !listed.contains(path)
                    || !bound.admits(tablet->AppConfigs.contains(path), tablet->AppConfigs.size()))
                    break;
                profile = records.make();
                if (first) {
                    qCDebug(lcAgent) << "stAppConfigPtr init";
                    first = false;
                }
                // Profiles are not chained through Next: a profile a page
                // still holds after a reload would point at one since freed.
                tablet->LastAppConfig = profile;
                putPath(*profile, path);
                continue;
            }
            if (!isPath)
                ReadTabletProfileChild(child, *profile, ProfileSource::App);
        }
        if (profile)
            tablet->AppConfigs.insert(path, profile);
    }

    // Listed applications without an App element: from their defaults file
    // when there is one, else as a copy of the common profile. From then on
    // the profile is the application's own: it gets its App, and a later
    // change of the common profile leaves it as it is.
    bool added = false;
    for (const QString &path : qAsConst(CGlobalData::g_Applist)) {
        if (path.isEmpty() || tablet->AppConfigs.contains(path) || !bound.admits(false, tablet->AppConfigs.size()))
            continue;
        TabletProfilePtr profile = records.make();
        if (!FindCopyDefaultTabeltConfig(DefaultsNameOfApplication(path), m_AppsFolder, profile.get(),
                                         isDisplayType(deviceType)))
            std::memcpy(static_cast<void *>(profile.get()), &tablet->CommonAppConfig, sizeof *profile);
        profile->Next = nullptr;
        putPath(*profile, path);
        tablet->AppConfigs.insert(path, profile);
        added = true;
    }
    return added;
}

// ---------------------------------------------------------------- saving

namespace {

// Key writer: the profile's key items into a K element, by position. Motid
// and Show are the template's and stay as they are.
void writeKeys(XMLHelp &store, QDomDocument &document, const QDomElement &k,
               const tagAppTabletConfigNode &profile)
{
    int index = 0;
    for (QDomElement item = k.firstChildElement(); !item.isNull() && index < kProfileKeyCount;
         item = item.nextSiblingElement(), ++index) {
        const tagKeyItemNode &key = profile.Keys[index];
        item.setAttribute(QStringLiteral("id"), QString::number(key.id));
        item.setAttribute(QStringLiteral("Actid"), QString::number(key.Actid));
        store.SetTextValue(document, item, fromUtf8(key.data));
    }
}

} // namespace

bool XMLHelp::SaveTabletProfiles(tagDevicesXMLData *record, unsigned char deviceType, TabletSave what)
{
    QDomDocument document;
    QByteArray original;
    // The tablet savers make no separate check of the path: an empty one
    // fails at the open.
    if (!ReadConfigDocument(document, &original, false))
        return false;

    QDomElement container = document.documentElement().firstChildElement();
    qCDebug(lcAgent) << "PenTableElement " << container.tagName();

    tagTablet_XMLData *tablet = record ? record->pTabletData.get() : nullptr;
    if (!tablet) {
        qWarning() << "tablet settings not saved: the record holds no tablet";
        return false;
    }
    if (container.firstChildElement().isNull()) {
        qWarning() << "tablet settings not saved:" << m_ConfigFile << "holds no device";
        return false;
    }

    QString templateName;
    QString groupName;
    if (TemplateForDevice(deviceType, templateName, groupName) && groupName != QLatin1String("Remote"))
        m_TemplateName = templateName;

    const QString elementName = DeviceElementName(tablet->MacAddr, deviceType);
    QDomElement deviceElement = FindDeviceElement(container, elementName);
    if (deviceElement.isNull()) {
        // Nothing of this device can be stored; saying so lets the caller
        // know the settings were not kept.
        qWarning() << "tablet settings not saved: no element" << elementName << "in" << m_ConfigFile;
        SetError(m_ConfigFile, QStringLiteral("no device element %1").arg(elementName));
        return false;
    }
    qCDebug(lcAgent) << "find the xml Config:" << deviceElement.tagName();

    const QDomNode tabletNode = deviceElement.firstChild();
    const QDomNode capabilities = tabletNode.firstChild();
    const QDomNode preferences = capabilities.nextSibling();
    const QDomNode defaultProfile = preferences.nextSibling();
    const QDomNode commonProfile = defaultProfile.nextSibling();
    QDomNode appContainer = commonProfile.nextSibling();

    const tagAppTabletConfigNode &common = tablet->CommonAppConfig;
    if (what == TabletSave::Profiles) {
        QDomElement tabletElement = tabletNode.toElement();
        if (!tabletElement.isNull()) {
            tabletElement.setAttribute(QStringLiteral("name"), fromUtf8(tablet->Name));
            tabletElement.setAttribute(QStringLiteral("notes"), fromUtf8(tablet->Notes));
        }
    }
    // The default profile element is the factory's and never written.
    for (QDomElement e = commonProfile.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        switch (what) {
        case TabletSave::Profiles:
            if (tag == kK)
                writeKeys(*this, document, e, common);
            else if (tag == kColor)
                writeColor(e, common);
            else if (tag == kTablePC)
                SetTextValue(document, e, flagText(common.TablePC != 0));
            break;
        case TabletSave::LargePen:
            if (tag == kLargePen)
                WritePenNode(document, e, common.LargePen, false);
            break;
        case TabletSave::ThinPen:
            if (tag == kThinPen)
                WritePenNode(document, e, common.ThinPen, true);
            break;
        }
    }

    // App elements of applications without a profile go. Until the
    // application list is loaded the profiles in memory say nothing about
    // which applications are listed, so nothing is removed then.
    if (AppListLoaded()) {
        QDomElement app = appContainer.firstChildElement();
        while (!app.isNull()) {
            QDomElement next = app.nextSiblingElement();
            if (!tablet->AppConfigs.contains(appPath(app)))
                appContainer.removeChild(app);
            app = next;
        }
    }

    // Of two App elements with the same path only the first is written.
    QHash<QString, QDomElement> appsByPath;
    for (QDomElement app = appContainer.firstChildElement(); !app.isNull(); app = app.nextSiblingElement()) {
        const QString path = appPath(app);
        if (!appsByPath.contains(path))
            appsByPath.insert(path, app);
    }

    QDomNode templateApp;
    for (const QString &path : orderedProfileKeys(tablet->AppConfigs)) {
        const TabletProfilePtr profile = tablet->AppConfigs.value(path);
        if (!profile)
            continue;
        QDomElement app = appsByPath.value(path);
        // A new App holds the template's values until written: all of the
        // profile goes into it, whichever part this saver is for.
        const bool whole = app.isNull();
        if (app.isNull()) {
            if (templateApp.isNull()
                && (!CopyFromTemplate(m_TemplateName, kApp, templateApp) || templateApp.isNull())) {
                qWarning() << "tablet settings not saved: no App template in" << m_TemplateName;
                return false;
            }
            const QDomNode appended = appContainer.appendChild(document.importNode(templateApp, true));
            if (appended.isNull()) {
                qCDebug(lcAgent) << "copyAppNode TabletTemplate App failed";
                qWarning() << "tablet settings not saved: the tablet element of" << elementName
                           << "has no application container";
                SetError(m_ConfigFile, QStringLiteral("no application container in %1").arg(elementName));
                return false;
            }
            app = appended.toElement();
        }

        for (QDomElement e = app.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            const QString tag = e.tagName();
            if (tag == kPath)
                SetTextValue(document, e, path);
            else if (tag == kLargePen)
                WritePenNode(document, e, profile->LargePen, false);
            else if (tag == kThinPen)
                WritePenNode(document, e, profile->ThinPen, true);
            else if (tag == kK)
                writeKeys(*this, document, e, *profile);
            else if ((whole || what == TabletSave::Profiles) && tag == kColor)
                writeColor(e, *profile);
            else if ((whole || what == TabletSave::Profiles) && tag == kTablePC)
                SetTextValue(document, e, flagText(profile->TablePC != 0));
        }
    }

    return WriteConfigDocument(document, original);
}

bool XMLHelp::SavePenTabletConfig(tagDevicesXMLData *record, unsigned char deviceType)
{
    return SaveTabletProfiles(record, deviceType, TabletSave::Profiles);
}

} // namespace quill
