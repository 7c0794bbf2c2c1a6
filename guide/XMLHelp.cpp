/*
 * Moves device settings between config.xml and the records in memory. LoadConfig finds the section
 * named after a device's key, or adds one from a template, and fills a tablet or remote record;
 * the save methods find the section again through the key kept in the record. Many elements are
 * found by position, so loading and saving have to agree on the order of children. A document read
 * with ReadConfigDocument is normally given back through WriteConfigDocument or
 * DoneWithConfigDocument, on failure paths too.
 */
#include "guide/XMLHelp.h"

#include "agent/store/XMLValues.h"
#include "guide/GlobalData.h"
#include "platform/LogCategories.h"

#include <QDebug>
#include <QRegularExpression>

#include <cstring>

namespace quill::guide {

using namespace xmlvalue;

namespace {

// The n-th child element (1 = the first); null when there are fewer.
QDomElement childElement(const QDomNode &parent, int n)
{
    QDomElement e = parent.firstChildElement();
    for (int i = 1; i < n && !e.isNull(); ++i)
        e = e.nextSiblingElement();
    return e;
}

// A device key that can stand as an element's tag ("M" and twelve
// lower-case hexadecimal digits); a garbled address never reaches the file.
bool isDeviceKey(const QString &key)
{
    // The leading letter matters because an XML tag cannot start with a digit. M0a1b2c3d4e5f
    // passes; a shorter key or one with upper-case digits does not.
    static const QRegularExpression pattern(QStringLiteral("^M[0-9a-f]{12}$"));
    return pattern.match(key).hasMatch();
}

// The length is bounded by the array, so a key that fills it without a terminating zero is not
// read past its end.
template <size_t N>
QString keyText(const char (&key)[N])
{
    return QString::fromLatin1(key, int(strnlen(key, N)));
}

// The positions pair with the pointer and value arrays in LoadConfig and SavePreferenceConfig;
// reordering the names alone would put values in the wrong fields.
const char *const kMappingFields[] = {"SX", "SY", "SW", "SH"};
const char *const kPanelFields[] = {"TX", "TY", "TW", "TH"};

} // namespace

XMLHelp::XMLHelp(const QString &configFile, const QString &templateFile)
    : quill::XMLHelp(configFile, templateFile, QString())
{
}

// Both outputs are cleared first, so a type without a template leaves them empty rather than
// holding an earlier answer.
void XMLHelp::TemplateFor(int type, QString &section, QString &element)
{
    section.clear();
    element.clear();
    if (type == 0x10 || type == 0x12 || type == 0x13 || type == 0x15) {
        section = QStringLiteral("TabletTemplate");
        element = QStringLiteral("Tablet");
    } else if (type == 0x11 || type == 0x14) {
        section = QStringLiteral("PenTabletBriskTemplate");
        element = QStringLiteral("Tablet");
    } else if (isRemoteType(type)) {
        section = QStringLiteral("RemoteTemplate");
        element = QStringLiteral("Remote");
    } else if (type == 0x30) {
        section = QStringLiteral("DisplayTabletTemplate");
        element = QStringLiteral("DisplayTablet");
    }
}

// Expects record->pTabletData to be allocated by the caller for tablet types, whereas remote
// records are created here. Returns true only when a record was filled and a needed write to the
// file succeeded.
bool XMLHelp::LoadConfig(tagDevicesXMLData *record, tagDeviceInfo device)
{
    if (!record)
        return false;
    QDomDocument document;
    QByteArray snapshot;
    if (!ReadConfigDocument(document, &snapshot))
        return false;
    QDomElement root = document.documentElement();
    QDomElement container = root.firstChildElement();
    qCDebug(lcGuide) << container.tagName();
    if (container.hasAttribute(QStringLiteral("version")))
        qCDebug(lcGuide) << container.attribute(QStringLiteral("version"));

    QString section, element;
    TemplateFor(device.DevType, section, element);
    m_GuideTemplateName = section;

    const QString key = keyText(device.MacAddr);
    qCDebug(lcGuide) << "DevName:MacAddr" << key;
    // Checked before the search, because the key may become the tag of a new element further down.
    if (!isDeviceKey(key) || container.isNull()) {
        qWarning() << "device key" << key << "is no key of a device, or config.xml has no devices; not loaded";
        DoneWithConfigDocument(document);
        return false;
    }
    // Counts the remotes listed ahead of this device, used below to number a default name. For a
    // device not yet in the file the loop runs to the end and counts them all.
    int remotesBefore = 0;
    QDomElement deviceSection;
    for (QDomElement e = container.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == key) {
            deviceSection = e;
            break;
        }
        qCDebug(lcGuide) << e.tagName();
        if (e.firstChildElement().tagName() == QLatin1String("Remote"))
            ++remotesBefore;
    }

