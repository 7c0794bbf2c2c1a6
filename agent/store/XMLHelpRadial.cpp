// Radial menu settings: the radial step of the device load and its saver.
// Every device record holds its own copy of the one Radial element; the saver
// writes what the saving record changed and takes everything else from the
// file, so no device's stale copy undoes another device's edit.

#include "agent/store/AppPathBound.h"
#include "agent/store/GlobalData.h"
#include "agent/store/RecordArena.h"
#include "agent/store/RemoteElements.h"
#include "agent/store/XMLHelp.h"
#include "agent/store/XMLValues.h"
#include "platform/LogCategories.h"

#include <QDebug>
#include <QSet>
#include <QVector>

#include <algorithm>
#include <cstring>

namespace quill {

using namespace xmlvalue;

namespace {

const QString kRadial = QStringLiteral("Radial");
const QString kRadialTemplate = QStringLiteral("RadialTemplate");
const QString kLock = QStringLiteral("lock");
const QString kCID = QStringLiteral("cID");

// The radial container: the element after the devices container. A damaged
// file whose next element is an application list has none; `create` then
// inserts one, so that the Radial element never lands in a list.
QDomElement radialContainer(QDomDocument &document, bool create, bool *added = nullptr)
{
    QDomElement devices = document.documentElement().firstChildElement();
    if (devices.isNull())
        return QDomElement();
    QDomElement next = devices.nextSiblingElement();
    if (!next.isNull() && next.tagName() != QLatin1String("AppList") && next.tagName() != QLatin1String("AppListNotes"))
        return next;
    if (!create)
        return QDomElement();
    qWarning() << "config.xml has no radial container; one is added";
    QDomElement container = document.createElement(QStringLiteral("RadialMenu"));
    document.documentElement().insertAfter(container, devices);
    if (added)
        *added = true;
    return container;
}

// The set number of a "Set" element, -1 when it names none of the three.
int radialSetNumber(const QDomElement &set)
{
    const int s = toInt16(set.attribute(kId));
    if (s < 0 || s >= kRadialSetCount) {
        qWarning() << "radial menu: set" << set.attribute(kId) << "is not 0 to 2, skipped";
        return -1;
    }
    return s;
}

// One item element: id, Actid, lock; the text only when it is not empty.
void readItem(const QDomElement &element, tagRadialItemNode &item)
{
    item.node.id = toInt16(element.attribute(kId));
    item.node.Actid = toInt16(element.attribute(QStringLiteral("Actid")));
    item.lock = toFlag(element.attribute(kLock)) ? 1 : 0;
    const QString text = element.text();
    if (!text.isEmpty())
        putUtf8(item.node.data, text);
}

// Items of a "K" or "Set" in order; items after the eighth are skipped.
// `inherit`, when given, is copied into each item before it is read (an
// application item without text keeps the common item's data).
void readItems(const QDomElement &parent, tagRadialItemNode *items, const tagRadialItemNode *inherit = nullptr)
{
    int j = 0;
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement(), ++j) {
        if (j >= kRadialItemCount) {
            qWarning() << "radial menu: items after the" << kRadialItemCount << "th skipped";
            break;
        }
        if (inherit)
            items[j] = inherit[j];
        readItem(e, items[j]);
    }
}

// A profile's "K": cID and its Sets. `common` is the common profile that
// application items inherit from (null when reading the common profile).
void readProfileK(const QDomElement &k, tagRadialAppConfigNode &profile, const tagRadialAppConfigNode *common)
{
    profile.cID = toInt16(k.attribute(kCID));
    for (QDomElement set = k.firstChildElement(QStringLiteral("Set")); !set.isNull();
         set = set.nextSiblingElement(QStringLiteral("Set"))) {
        const int s = radialSetNumber(set);
        if (s < 0)
            continue;
        tagRadialSetNode &target = profile.Sets[s];
        target.lock = toFlag(set.attribute(kLock)) ? 1 : 0;
        const QString name = set.attribute(kName);
        if (!name.isEmpty())
            putUtf8(target.name, name);
        readItems(set, target.Items, common ? common->Sets[s].Items : nullptr);
    }
}

// The name and the common profile of a Radial element into `data`.
void readNameAndCommon(const QDomElement &radial, tagRadial_XMLData &data, bool defaults)
{
    const QString name = radial.attribute(kName);
    if (!name.isEmpty())
        putUtf8(data.name, name);
    const QDomElement defaultProfile = radial.firstChildElement();
    if (defaults) {
        for (QDomElement k = defaultProfile.firstChildElement(QStringLiteral("K")); !k.isNull();
             k = k.nextSiblingElement(QStringLiteral("K")))
            readItems(k, data.DefaultItems);
    }
    const QDomElement commonProfile = defaultProfile.nextSiblingElement();
    for (QDomElement k = commonProfile.firstChildElement(QStringLiteral("K")); !k.isNull();
         k = k.nextSiblingElement(QStringLiteral("K")))
        readProfileK(k, data.Common, nullptr);
}

// One field of the three-way merge of a save. The saving record's own value
// wins where it differs from its baseline (an edit made through this device);
// elsewhere the file's current value comes in. The baseline follows the file:
// it takes the file's value, and an edit only once the file is seen to hold
// it; WriteDone confirms every edit once the write is known to be on disk.
struct RadialMerge
{
    template <typename T, typename Same, typename Copy>
    static void field(T &out, T &newBase, const T &mine, const T &base, const T &file, Same same, Copy copy)
    {
        if (same(mine, base)) {
            copy(out, file);
            copy(newBase, file);
        } else {
            copy(out, mine);
            copy(newBase, same(file, mine) ? mine : base);
        }
    }

