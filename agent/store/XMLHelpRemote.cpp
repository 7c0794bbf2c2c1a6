// Remote settings: the remote branch of the device load, the test whether a
// remote's common profile is still the factory one, and the writers of the
// remote element.

#include "agent/store/AppPathBound.h"
#include "agent/store/GlobalData.h"
#include "agent/store/RecordArena.h"
#include "agent/store/RemoteElements.h"
#include "agent/store/RemoteProfileReader.h"
#include "agent/store/XMLHelp.h"
#include "agent/store/XMLValues.h"
#include "common/Bytes.h"
#include "platform/LogCategories.h"

#include <QDebug>
#include <QSet>

#include <algorithm>
#include <cstring>

namespace quill {

using namespace xmlvalue;

namespace {

const QString kRemoteTemplate = QStringLiteral("RemoteTemplate");

QString remoteKey(const tagRemote_XMLData &remote)
{
    return fromUtf8(remote.MacAddr);
}

// The default profile's "K": key items with their Show flag and report number.
void readDefaultKeys(const QDomElement &k, tagRemote_XMLData &remote)
{
    int j = 0;
    for (QDomElement item = k.firstChildElement(); !item.isNull(); item = item.nextSiblingElement(), ++j) {
        if (j >= kRemoteKeyCount) {
            qWarning() << "remote default profile: keys after the" << kRemoteKeyCount << "th skipped";
            break;
        }
        tagKeyItemNode &key = remote.DefaultKeys[j];
        key.id = toInt16(item.attribute(kId));
        key.Motid = toInt16(item.attribute(QStringLiteral("Motid")));
        key.Actid = toInt16(item.attribute(QStringLiteral("Actid")));
        key.Show = toFlag(item.attribute(QStringLiteral("Show"))) ? 1 : 0;
        const QString text = item.text();
        if (!text.isEmpty())
            putUtf8(key.data, text);
    }
}

QString defaultRemoteName(int remotesBefore)
{
    QString name = CGlobalData::LanguageText(QStringLiteral("Setting.item4"));
    if (name.isEmpty())
        name = QStringLiteral("My Keyvane");
    if (remotesBefore > 0)
        name += QString::number(remotesBefore + 1);
    return name;
}

// Writes one profile into a profile element (the common profile element or
// an App): every "R" and every "K" it has. Only elements that exist are
// filled; sets, keys and modes beyond the record are left as they are.
class ProfileWriter
{
public:
    ProfileWriter(XMLHelp &store, QDomDocument &document) : m_store(store), m_document(document) {}

    void writeProfile(const QDomElement &profileElement, const tagRemoteAppConfigNode &profile)
    {
        for (QDomElement child = profileElement.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            if (child.tagName() == QLatin1String("K"))
                writeKeySets(child, profile);
            else if (child.tagName() == QLatin1String("R"))
                writeRings(child, profile);
        }
    }

    void setText(const QDomElement &element, const QString &text) { m_store.SetTextValue(m_document, element, text); }

    // A new App for `path` at the end of the application container: see
    // newApp.
    QDomElement appendApp(QDomElement container, const QString &path)
    {
        const QDomElement app = newApp(container, path);
        return app.isNull() ? app : container.appendChild(app).toElement();
    }

    // A new App for `path`, in no container yet: a deep copy of the first App
    // of `container` (which may be of another document), or the template's
    // App when it has none. Null when the template has none either.
    QDomElement newApp(const QDomElement &container, const QString &path)
    {
        QDomNode copy;
        const QDomElement first = container.firstChildElement();
        if (!first.isNull()) {
            copy = m_document.importNode(first, true);
        } else {
            QDomNode fromTemplate;
            if (!m_store.CopyFromTemplate(kRemoteTemplate, kApp, fromTemplate) || fromTemplate.isNull()) {
                qCDebug(lcAgent) << "copyAppNode RemoteTemplate App failed";
                return QDomElement();
            }
            copy = m_document.importNode(fromTemplate, true);
        }
        QDomElement app = copy.toElement();
        QDomElement pathElement = FirstPathChild(app);
        if (pathElement.isNull())
            pathElement = app.insertBefore(m_document.createElement(kPath), app.firstChild()).toElement();
        setText(pathElement, path);
        return app;
    }