    bool changed = false;
    if (deviceSection.isNull()) {
        QDomNode copy;
        if (!CopyFromTemplate(section, element, copy) || copy.isNull()) {
            DoneWithConfigDocument(document);
            return false;
        }
        deviceSection = document.createElement(key);
        // The template node belongs to another document, so it has to be imported, children
        // included, before it can be appended.
        deviceSection.appendChild(document.importNode(copy, true));
        container.appendChild(deviceSection);
        changed = true;
    }
    // Read after the section is settled, so found and newly added devices take the same path from
    // here on.
    const QDomElement deviceElement = deviceSection.firstChildElement();

    bool loaded = false;
    if (device.DevType >= 0x10 && device.DevType <= 0x15) {
        tagTablet_XMLData *tablet = record->pTabletData;
        if (!tablet) {
            DoneWithConfigDocument(document);
            return false;
        }
        // SavePreferenceConfig later finds the section through this key.
        putUtf8(tablet->DeviceKey, sizeof tablet->DeviceKey, key);
        qCDebug(lcGuide) << "find the xml Config:" << deviceSection.tagName();
        // Child 1 holds the capabilities and child 2 the preferences. A missing child gives a null
        // element, whose text and attributes read as empty.
        const QDomElement caps = childElement(deviceElement, 1);
        auto capability = [&caps](const char *tag) {
            return toInt16(caps.firstChildElement(QLatin1String(tag)).text());
        };
        tablet->DeviceRingNum = capability("DeviceRingNum");
        tablet->DeviceKeyNum = capability("DeviceKeyNum");
        tablet->DeviceControl = capability("DeviceControl");
        tablet->DeviceTrackPad = capability("DeviceTrackPad");

        // Within the preferences, child 1 is the screen mapping, child 2 the panel area, children
        // 3 to 6 the four plain values and child 7 the pictures.
        const QDomElement prefs = childElement(deviceElement, 2);
        const QDomElement mapping = childElement(prefs, 1);
        tablet->ScreenIndex = toInt16(mapping.attribute(kId));
        int16_t *mapped[] = {&tablet->SX, &tablet->SY, &tablet->SW, &tablet->SH};
        for (int i = 0; i < 4; ++i)
            *mapped[i] = toInt16(mapping.firstChildElement(QLatin1String(kMappingFields[i])).text());
        const QDomElement panel = childElement(prefs, 2);
        tablet->Orientation = toInt16(panel.attribute(QStringLiteral("Orientation")));
        int16_t *area[] = {&tablet->TX, &tablet->TY, &tablet->TW, &tablet->TH};
        for (int i = 0; i < 4; ++i)
            *area[i] = toInt16(panel.firstChildElement(QLatin1String(kPanelFields[i])).text());
        for (int i = 0; i < 4; ++i)
            tablet->Preferences[i] = toInt16(childElement(prefs, 3 + i).text());
        // Cleared first, so with fewer than six pictures in the file the rest stay zero.
        // PreferencesMapping::InitTablet takes a zero size as no stored place and uses the surface
        // of the drawing.
        std::memset(tablet->Pictures, 0, sizeof tablet->Pictures);
        // The picture rectangles: by name where the file names them, else
        // the seventh child.
        QDomElement pictures = prefs.firstChildElement(QStringLiteral("PictureFiles"));
        if (pictures.isNull())
            pictures = childElement(prefs, 7);
        QDomElement picture = pictures.firstChildElement();
        for (int i = 0; i < 6 && !picture.isNull(); ++i, picture = picture.nextSiblingElement()) {
            tablet->Pictures[i].X = toTruncatedInt16(picture.attribute(QStringLiteral("X")));
            tablet->Pictures[i].Y = toTruncatedInt16(picture.attribute(QStringLiteral("Y")));
            tablet->Pictures[i].W = toTruncatedInt16(picture.attribute(QStringLiteral("W")));
            tablet->Pictures[i].H = toTruncatedInt16(picture.attribute(QStringLiteral("H")));
        }
        loaded = true;
    } else if (isRemoteType(device.DevType)) {
        // Ownership passes to RemoteDataList with the append below; nothing in this method deletes
        // the record.
        auto *remote = new tagRemote_XMLData;
        std::memset(remote, 0, sizeof *remote);
        QString name = deviceElement.attribute(kName);
        // A remote without a stored name gets the default text, numbered from the second one on:
        // with no remote ahead there is no number, with two ahead the name ends in 3.
        if (name.isEmpty()) {
            name = CGlobalData::Text(QStringLiteral("Setting.item4"), QStringLiteral("My Keyvane"));
            if (remotesBefore > 0)
                name += QString::number(remotesBefore + 1);
        }
        const int rotation = toInt32(deviceElement.attribute(QStringLiteral("rotation")));
        // Only the four quarter turns 0 to 3 are accepted; another value becomes 0.
        remote->nOrientation = int16_t(rotation >= 0 && rotation <= 3 ? rotation : 0);
        remote->id = toInt16(deviceElement.attribute(kId));
        std::memcpy(remote->mac, device.mac, sizeof remote->mac);
        putUtf8(remote->DeviceKey, sizeof remote->DeviceKey, key);
        remote->present = 1;
        putUtf8(remote->name, sizeof remote->name, name);
        qCDebug(lcGuide) << "find the xml Config:" << deviceSection.tagName() << "Remote Name" << name;
        record->RemoteDataList.append(remote);
        loaded = true;
    }