    template <size_t N>
    static void text(char (&out)[N], char (&newBase)[N], const char (&mine)[N], const char (&base)[N],
                     const char (&file)[N])
    {
        using Text = char[N];
        field<Text>(out, newBase, mine, base, file,
                    [](const Text &a, const Text &b) { return std::strncmp(a, b, N) == 0; },
                    [](Text &to, const Text &from) { std::memcpy(to, from, N); });
    }

    template <typename T>
    static void value(T &out, T &newBase, const T &mine, const T &base, const T &file)
    {
        field<T>(out, newBase, mine, base, file, [](const T &a, const T &b) { return a == b; },
                 [](T &to, const T &from) { to = from; });
    }

    static void node(tagRadialBaseNode &out, tagRadialBaseNode &newBase, const tagRadialBaseNode &mine,
                     const tagRadialBaseNode &base, const tagRadialBaseNode &file)
    {
        field<tagRadialBaseNode>(
            out, newBase, mine, base, file,
            [](const tagRadialBaseNode &a, const tagRadialBaseNode &b) {
                return a.id == b.id && a.Actid == b.Actid && std::strncmp(a.data, b.data, sizeof a.data) == 0;
            },
            [](tagRadialBaseNode &to, const tagRadialBaseNode &from) { to = from; });
    }
};

// The name and the common profile: what the page and the menu edit.
void mergeRadial(tagRadial_XMLData &out, tagRadial_XMLData &newBase, const tagRadial_XMLData &mine,
                 const tagRadial_XMLData &base, const tagRadial_XMLData &file)
{
    out = mine;
    newBase = base;
    RadialMerge::text(out.name, newBase.name, mine.name, base.name, file.name);
    RadialMerge::value(out.Common.cID, newBase.Common.cID, mine.Common.cID, base.Common.cID, file.Common.cID);
    for (int s = 0; s < kRadialSetCount; ++s) {
        const tagRadialSetNode &m = mine.Common.Sets[s];
        const tagRadialSetNode &b = base.Common.Sets[s];
        const tagRadialSetNode &f = file.Common.Sets[s];
        tagRadialSetNode &o = out.Common.Sets[s];
        tagRadialSetNode &n = newBase.Common.Sets[s];
        RadialMerge::text(o.name, n.name, m.name, b.name, f.name);
        RadialMerge::value(o.lock, n.lock, m.lock, b.lock, f.lock);
        for (int j = 0; j < kRadialItemCount; ++j) {
            RadialMerge::value(o.Items[j].lock, n.Items[j].lock, m.Items[j].lock, b.Items[j].lock, f.Items[j].lock);
            RadialMerge::node(o.Items[j].node, n.Items[j].node, m.Items[j].node, b.Items[j].node, f.Items[j].node);
        }
    }
}

} // namespace