    // The App a store of the whole remote makes for the profile of `path`
    // when it has none, in no container yet: a new App (newApp) with the
    // profile's id and the profile written into it. Null when there is no App
    // to copy.
    QDomElement makeApp(const QDomElement &container, const QString &path, const tagRemoteAppConfigNode &profile)
    {
        QDomElement app = newApp(container, path);
        if (app.isNull())
            return app;
        app.setAttribute(kId, int(profile.AppId));
        writeProfile(app, profile);
        return app;
    }

private:
    void writeRings(QDomElement r, const tagRemoteAppConfigNode &profile)
    {
        r.setAttribute(QStringLiteral("wid"), int(remotestate::load(profile.wid)));
        int k = 0;
        for (QDomElement mode = r.firstChildElement(); !mode.isNull() && k < kRemoteRingCount;
             mode = mode.nextSiblingElement(), ++k) {
            const tagRingNode &ring = profile.Rings[k];
            mode.setAttribute(QStringLiteral("orderid"), int(ring.orderid));
            mode.setAttribute(kId, int(ring.id));
            mode.setAttribute(QStringLiteral("color"), int(ring.color));
            mode.setAttribute(QStringLiteral("colorbright"), int(ring.colorbright));
            mode.setAttribute(QStringLiteral("speed"), int(ring.speed));
            mode.setAttribute(QStringLiteral("enable"), flagText(ring.enable));
            mode.setAttribute(kName, fromUtf8(ring.name));
            setText(mode, ring.id == 4 ? fromUtf8(ring.data) : QString());
        }
    }

    void writeKeySets(const QDomElement &k, const tagRemoteAppConfigNode &profile)
    {
        for (QDomElement set = k.firstChildElement(); !set.isNull(); set = set.nextSiblingElement()) {
            if (set.tagName() != QLatin1String("Set"))
                continue;
            const int s = toInt16(set.attribute(kId));
            if (s < 0 || s >= kRemoteSetCount) {
                qWarning() << "remote element: key set" << set.attribute(kId) << "is not 0 to 4, left as it is";
                continue;
            }
            const tagRemoteKeySet &source = profile.Sets[s];
            set.setAttribute(QStringLiteral("enable"), flagText(source.enable));
            set.setAttribute(kName, fromUtf8(source.name));
            int j = 0;
            for (QDomElement item = set.firstChildElement(); !item.isNull() && j < kRemoteKeyCount;
                 item = item.nextSiblingElement(), ++j) {
                const tagKeyNode &key = source.Keys[j];
                item.setAttribute(kId, int(key.id));
                item.setAttribute(QStringLiteral("Actid"), int(key.Actid));
                setText(item, fromUtf8(key.data));
            }
        }
    }