    // The radial section is shared by the devices, so it is checked once per record. It is the
    // second child of the root and is filled from the template only when it has no Radial element.
    if (!record->bRadialLoaded) {
        QDomElement radialContainer = childElement(root, 2);
        if (radialContainer.firstChildElement(QStringLiteral("Radial")).isNull()) {
            QDomNode copy;
            if (radialContainer.isNull() || !CopyFromTemplate(QStringLiteral("RadialTemplate"), QStringLiteral("Radial"), copy)) {
                DoneWithConfigDocument(document);
                return false;
            }
            radialContainer.appendChild(document.importNode(copy, true));
            changed = true;
        }
        record->bRadialLoaded = true;
    }

    // Only a document that gained a section is written, and only while WriteSettings is on. The
    // bytes read at the start go along with it to WriteConfigDocument.
    if (changed && CGlobalData::WriteSettings) {
        if (!WriteConfigDocument(document, snapshot))
            return false;
    } else if (changed) {
        // The document stays lent: its additions never reach the file, and
        // the next operation reads the file afresh.
        qCDebug(lcGuide) << "config.xml: the section" << key << "is not written while the wizard is not shown";
    } else {
        DoneWithConfigDocument(document);
    }
    return loaded;
}

// On true the document is still lent, and the caller has to end with WriteConfigDocument or
// DoneWithConfigDocument; on false nothing is left to give back. The section is a handle into the
// document, so changes made through it are changes to the document.
bool XMLHelp::OpenSection(const QString &key, QDomDocument &document, QByteArray &snapshot, QDomElement &section)
{
    if (!ReadConfigDocument(document, &snapshot))
        return false;
    const QDomElement container = document.documentElement().firstChildElement();
    qCDebug(lcGuide) << "PenTableElement " << container.tagName();
    for (QDomElement e = container.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == key) {
            section = e;
            qCDebug(lcGuide) << "find the xml Config:" << key;
            return true;
        }
        qCDebug(lcGuide) << e.tagName() << key;
    }
    // Nothing to write into: the save fails and the file stays as it is.
    qWarning() << "config.xml has no section" << key << "; nothing saved";
    DoneWithConfigDocument(document);
    return false;
}