bool XMLHelp::LoadRadialConfig(QDomDocument &document, tagDevicesXMLData *record, bool &created)
{
    if (!record)
        return false;
    QDomElement container = radialContainer(document, true, &created);
    if (container.isNull()) {
        qWarning() << "config.xml has no devices container; no radial menu";
        return false;
    }
    QDomElement radial;
    for (QDomElement e = container.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        qCDebug(lcAgent) << e.tagName();
        if (e.tagName() == kRadial) {
            radial = e;
            break;
        }
    }
    if (radial.isNull()) {
        QDomNode copy;
        if (!CopyFromTemplate(kRadialTemplate, kRadial, copy) || copy.isNull()) {
            qWarning() << "no Radial element in the template; the radial menu is not loaded";
            return false;
        }
        radial = container.appendChild(document.importNode(copy, true)).toElement();
        created = true;
    }

    tagRadial_XMLData &data = record->RadialData;
    readNameAndCommon(radial, data, true);

    const QDomElement appContainer = radial.firstChildElement().nextSiblingElement().nextSiblingElement();
    qCDebug(lcAgent) << "APPS Num:" << appContainer.childNodes().count() << appContainer.nodeName();
    // The path that names each App (its last path child). The distinct ones,
    // up to the bound, say how many records the load makes; past them (Apps
    // repeating a path) records come from the heap.
    QVector<QString> names;
    QSet<QString> distinct;
    for (QDomElement app = appContainer.firstChildElement(); !app.isNull(); app = app.nextSiblingElement()) {
        names << app.lastChildElement(kPath).text();
        if (distinct.size() < kMaxAppPaths)
            distinct.insert(names.constLast());
    }
    RecordArena<tagRadialAppConfigNode> records(size_t(distinct.size()));
    // Profiles are not chained through Next: one that a page still holds
    // after a reload would point at one since freed.
    AppPathBound bound("the radial menu's application profiles");
    bool first = true;
    int index = 0;
    for (QDomElement app = appContainer.firstChildElement(); !app.isNull(); app = app.nextSiblingElement()) {
        const QString &named = names.at(index++);
        if (!bound.admits(record->AppRadialMap.contains(named), record->AppRadialMap.size()))
            continue;
        RadialProfilePtr profile = records.make();
        if (first) {
            qCDebug(lcAgent) << "stAppConfigPtr init";
            first = false;
        }
        QString path;
        for (QDomElement child = app.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            if (child.tagName() == kPath) {
                path = child.text();
                putUtf8(profile->path, path);
            } else if (child.tagName() == QLatin1String("K")) {
                readProfileK(child, *profile, &data.Common);
            }
        }
        record->AppRadialMap.insert(path, profile);
        record->LastRadialAppConfig = profile;
    }

    record->bRadialLoaded = 1;
    record->RadialBaseline = std::make_unique<tagRadial_XMLData>(data);
    return true;
}