    XMLHelp &m_store;
    QDomDocument &m_document;
};

void writeRemoteAttributes(QDomElement remoteElement, const tagRemote_XMLData &remote)
{
    if (remoteElement.isNull())
        return;
    remoteElement.setAttribute(kName, fromUtf8(remote.name));
    remoteElement.setAttribute(QStringLiteral("rotation"), int(remote.rotation));
    remoteElement.setAttribute(kId, int(remote.id));
}

// Every writer starts alike: once config.xml is read, the remote's elements
// are found. A document without devices container or without the remote's
// device element fails without writing (written back, it would be unchanged).
bool findRemote(const QDomDocument &document, const tagRemote_XMLData &remote, RemoteElements &parts)
{
    switch (FindRemoteElements(document, remoteKey(remote), parts)) {
    case RemoteLookup::NoContainer:
        qWarning() << "config.xml has no devices container";
        return false;
    case RemoteLookup::NoDevice:
        qWarning() << "config.xml has no element for remote" << remoteKey(remote);
        return false;
    case RemoteLookup::Found:
        break;
    }
    return true;
}

// How a profile whose App config.xml lacks gets one. config.xml may lack the
// App of a listed application (another program took it out, or the store that
// should have made it failed): stored nowhere, the user's change would be lost
// at the next start while the save reported success.
enum class NewApp
{
    // Stored only where its App stands.
    None,
    // As a store of the whole remote makes it: the profile's own id.
    WithTheProfilesId,
    // As an added application's: the ids of the App it copies.
    CopyingTheFirst,
};

// One application's profile into its App: the App there is (a second App of
// the same path would be dropped by the next load, so the profile goes into
// the one there is), or a new one at the end of the container. False
// (logged) when it cannot be stored.
bool storeApp(RemoteDocument &open, ProfileWriter &writer, const tagRemoteAppConfigNode &profile, NewApp how)
{
    const QString path = fromUtf8(profile.path);
    QDomElement app = FindAppByPath(open.parts.appContainer, path);
    if (!app.isNull()) {
        writer.writeProfile(app, profile);
        return true;
    }
    if (how == NewApp::None) {
        qCDebug(lcAgent) << "no App element for" << path;
        return true;
    }
    if (open.parts.appContainer.isNull()) {
        qWarning() << "config.xml has no application container for the remote; the profile of" << path
                   << "is not stored";
        return false;
    }
    if (how == NewApp::CopyingTheFirst) {
        app = writer.appendApp(open.parts.appContainer, path);
        if (app.isNull())
            return false;
        writer.writeProfile(app, profile);
        return true;
    }
    app = writer.makeApp(open.parts.appContainer, path, profile);
    if (app.isNull())
        return false;
    open.parts.appContainer.appendChild(app);
    return true;
}

} // namespace

// ---------------------------------------------------------------- load

bool XMLHelp::LoadRemoteConfig(const QDomElement &deviceElement, int remotesBefore, tagDevicesXMLData *record,
                               const tagDeviceInfo &device, bool &profilesAdded)
{
    profilesAdded = false;
    if (!record)
        return false;

    // make_shared gives a zeroed record; InitRemoteXMLData states what a
    // fresh record is.
    RemoteDataPtr remote = std::make_shared<tagRemote_XMLData>();
    InitRemoteXMLData(remote.get());

    const QDomElement remoteElement = deviceElement.firstChildElement();
    QString name = remoteElement.attribute(kName);
    if (name.isEmpty())
        name = defaultRemoteName(remotesBefore);

    const int16_t rotation = toInt16(remoteElement.attribute(QStringLiteral("rotation")));
    remote->rotation = (rotation >= 0 && rotation <= 3) ? rotation : 0;
    remote->Loaded = 1;
    remote->id = toInt16(remoteElement.attribute(kId));
    std::memcpy(remote->mac, device.mac, sizeof remote->mac);
    remote->DevType = device.DevType;
    putText(remote->MacAddr, sizeof remote->MacAddr, device.MacAddr, textLength(device.MacAddr, sizeof device.MacAddr));
    putUtf8(remote->name, name);
    qCDebug(lcAgent) << "find the xml Config:" << deviceElement.tagName() << "Remote Name" << name;

    const QDomElement defaultProfile = remoteElement.firstChildElement();
    remote->defaultgroup = toUInt16(defaultProfile.attribute(QStringLiteral("defaultgroup")));
    for (QDomElement child = defaultProfile.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.tagName() == QLatin1String("K"))
            readDefaultKeys(child, *remote);
        else if (child.tagName() == QLatin1String("R"))
            ReadRemoteRings(child, remote->DefaultWid, remote->DefaultRings);
    }

