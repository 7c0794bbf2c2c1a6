#include "agent/store/XMLHelp.h"

#include "agent/store/GlobalData.h"
#include "agent/store/SettingsXml.h"
#include "agent/store/XMLValues.h"
#include "common/Bytes.h"
#include "common/SanitizerLocks.h"
#include "platform/LogCategories.h"
#include "platform/PrivateFolders.h"
#include "platform/SmallFiles.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

namespace quill {

using namespace xmlvalue;

namespace {

bool isTabletType(uint8_t type)
{
    return (type >= 16 && type <= 31) || type == 48 || type == 50;
}

bool isRemoteType(uint8_t type)
{
    return type == 32 || type == 33;
}

// What the store knows of each device type: its template element and group
// element in Template.xml, and, for pen tablets and pen displays, the
// translation key and English text of the name a device without one gets.
struct DeviceKind
{
    uint8_t first;
    uint8_t last;
    const char *templateName; // null: no template
    const char *group;
    const char *nameKey;      // null: not a tablet part
    const char *nameFallback;
    bool display;             // counted, and numbered with "_", among pen displays
};

const DeviceKind kDeviceKinds[] = {
    {16, 16, "TabletTemplate", "Tablet", "Common.PenTabletTarn", "Pen Tablet Tarn", false},
    {17, 17, "PenTabletBriskTemplate", "Tablet", "Common.PenTabletBrisk", "Pen Tablet Brisk", false},
    {18, 18, "TabletTemplate", "Tablet", "Common.PenTabletVale", "Pen Tablet Vale", false},
    {19, 19, "TabletTemplate", "Tablet", "Common.PenTabletTarn", "Pen Tablet Tarn", false},
    {20, 20, "PenTabletBriskTemplate", "Tablet", "Common.PenTabletBrisk", "Pen Tablet Brisk", false},
    {21, 21, "TabletTemplate", "Tablet", "Common.PenTabletVale", "Pen Tablet Vale", false},
    {22, 31, nullptr, nullptr, "Common.PenTablet", "Pen Tablet", false},
    {32, 33, "RemoteTemplate", "Remote", nullptr, nullptr, false},
    {48, 48, "DisplayTabletTemplate", "DisplayTablet", "Preference.DisplayNameLabel", "Pen Display Ziruz", true},
    {50, 50, "DisplayNessaTemplate", "DisplayTablet", "Preference.DisplayNameLabel", "Pen Display Nessa", true},
};

const DeviceKind *deviceKind(uint8_t type)
{
    for (const DeviceKind &kind : kDeviceKinds) {
        if (type >= kind.first && type <= kind.last)
            return &kind;
    }
    return nullptr;
}

// True when `name` can stand as an element's tag in config.xml. Device keys
// are "M" and hexadecimal digits; a key from a garbled device description
// (empty, or with spaces or markup) would make a file that no longer parses.
bool isElementName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (int i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool other = (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!(letter || (i > 0 && other)))
            return false;
    }
    return true;
}

// True when the open file holds exactly `bytes`; read in pieces, so that an
// unchanged file costs no copy of itself.
bool fileHolds(QFile &file, const QByteArray &bytes)
{
    if (file.size() != bytes.size())
        return false;
    char piece[16 * 1024];
    qint64 offset = 0;
    for (;;) {
        const qint64 n = file.read(piece, qint64(sizeof piece));
        if (n < 0)
            return false;
        if (n == 0)
            return offset == bytes.size();
        if (offset + n > bytes.size() || std::memcmp(piece, bytes.constData() + offset, size_t(n)) != 0)
            return false;
        offset += n;
    }
}

// Opens config.xml or Template.xml for reading: through a link the user put
// there, never through any other. False with the reason in `error`.
bool openSettingsFile(QFile &file, const QString &path, QString &error)
{
    const QString target = platform::followOwnLink(path);
    file.setFileName(target);
    if (QFileInfo(target).isSymLink()) {
        error = QStringLiteral("a link that is not followed stands there");
        return false;
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

XMLHelp::XMLHelp(const QString &configFile, const QString &templateFile, const QString &appsFolder)
    : m_ConfigFile(configFile), m_TemplateFile(templateFile), m_AppsFolder(appsFolder)
{
    LoadDefaultAppConfig();
}

// ---------------------------------------------------------------- document cycle

void XMLHelp::SetError(const QString &file, const QString &message, int line, int column)
{
    m_LastError.file = file;
    m_LastError.message = message;
    m_LastError.line = line;
    m_LastError.column = column;
}

bool XMLHelp::ParseXml(const QString &path, const QByteArray &bytes, QDomDocument &document, const char *nullLog,
                       XmlReadError *failure)
{
    XmlReadError error;
    if (ParseSettingsXml(bytes, document, &error))
        return true;
    if (failure)
        *failure = error;
    if (error.tooDeep) {
        qWarning() << "settings file" << path << "nests elements deeper than" << kMaxSettingsDepth << "levels at line"
                   << error.line << "column" << error.column << "- left as it is";
    } else if (error.message == QLatin1String("document is null")) {
        qCDebug(lcAgent) << nullLog;
    } else {
        qCDebug(lcAgent) << "parse file failed at line" << error.line << ",column" << error.column << "," << error.message;
        qWarning() << "settings file" << path << "does not parse at line" << error.line << "column" << error.column
                   << ":" << error.message << "- left as it is";
    }
    SetError(path, error.message, error.line, error.column);
    return false;
}

bool XMLHelp::Guarded(const char *operation, const std::function<bool()> &step)
{
    try {
        return step();
    } catch (const std::bad_alloc &) {
        qWarning() << operation << "failed: out of memory";
        SetError(m_ConfigFile, QStringLiteral("out of memory while %1").arg(QLatin1String(operation)));
    } catch (const std::exception &e) {
        qWarning() << operation << "failed:" << e.what();
        SetError(m_ConfigFile, QStringLiteral("%1 failed: %2").arg(QLatin1String(operation), QString::fromLocal8Bit(e.what())));
    }
    // A document lent out may be half changed: the next operation reads the file.
    DropKeptDocument();
    return false;
}

void XMLHelp::DropKeptDocument()
{
    ConfigCache kept;
    kept.bytes = m_Config.bytes;
    kept.unsaved = m_Config.unsaved;
    m_Config = kept;
}

void XMLHelp::KeepUnsaved(const QByteArray &bytes)
{
    const bool first = !HasUnsavedSettings();
    // The file still holds m_Config.bytes: this operation read them, and the
    // write left them as they were. The document is parsed again from the
    // text when next asked for, so it is what would have been written.
    m_Config.unsaved = bytes;
    m_Config.document = QDomDocument();
    m_Config.text.clear();
    m_Config.lent = false;
    if (first) {
        qCInfo(lcAgent) << "settings not saved:" << m_ConfigFile << "keeps its old content until they can be written";
        TellUnsaved(true);
    }
}

bool XMLHelp::WriteUnsavedSettings()
{
    if (!HasUnsavedSettings())
        return true;
    // The read gives the settings not yet saved (or finds a newer file and
    // drops them); a write of an unchanged document puts them in place.
    QDomDocument document;
    QByteArray snapshot;
    if (ReadConfigDocument(document, &snapshot))
        WriteConfigDocument(document, snapshot);
    return !HasUnsavedSettings();
}

void XMLHelp::PutMissingFactoryFiles()
{
    if (m_FactoryFolder.isEmpty())
        return;
    for (const QString &path : {m_ConfigFile, m_TemplateFile}) {
        if (path.isEmpty())
            continue;
        const QString file = platform::followOwnLink(path);
        const QString factory = QDir(m_FactoryFolder).filePath(QFileInfo(path).fileName());
        // An installation without the file has nothing to put there.
        if (QFileInfo::exists(file) || QFileInfo(file).isSymLink() || !QFileInfo::exists(factory))
            continue;
        if (platform::copySmallFile(factory, file, platform::Existing::Keep))
            qWarning() << path << "was missing: the factory copy is put in place";
    }
}

bool XMLHelp::ReadXmlFile(const QString &path, QDomDocument &document, QByteArray *snapshot)
{
    // Files other than config.xml may come from anyone (an imported
    // profile): only a regular file of bounded size is read, never a pipe.
    QByteArray bytes;
    if (!platform::readSmallFile(path, bytes, kMaxSettingsFileBytes)) {
        qCDebug(lcAgent) << "open file" << path << "failed";
        SetError(path, QStringLiteral("missing, no regular file, or larger than a settings file"));
        return false;
    }
    if (!ParseXml(path, bytes, document))
        return false;
    if (snapshot)
        return Guarded("reading a settings file", [&] {
            *snapshot = documentText(document);
            return true;
        });
    return true;
}

bool XMLHelp::ReadConfigDocument(QDomDocument &document, QByteArray *snapshot, bool checkPath)
{
    if (checkPath && m_ConfigFile.isEmpty()) {
        qCDebug(lcAgent) << "Filename is Null";
        SetError(QString(), QStringLiteral("Filename is Null"));
        return false;
    }
    if (m_Sharing) {
        document = m_SharedDocument;
        if (snapshot)
            snapshot->clear();
        return true;
    }

    PutMissingFactoryFiles();
    QFile file;
    QString openError;
    if (!openSettingsFile(file, m_ConfigFile, openError)) {
        qCDebug(lcAgent) << "open file" << m_ConfigFile << "failed, error:" << openError;
        SetError(m_ConfigFile, openError);
        return false;
    }
    // A document lent to a caller may hold changes that never reached the
    // file: it is not used again.
    const bool unsaved = HasUnsavedSettings();
    const bool kept = (unsaved || m_Config.refused || (!m_Config.document.isNull() && !m_Config.lent))
        && fileHolds(file, m_Config.bytes);
    if (unsaved && !kept) {
        qWarning() << m_ConfigFile << "was changed by another program while settings waited to be saved;"
                   << "the changes not saved are dropped";
        m_Config = ConfigCache();
        TellUnsaved(false);
    }
    if (kept && m_Config.refused) {
        qCDebug(lcAgent) << "config.xml unchanged since it was refused";
        const XmlReadError &refusal = m_Config.refusal;
        SetError(m_ConfigFile, refusal.message, refusal.line, refusal.column);
        return false;
    }
    if (kept && unsaved && (m_Config.document.isNull() || m_Config.lent)) {
        file.close();
        QDomDocument parsed;
        if (!ParseXml(m_ConfigFile, m_Config.unsaved, parsed))
            return false;
        m_Config.document = parsed;
        m_Config.text = m_Config.unsaved;
        m_Config.lent = false;
    } else if (!kept) {
        m_Config = ConfigCache();
        QByteArray bytes;
        if (file.seek(0))
            bytes = file.readAll();
        file.close();
        QDomDocument parsed;
        if (!ParseXml(m_ConfigFile, bytes, parsed, "document is null!", &m_Config.refusal)) {
            m_Config.bytes = bytes;
            m_Config.refused = true;
            return false;
        }
        m_Config.bytes = bytes;
        m_Config.document = parsed;
    }
    document = m_Config.document;
    if (snapshot) {
        if (m_Config.text.isEmpty() && !Guarded("reading config.xml", [&] {
                m_Config.text = documentText(m_Config.document);
                return true;
            }))
            return false;
        *snapshot = m_Config.text;
        m_Config.lent = true;
    }
    return true;
}

void XMLHelp::DoneWithConfigDocument(const QDomDocument &document)
{
    if (!m_Sharing && document == m_Config.document)
        m_Config.lent = false;
}

bool XMLHelp::CommitFile(const QString &path, const QByteArray &bytes)
{
    QString reason;
    if (CommitSettingsFile(path, bytes, &reason))
        return true;
    SetError(path, reason);
    return false;
}

bool XMLHelp::CommitConfig(const QByteArray &bytes)
{
    return CommitFile(platform::followOwnLink(m_ConfigFile), bytes);
}

bool XMLHelp::WriteConfigDocument(const QDomDocument &document, const QByteArray &snapshot)
{
    if (m_Sharing)
        return true; // written once, when every saver is done

    int dropped = 0;
    QByteArray bytes;
    if (!Guarded("writing config.xml", [&] {
            bytes = documentText(document, &dropped);
            return true;
        }))
        return false;
    const bool unsaved = HasUnsavedSettings();
    if (!snapshot.isEmpty() && bytes == snapshot && !unsaved) {
        // Nothing to write. The document went out open for changes and may
        // differ from the file in ways its text does not show: the next read
        // takes the file again.
        if (document == m_Config.document)
            m_Config = ConfigCache();
        return true;
    }
    // Settings not yet saved are in this document: it is written even
    // when this operation changed nothing.
    if (!Guarded("writing config.xml", [&] { return CommitConfig(bytes); })) {
        KeepUnsaved(bytes);
        return false;
    }
    // The file now holds this document, unless characters were left out of
    // it: the next read then takes the file as written.
    m_Config = ConfigCache();
    if (dropped == 0) {
        m_Config.bytes = bytes;
        m_Config.document = document;
        m_Config.text = bytes;
    }
    if (unsaved) {
        qCInfo(lcAgent) << "settings saved:" << m_ConfigFile << "holds every change again";
        TellUnsaved(false);
    }
    return true;
}

bool XMLHelp::SaveInOneDocument(const std::function<bool()> &savers)
{
    if (m_Sharing)
        return savers();

    QDomDocument document;
    QByteArray snapshot;
    if (m_ConfigFile.isEmpty() || !ReadConfigDocument(document, &snapshot))
        return Guarded("saving settings", savers); // each saver meets and reports the failure itself

    m_SharedDocument = document;
    m_Sharing = true;
    const bool ok = Guarded("saving settings", savers);
    m_Sharing = false;
    m_SharedDocument = QDomDocument();
    if (!ok)
        return Guarded("saving settings", savers); // the shared document is still lent: each saver reads the file again
    return WriteConfigDocument(document, snapshot);
}

QDomElement XMLHelp::FindDeviceElement(const QDomElement &container, const QString &name)
{
    for (QDomElement e = container.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == name)
            return e;
        qCDebug(lcAgent) << e.tagName();
    }
    return QDomElement();
}

bool XMLHelp::TemplateForDevice(uint8_t deviceType, QString &templateName, QString &groupName)
{
    const DeviceKind *kind = deviceKind(deviceType);
    if (!kind || !kind->templateName) {
        templateName.clear();
        groupName.clear();
        return false;
    }
    templateName = QLatin1String(kind->templateName);
    groupName = QLatin1String(kind->group);
    return true;
}

QString XMLHelp::DeviceElementName(const char *macAddr, uint8_t deviceType)
{
    QString name = QString::fromLatin1(macAddr, int(textLength(macAddr, kDeviceKeySize)));
    if (deviceType == 50)
        name += QLatin1Char('2');
    return name;
}

bool XMLHelp::CopyFromTemplate(const QString &templateName, const QString &groupName, QDomNode &output)
{
    if (templateName.isEmpty() || groupName.isEmpty())
        return false;
    PutMissingFactoryFiles();
    QFile file;
    QString openError;
    if (!openSettingsFile(file, m_TemplateFile, openError)) {
        qCDebug(lcAgent) << "templatefileName open failed.";
        SetError(m_TemplateFile, openError);
        return false;
    }
    // A load asks for many copies; the template is parsed again only when
    // its bytes changed.
    if (m_TemplateDocument.isNull() || !fileHolds(file, m_TemplateBytes)) {
        m_TemplateDocument = QDomDocument();
        QByteArray bytes;
        if (file.seek(0))
            bytes = file.readAll();
        QDomDocument document;
        if (!ParseXml(m_TemplateFile, bytes, document, "tmpdomDocument is null!"))
            return false;
        // Copies belong to the template document, which must outlive them.
        m_TemplateDocument = document;
        m_TemplateBytes = bytes;
    }
    file.close();
    const QDomDocument &document = m_TemplateDocument;
    bool copied = false;
    QDomElement root = document.documentElement();
    for (QDomNode n = root.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (!n.isElement() || n.toElement().tagName() != templateName)
            continue;
        // Several matching groups: the last one is the copy that remains.
        for (QDomNode c = n.firstChild(); !c.isNull(); c = c.nextSibling()) {
            if (c.isElement() && c.toElement().tagName() == groupName) {
                output = c.cloneNode(true);
                copied = true;
            }
        }
        break;
    }
    if (!copied)
        SetError(m_TemplateFile, QStringLiteral("no %1 in %2").arg(groupName, templateName));
    return copied;
}

// ---------------------------------------------------------------- device load

QString XMLHelp::DefaultTabletName(uint8_t deviceType, int tabletsBefore, int displaysBefore)
{
    const DeviceKind *kind = deviceKind(deviceType);
    if (!kind || !kind->nameKey)
        return QString();

    QString name = CGlobalData::LanguageText(QLatin1String(kind->nameKey));
    // The small pen display shares the large one's text, with its own model name.
    if (deviceType == 50)
        name.replace(QStringLiteral("Ziruz"), QStringLiteral("Nessa"));
    if (name.isEmpty())
        name = QLatin1String(kind->nameFallback);

    const int before = kind->display ? displaysBefore : tabletsBefore;
    if (before >= 1) {
        if (kind->display)
            name += QLatin1Char('_');
        name += QString::number(before + 1);
    }
    return name;
}

bool XMLHelp::LoadTabletPart(tagDevicesXMLData *record, const tagDeviceInfo &device,
                             const QDomElement &deviceElement, int tabletsBefore, int displaysBefore,
                             bool &tabletSave)
{
    tagTablet_XMLData *tablet = record->pTabletData.get();
    if (!tablet)
        return false;

    // The profiles the hash held stay alive for whoever still holds them.
    tablet->AppConfigs.clear();
    tablet->LastAppConfig.reset();
    std::memcpy(tablet->MacAddr, device.MacAddr, sizeof tablet->MacAddr);
    tablet->MacAddr[sizeof tablet->MacAddr - 1] = 0;

    qCDebug(lcAgent) << "find the xml Config:" << deviceElement.tagName();
    QDomNode tabletNode = deviceElement.firstChild();
    QDomElement tabletElement = tabletNode.toElement();

    QString name = tabletElement.attribute(QStringLiteral("name"));
    if (name.isEmpty())
        name = DefaultTabletName(device.DevType, tabletsBefore, displaysBefore);

    if (device.DevType == 50)
        putUtf8(tablet->DisplayName, QStringLiteral("Pen DisplayNessa"));
    else if (device.DevType == 48)
        putUtf8(tablet->DisplayName, QStringLiteral("Pen DisplayZiruz"));

    putUtf8(tablet->Name, leftCharacters(name, 50));
    putUtf8(tablet->Notes, leftCharacters(tabletElement.attribute(QStringLiteral("notes")), 255));

    QString displayName = tabletElement.attribute(QStringLiteral("displayname"));
    if (displayName.size() >= 2)
        putUtf8(tablet->DisplayName, displayName);

    QDomNode capabilities = tabletNode.firstChild();
    QDomNode preferences = capabilities.nextSibling();
    {
        // The capability values and the preferences share the mapping record
        // that the packet worker reads.
        SanitizedLocker<QRecursiveMutex> lock(&CGlobalData::XMLMutex);
        for (QDomNode n = capabilities.firstChild(); !n.isNull(); n = n.nextSibling()) {
            QDomElement e = n.toElement();
            const QString tag = e.tagName();
            if (tag == QLatin1String("DeviceRingNum"))
                tablet->TabletConfig.DeviceRingNum = toInt16(e.text());
            else if (tag == QLatin1String("DeviceKeyNum"))
                tablet->TabletConfig.DeviceKeyNum = toInt16(e.text());
            else if (tag == QLatin1String("DeviceControl"))
                tablet->TabletConfig.DeviceControl = toInt16(e.text());
            else if (tag == QLatin1String("DeviceTrackPad"))
                SetDeviceTrackPad(*tablet, toInt16(e.text()));
        }
        tablet->ScreenActive = false;

        qCDebug(lcAgent) << " tagName:" << preferences.toElement().tagName();
        LoadPreferences(preferences, tablet);
    }

    QDomNode defaultProfile = preferences.nextSibling();
    QDomNode commonProfile = defaultProfile.nextSibling();
    QDomNode appContainer = commonProfile.nextSibling();
    tabletSave = LoadTabletProfiles(defaultProfile, commonProfile, appContainer, tablet, device.DevType);
    return true;
}

bool XMLHelp::LoadConfig(tagDevicesXMLData *record, tagDeviceInfo device)
{
    return Guarded("loading a device", [&] { return LoadDevice(record, device); });
}

bool XMLHelp::LoadDevice(tagDevicesXMLData *record, tagDeviceInfo device)
{
    if (!record)
        return false;

    // The document changes only where `created` is set, and is then written
    // whatever its text; every other way through gives it back unchanged.
    // So the load takes it to change without a snapshot, whose rendering
    // would cost more than the rest of a load.
    QDomDocument document;
    if (!ReadConfigDocument(document, nullptr))
        return false;
    if (!m_Sharing && document == m_Config.document)
        m_Config.lent = true;

    QDomElement root = document.documentElement();
    QDomElement container = root.firstChildElement();
    qCDebug(lcAgent) << container.tagName();
    if (container.hasAttribute(QStringLiteral("version")))
        qCDebug(lcAgent) << container.attribute(QStringLiteral("version"));

    device.MacAddr[kDeviceKeySize - 1] = 0;
    QString key = QString::fromLatin1(device.MacAddr);
    qCDebug(lcAgent) << "DevName:MacAddr" << key;

    QString templateName;
    QString groupName;
    TemplateForDevice(device.DevType, templateName, groupName);
    if (isTabletType(device.DevType) && !templateName.isEmpty())
        m_TemplateName = templateName;
    if (device.DevType == 50)
        key += QLatin1Char('2');
    if (!isElementName(key)) {
        qWarning() << "device key" << key << "cannot name an element of config.xml; the device is not loaded";
        SetError(m_ConfigFile, QStringLiteral("bad device key %1").arg(key));
        DoneWithConfigDocument(document);
        return false;
    }

    int remotesBefore = 0;
    int displaysBefore = 0;
    int tabletsBefore = 0;
    QDomElement deviceElement;
    for (QDomElement e = container.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == key) {
            deviceElement = e;
            break;
        }
        const QString kind = e.firstChild().nodeName();
        if (kind == QLatin1String("Remote"))
            ++remotesBefore;
        else if (kind == QLatin1String("DisplayTablet"))
            ++displaysBefore;
        else if (kind == QLatin1String("Tablet"))
            ++tabletsBefore;
    }

    bool created = false;
    if (deviceElement.isNull()) {
        QDomNode copy;
        if (!CopyFromTemplate(templateName, groupName, copy) || copy.isNull()) {
            DoneWithConfigDocument(document);
            return false;
        }
        deviceElement = document.createElement(key);
        deviceElement.appendChild(document.importNode(copy, true));
        container.appendChild(deviceElement);
        created = true;
    }

    bool result = false;
    bool tabletSave = false;
    bool remoteSave = false;
    if (isTabletType(device.DevType)) {
        if (!LoadTabletPart(record, device, deviceElement, tabletsBefore, displaysBefore, tabletSave))
            return false;
        result = true;
    } else if (isRemoteType(device.DevType)) {
        result = LoadRemoteConfig(deviceElement, remotesBefore, record, device, remoteSave);
    }

    if (!record->bRadialLoaded) {
        if (!LoadRadialConfig(document, record, created))
            return false;
    }

    if (created) {
        if (!WriteConfigDocument(document, QByteArray()))
            return false;
    } else {
        DoneWithConfigDocument(document);
    }

    if (tabletSave || remoteSave) {
        // The load made profiles for listed applications without an App
        // element: the savers give each its App, so that from now on it is
        // the application's own and no later change of the common profile
        // reaches it. The savers' results are not used; they share one
        // document.
        SaveInOneDocument([&] {
            bool ok = true;
            if (tabletSave) {
                ok = SavePenTabletConfig(record, device.DevType) && ok;
                ok = SaveLargePenConfig(record, device.DevType) && ok;
                ok = SaveThinPenConfig(record, device.DevType) && ok;
            }
            if (remoteSave) {
                const QList<RemoteDataPtr> remotes = record->RemoteDataList;
                for (const RemoteDataPtr &remote : remotes)
                    ok = SaveRemoteConfig(remote.get()) && ok;
            }
            return ok;
        });
    } else if (!created) {
        // What a full disk kept back may hold this device's element: its
        // arrival, which writes nothing of its own, tries to put it in place.
        WriteUnsavedSettings();
    }
    return result;
}

// ---------------------------------------------------------------- saving a device

bool XMLHelp::SaveConfig(tagDevicesXMLData *record, uint8_t deviceType)
{
    // One document for all savers: the whole device is parsed and written once.
    return SaveInOneDocument([&] {
        SaveApplist();
        if (!record)
            return false;

        bool saved = false;
        if (record->pTabletData) {
            if (!SavePenTabletConfig(record, deviceType) || !SaveLargePenConfig(record, deviceType)
                || !SaveThinPenConfig(record, deviceType) || !SaveRadialMenuConfig(record)
                || !SavePreferenceConfig(record, deviceType))
                return false;
            saved = true;
        }
        const QList<RemoteDataPtr> remotes = record->RemoteDataList;
        for (const RemoteDataPtr &remote : remotes) {
            if (!SaveRemoteConfig(remote.get()))
                return false;
            saved = true;
        }
        return saved;
    });
}

bool XMLHelp::SaveTabletConfig(tagDevicesXMLData *record, uint8_t deviceType)
{
    // Each saver runs whatever the one before it gave; the result says
    // whether any of them stored anything.
    bool anySaved = false;
    bool allSaved = false;
    const bool written = SaveInOneDocument([&] {
        const bool profiles = SavePenTabletConfig(record, deviceType);
        const bool largePen = SaveLargePenConfig(record, deviceType);
        const bool thinPen = SaveThinPenConfig(record, deviceType);
        anySaved = profiles || largePen || thinPen;
        allSaved = profiles && largePen && thinPen;
        return allSaved;
    });
    return allSaved ? written : anySaved;
}

void XMLHelp::InitRemoteXMLData(tagRemote_XMLData *remote)
{
    if (!remote)
        return;
    remote->Loaded = 0;
    std::memset(remote->MacAddr, 0, sizeof remote->MacAddr);
    std::memset(remote->name, 0, sizeof remote->name);
    remote->rotation = 0;
    std::memset(remote->reserved, 0, sizeof remote->reserved);
    zeroRecord(remote->CommonAppConfig);
    remote->LastAppConfig.reset();
    remote->AppConfigs.clear();
}

} // namespace quill