bool XMLHelp::SaveRadialMenuConfig(tagDevicesXMLData *record)
{
    if (!record)
        return false;
    QDomDocument document;
    QByteArray snapshot;
    if (!ReadConfigDocument(document, &snapshot))
        return false;
    if (!record->bRadialLoaded) {
        qCDebug(lcAgent) << "radial menu not loaded for this device; nothing saved";
        return false;
    }
    QDomElement container = radialContainer(document, false);
    QDomElement radial = container.firstChildElement(kRadial);
    if (radial.isNull()) {
        qWarning() << "config.xml has no Radial element; the radial menu is not saved";
        return false;
    }
    const QDomElement defaultProfile = radial.firstChildElement();
    const QDomElement commonProfile = defaultProfile.nextSiblingElement();
    QDomElement appContainer = commonProfile.nextSiblingElement();

    // What to write: this record's own changes over the file's current state.
    auto merged = std::make_unique<tagRadial_XMLData>(record->RadialData);
    auto newBase = std::make_unique<tagRadial_XMLData>(record->RadialData);
    if (record->RadialBaseline) {
        auto inFile = std::make_unique<tagRadial_XMLData>(*record->RadialBaseline);
        readNameAndCommon(radial, *inFile, false);
        mergeRadial(*merged, *newBase, record->RadialData, *record->RadialBaseline, *inFile);
    }
    // Inside SaveInOneDocument the document is shared and written only when
    // every saver is done (the snapshot is then empty): a write that returns
    // here has not reached the file yet, so the edits stay unconfirmed.
    const bool writtenHere = !snapshot.isEmpty();

    radial.setAttribute(kName, fromUtf8(merged->name));

    auto writeK = [&](QDomElement k, const tagRadialAppConfigNode &profile) {
        k.setAttribute(kCID, int(profile.cID));
        for (QDomElement set = k.firstChildElement(QStringLiteral("Set")); !set.isNull();
             set = set.nextSiblingElement(QStringLiteral("Set"))) {
            const int s = radialSetNumber(set);
            if (s < 0)
                continue;
            const tagRadialSetNode &source = profile.Sets[s];
            set.setAttribute(kLock, flagText(source.lock));
            set.setAttribute(kName, fromUtf8(source.name));
            int j = 0;
            for (QDomElement item = set.firstChildElement(); !item.isNull() && j < kRadialItemCount;
                 item = item.nextSiblingElement(), ++j) {
                const tagRadialItemNode &from = source.Items[j];
                item.setAttribute(kId, int(from.node.id));
                item.setAttribute(QStringLiteral("Actid"), int(from.node.Actid));
                item.setAttribute(kLock, flagText(from.lock));
                SetTextValue(document, item, fromUtf8(from.node.data));
            }
        }
    };

    for (QDomElement k = commonProfile.firstChildElement(QStringLiteral("K")); !k.isNull();
         k = k.nextSiblingElement(QStringLiteral("K")))
        writeK(k, merged->Common);

    if (!appContainer.isNull()) {
        QList<QDomElement> apps = ChildElements(appContainer);
        const int n = record->AppRadialMap.size();
        qCDebug(lcAgent) << "APPS Num:" << apps.size() << n;
        while (apps.size() > n)
            appContainer.removeChild(apps.takeLast());
        if (apps.size() < n) {
            if (apps.isEmpty()) {
                QDomNode copy;
                if (!CopyFromTemplate(kRadialTemplate, kApp, copy) || copy.isNull()) {
                    qCDebug(lcAgent) << "copyAppNode RadialTemplate App failed";
                    return false;
                }
                apps << appContainer.appendChild(document.importNode(copy, true)).toElement();
            }
            while (apps.size() < n)
                apps << appContainer.appendChild(apps.first().cloneNode(true)).toElement();
        }
        int k = 0;
        for (auto it = record->AppRadialMap.cbegin(); it != record->AppRadialMap.cend(); ++it, ++k) {
            QDomElement app = apps.at(k);
            app.setAttribute(kId, k);
            QDomElement path = FirstPathChild(app);
            if (path.isNull())
                path = app.insertBefore(document.createElement(kPath), app.firstChild()).toElement();
            SetTextValue(document, path, it.key());
            if (!it.value())
                continue;
            for (QDomElement kEl = app.firstChildElement(QStringLiteral("K")); !kEl.isNull();
                 kEl = kEl.nextSiblingElement(QStringLiteral("K")))
                writeK(kEl, *it.value());
        }
    }
    const bool appsLost = appContainer.isNull() && !record->AppRadialMap.isEmpty();
    if (appsLost)
        qWarning() << "Radial element has no application container; application radial profiles not saved";

    if (!WriteConfigDocument(document, snapshot))
        return false;
    record->RadialData = *merged;
    if (writtenHere)
        *newBase = *merged;
    if (writtenHere || record->RadialBaseline)
        record->RadialBaseline = std::move(newBase);
    return !appsLost;
}

} // namespace quill