    const QDomElement commonProfile = defaultProfile.nextSiblingElement();
    for (QDomElement child = commonProfile.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.tagName() == QLatin1String("R"))
            ReadRemoteRings(child, remote->CommonAppConfig);
        else if (child.tagName() == QLatin1String("K"))
            ReadRemoteKeySets(child, remote->CommonAppConfig, EmptyKeyText::Keep);
    }

    isRemoteCommonAPPDefault(remote.get());

    const QDomElement appContainer = commonProfile.nextSiblingElement();
    qCDebug(lcAgent) << "APPS Num:" << appContainer.childNodes().count();
    // A profile a later App of the same path replaces is released at once;
    // a crafted file may repeat one App thousands of times, and past the
    // arena's records (one per listed application, as on a tablet) they come
    // from the heap and are freed. Profiles are not chained through Next: one
    // that a page still holds after a reload would point at one since freed.
    AppPathBound bound("a remote's application profiles");
    const QSet<QString> listed(CGlobalData::g_Applist.cbegin(), CGlobalData::g_Applist.cend());
    RecordArena<tagRemoteAppConfigNode> records(size_t(std::min(int(listed.size()), kMaxAppPaths)));
    bool first = true;
    for (QDomElement app = appContainer.firstChildElement(); !app.isNull(); app = app.nextSiblingElement()) {
        RemoteProfilePtr profile;
        QString path;
        for (QDomElement child = app.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            const QString tag = child.tagName();
            if (tag == kPath) {
                if (profile)
                    continue;  // the App's first path names it
                path = child.text();
                if (!listed.contains(path)
                    || !bound.admits(remote->AppConfigs.contains(path), remote->AppConfigs.size()))
                    break;
                profile = records.make();
                if (first) {
                    qCDebug(lcAgent) << "stAppConfigPtr init";
                    first = false;
                }
                remote->LastAppConfig = profile;
                profile->AppId = remote->id;
                putUtf8(profile->path, path);
            } else if (tag == QLatin1String("K") || tag == QLatin1String("R")) {
                if (!profile) {
                    // Read into the previous App's profile it would change the
                    // wrong application.
                    qWarning() << "remote App:" << tag << "before its path ignored";
                    continue;
                }
                if (tag == QLatin1String("K")) {
                    profile->CurSet = ReadCurrentSet(child.attribute(kId));
                    ReadRemoteKeySets(child, *profile, EmptyKeyText::Keep);
                } else {
                    ReadRemoteRings(child, *profile);
                }
            }
        }
        if (profile)
            remote->AppConfigs.insert(path, profile);
    }

    // Listed applications without an App element: from their defaults file
    // when there is one, else as a copy of the common profile. The load then
    // stores the remote, and the profile is the application's own from then
    // on.
    for (const QString &path : qAsConst(CGlobalData::g_Applist)) {
        if (remote->AppConfigs.contains(path) || !bound.admits(false, remote->AppConfigs.size()))
            continue;
        RemoteProfilePtr profile = records.make();
        if (!FindCopyDefaultRemoteConfig(DefaultsNameOfApplication(path), m_AppsFolder, profile.get()))
            *profile = remote->CommonAppConfig;
        profile->Next = nullptr;
        putUtf8(profile->path, path);
        remote->AppConfigs.insert(path, profile);
        profilesAdded = true;
    }

    for (int i = record->RemoteDataList.size() - 1; i >= 0; --i) {
        const RemoteDataPtr &other = record->RemoteDataList.at(i);
        if (other && std::strncmp(other->MacAddr, remote->MacAddr, sizeof remote->MacAddr) == 0)
            record->RemoteDataList.removeAt(i);
    }
    record->RemoteDataList.append(remote);
    return true;
}