// Updates the existing elements in place, so content it does not name, such as the capabilities
// and pictures, is written back as read. The record needs the DeviceKey that LoadConfig stored.
bool XMLHelp::SavePreferenceConfig(tagDevicesXMLData *record)
{
    if (!record || !record->pTabletData)
        return false;
    const tagTablet_XMLData &t = *record->pTabletData;
    QDomDocument document;
    QByteArray snapshot;
    QDomElement section;
    if (!OpenSection(keyText(t.DeviceKey), document, snapshot, section))
        return false;
    const QDomElement prefs = childElement(section.firstChildElement(), 2);
    QDomElement mapping = childElement(prefs, 1);
    QDomElement panel = childElement(prefs, 2);
    // Checked before the first change, so a section without these elements is never partly
    // updated.
    if (mapping.isNull() || panel.isNull()) {
        qWarning() << "the section" << section.tagName() << "has no mapping; nothing saved";
        DoneWithConfigDocument(document);
        return false;
    }
    mapping.setAttribute(kId, t.ScreenIndex);
    const int16_t mapped[] = {t.SX, t.SY, t.SW, t.SH};
    for (int i = 0; i < 4; ++i)
        SetTextValue(document, mapping.firstChildElement(QLatin1String(kMappingFields[i])), int(mapped[i]));
    panel.setAttribute(QStringLiteral("Orientation"), t.Orientation);
    const int16_t area[] = {t.TX, t.TY, t.TW, t.TH};
    for (int i = 0; i < 4; ++i)
        SetTextValue(document, panel.firstChildElement(QLatin1String(kPanelFields[i])), int(area[i]));
    for (int i = 0; i < 4; ++i) {
        // Children 3 to 6, the same positions as in LoadConfig; one that is absent is skipped, not
        // created.
        const QDomElement value = childElement(prefs, 3 + i);
        if (!value.isNull())
            SetTextValue(document, value, int(t.Preferences[i]));
    }
    return WriteConfigDocument(document, snapshot);
}

// Stores name, rotation and id as attributes of the section's first child, where LoadConfig reads
// them. A default name that LoadConfig made up becomes a stored one here.
bool XMLHelp::SaveRemoteConfig(tagRemote_XMLData *remote)
{
    if (!remote)
        return false;
    QDomDocument document;
    QByteArray snapshot;
    QDomElement section;
    if (!OpenSection(keyText(remote->DeviceKey), document, snapshot, section))
        return false;
    QDomElement element = section.firstChildElement();
    // The length is limited to the array, so a name that fills it completely is still read within
    // bounds.
    element.setAttribute(kName, QString::fromUtf8(remote->name, int(strnlen(remote->name, sizeof remote->name))));
    element.setAttribute(QStringLiteral("rotation"), remote->nOrientation);
    element.setAttribute(kId, remote->id);
    return WriteConfigDocument(document, snapshot);
}

// Each part reads and writes the file on its own: a tablet with two remotes makes three rounds.
// The first failure stops the rest, but parts saved before it stay in the file.
bool XMLHelp::SaveConfig(tagDevicesXMLData *record)
{
    if (!record)
        return false;
    bool ran = false;
    if (record->pTabletData) {
        ran = true;
        if (!SavePreferenceConfig(record))
            return false;
    }
    for (tagRemote_XMLData *remote : record->RemoteDataList) {
        ran = true;
        if (!SaveRemoteConfig(remote))
            return false;
    }
    // False when there was neither a tablet nor a remote, so an empty record does not count as
    // saved.
    return ran;
}

} // namespace quill::guide