bool XMLHelp::isRemoteCommonAPPDefault(tagRemote_XMLData *remote)
{
    if (!remote || remote->defaultgroup != 0)
        return false;
    const tagRemoteAppConfigNode &common = remote->CommonAppConfig;
    for (int s = 0; s < kRemoteSetCount; ++s) {
        const tagRemoteKeySet &set = common.Sets[s];
        bool differs = (s > 0 && set.enable) || set.name[0] != 0;
        for (int k = 0; !differs && k < kRemoteKeyCount; ++k) {
            differs = set.Keys[k].Actid != remote->DefaultKeys[k].Actid
                || std::strncmp(set.Keys[k].data, remote->DefaultKeys[k].data, kKeyNodeDataSize) != 0;
        }
        if (differs) {
            remote->defaultgroup = 1;
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- writers

bool XMLHelp::OpenRemoteDocument(const tagRemote_XMLData *remote, RemoteDocument &open)
{
    return remote && ReadConfigDocument(open.document, &open.original)
        && findRemote(open.document, *remote, open.parts);
}

bool XMLHelp::RemoveRemoteConfig(const QString &key)
{
    RemoteDocument open;
    if (!ReadConfigDocument(open.document, &open.original))
        return false;
    if (FindRemoteElements(open.document, key, open.parts) != RemoteLookup::Found) {
        DoneWithConfigDocument(open.document);
        return false;
    }
    open.parts.device.parentNode().removeChild(open.parts.device);
    return WriteConfigDocument(open.document, open.original);
}

bool XMLHelp::SaveRemoteConfig(tagRemote_XMLData *remote)
{
    RemoteDocument open;
    if (!OpenRemoteDocument(remote, open))
        return false;
    ProfileWriter writer(*this, open.document);

    if (remote->defaultgroup == 0)
        isRemoteCommonAPPDefault(remote);
    writeRemoteAttributes(open.parts.remote, *remote);
    writer.writeProfile(open.parts.commonProfile, remote->CommonAppConfig);

    if (open.parts.appContainer.isNull()) {
        const bool written = WriteConfigDocument(open.document, open.original);
        if (remote->AppConfigs.isEmpty())
            return written;
        qWarning() << "remote" << remoteKey(*remote) << "has no application container; its"
                   << remote->AppConfigs.size() << "application profiles are not stored";
        return false;
    }

    // Each profile goes into the App that already holds its path, so that an
    // unchanged remote leaves the file as it was and an App keeps its own
    // current key set; profiles without an App get new ones in path order.
    // The order of the App elements carries no meaning.
    QList<QDomElement> apps = ChildElements(open.parts.appContainer);
    qCDebug(lcAgent) << "APPS Num:" << apps.size() << remote->AppConfigs.size();
    QSet<QString> placed;
    for (const QDomElement &app : qAsConst(apps)) {
        const QString path = AppPathOf(app);
        const RemoteProfilePtr profile = remote->AppConfigs.value(path);
        const bool keep = profile && !placed.contains(path);
        if (!keep) {
            // Until the application list is loaded the table in memory does
            // not say which Apps are stale; none is dropped then.
            if (AppListLoaded() || placed.contains(path))
                open.parts.appContainer.removeChild(app);
            continue;
        }
        placed.insert(path);
        QDomElement target = app;
        target.setAttribute(kId, int(profile->AppId));
        writer.writeProfile(target, *profile);
    }

    QStringList missing;
    for (auto it = remote->AppConfigs.cbegin(); it != remote->AppConfigs.cend(); ++it) {
        if (it.value() && !placed.contains(it.key()))
            missing << it.key();
    }
    std::sort(missing.begin(), missing.end());
    for (const QString &path : qAsConst(missing)) {
        const QDomElement app = writer.makeApp(open.parts.appContainer, path, *remote->AppConfigs.value(path));
        if (app.isNull())
            return false;
        open.parts.appContainer.appendChild(app);
    }

    return WriteConfigDocument(open.document, open.original);
}

bool XMLHelp::SaveRemoteConfig(tagRemote_XMLData *remote, tagRemoteAppConfigNode *profile)
{
    if (!profile)
        return false;
    RemoteDocument open;
    if (!OpenRemoteDocument(remote, open))
        return false;
    ProfileWriter writer(*this, open.document);

    isRemoteCommonAPPDefault(remote);
    if (!open.parts.defaultProfile.isNull())
        open.parts.defaultProfile.setAttribute(QStringLiteral("defaultgroup"), int(remote->defaultgroup));
    writeRemoteAttributes(open.parts.remote, *remote);

    if (profile == &remote->CommonAppConfig) {
        writer.writeProfile(open.parts.commonProfile, *profile);
    } else if (!storeApp(open, writer, *profile,
                         // An application no longer listed (deleted
                         // meanwhile) gets no App again.
                         remote->AppConfigs.contains(fromUtf8(profile->path)) ? NewApp::WithTheProfilesId
                                                                              : NewApp::None)) {
        return false;
    }
    return WriteConfigDocument(open.document, open.original);
}

bool XMLHelp::AddRemoteAPPConfig(tagRemote_XMLData *remote, tagRemoteAppConfigNode *profile)
{
    if (!profile)
        return false;
    RemoteDocument open;
    if (!OpenRemoteDocument(remote, open))
        return false;
    ProfileWriter writer(*this, open.document);

    if (open.parts.appContainer.isNull()) {
        qWarning() << "remote" << remoteKey(*remote) << "has no application container";
        return false;
    }
    qCDebug(lcAgent) << "APPS Num:" << ChildElements(open.parts.appContainer).size();
    // A new App's id and its K's id (the current set) are those of the App
    // copied.
    return storeApp(open, writer, *profile, NewApp::CopyingTheFirst)
        && WriteConfigDocument(open.document, open.original);
}

QDomElement XMLHelp::MakeRemoteApp(QDomDocument &document, const QDomElement &appContainer,
                                   const tagRemoteAppConfigNode &profile)
{
    ProfileWriter writer(*this, document);
    return writer.makeApp(appContainer, fromUtf8(profile.path), profile);
}

bool XMLHelp::RemoveRemoteAPPConfig(tagRemote_XMLData *remote, tagRemoteAppConfigNode *profile)
{
    if (!profile)
        return false;
    RemoteDocument open;
    if (!OpenRemoteDocument(remote, open))
        return false;

    writeRemoteAttributes(open.parts.remote, *remote);
    bool removed = false;
    if (profile != &remote->CommonAppConfig) {
        QDomElement app = FindAppByPath(open.parts.appContainer, fromUtf8(profile->path));
        if (!app.isNull()) {
            open.parts.appContainer.removeChild(app);
            removed = true;
        }
    }
    const bool written = WriteConfigDocument(open.document, open.original);
    return written && removed;
}

bool XMLHelp::SaveRemoteCommonConfigToQZ(tagRemote_XMLData *remote)
{
    if (!remote)
        return false;
    const PreDefaultAppPtr entry = CGlobalData::PreDefaultAppMap.value(QStringLiteral("otherqz"));
    if (!entry || !entry->pRemote) {
        qCDebug(lcAgent) << "no otherqz defaults";
        return false;
    }
    // The record follows the file: it takes the new profile only once the
    // file holds it.
    auto common = std::make_unique<tagRemoteAppConfigNode>(*entry->pRemote);
    common->Next = nullptr;

    RemoteDocument open;
    if (!OpenRemoteDocument(remote, open))
        return false;
    ProfileWriter writer(*this, open.document);
    if (!open.parts.defaultProfile.isNull())
        open.parts.defaultProfile.setAttribute(QStringLiteral("defaultgroup"), int(remote->defaultgroup));
    // The whole profile changed, dial modes included: all of it is written.
    writer.writeProfile(open.parts.commonProfile, *common);
    if (!WriteConfigDocument(open.document, open.original))
        return false;
    remote->CommonAppConfig = *common;
    return true;
}

} // namespace quill
