// Every listed application's profile is its own once a load made it: the
// load writes its App, a later change of the common profile no longer
// reaches it across restarts, an older file without those Apps gets them,
// an application's App is what is exported and what a removal takes out,
// and what 1,000 applications cost. One tablet and one remote on the
// factory files and the shipped defaults; a restart is a new store on the
// same folder.

#include "ProfileFixture.h"

#include "agent/store/RemoteElements.h"
#include "support/Bounds.h"

#include <QDomDocument>

#include <algorithm>
#include <functional>
#include <iostream>

namespace quill::test {
namespace {

constexpr char kTablet[] = "M0a0b0c0d0e0f";
constexpr char kRemote[] = "M112233445566";
constexpr uint8_t kTabletType = 17;
constexpr uint8_t kRemoteType = 32;

const QString kVim = QStringLiteral("/usr/bin/vim");
const QString kGimp = QStringLiteral("/usr/bin/gimp");
const QString kKrita = QStringLiteral("/usr/bin/krita");
const QString kPhotoshop = QStringLiteral("/Applications/Adobe Photoshop 2024/Adobe Photoshop 2024.app");

// The App elements under one device element, by path; each path once.
QMap<QString, QDomElement> appsOf(const QDomDocument &document, const QString &deviceName)
{
    QMap<QString, QDomElement> apps;
    const QDomElement device = document.documentElement().firstChildElement().firstChildElement(deviceName);
    const QDomNodeList all = device.elementsByTagName(QStringLiteral("App"));
    for (int i = 0; i < all.count(); ++i) {
        const QDomElement app = all.at(i).toElement();
        EXPECT_FALSE(apps.contains(AppPathOf(app))) << "two Apps for " << AppPathOf(app).toStdString();
        apps.insert(AppPathOf(app), app);
    }
    return apps;
}

QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

class OwnProfiles : public ProfileTest
{
protected:
    // A start of the agent as far as the store goes: a new store, the
    // application list, then the tablet and the remote.
    std::unique_ptr<tagDevicesXMLData> start()
    {
        makeStore();
        EXPECT_TRUE(store->LoadApplist());
        auto record = tabletRecord();
        EXPECT_TRUE(store->LoadConfig(record.get(), deviceInfo(kTablet, kTabletType)));
        EXPECT_TRUE(store->LoadConfig(record.get(), deviceInfo(kRemote, kRemoteType)));
        return record;
    }

    // A first start that makes the devices, the applications listed as the
    // window lists them, and the start after.
    std::unique_ptr<tagDevicesXMLData> startWith(const QStringList &paths)
    {
        start();
        CGlobalData::g_Applist = paths;
        EXPECT_TRUE(store->SaveApplist());
        return start();
    }

    static tagTablet_XMLData &tablet(tagDevicesXMLData &record) { return *record.pTabletData; }
    static tagRemote_XMLData &remote(tagDevicesXMLData &record) { return *record.RemoteDataList.last(); }

    QString file(const QString &name) const { return env.home() + QLatin1Char('/') + name; }
};

// One value a page sets in a profile, and how that page stores it.
struct Setting
{
    const char *what;
    // The value in an application's profile; null: the common profile.
    std::function<int(tagDevicesXMLData &, const QString *)> read;
    std::function<void(tagDevicesXMLData &, const QString *, int)> write;
    std::function<bool(XMLHelp &, tagDevicesXMLData &, const QString *)> save;
};

tagAppTabletConfigNode &tabletProfile(tagDevicesXMLData &record, const QString *app)
{
    return app ? *record.pTabletData->AppConfigs.value(*app) : record.pTabletData->CommonAppConfig;
}

tagRemoteAppConfigNode &remoteProfile(tagDevicesXMLData &record, const QString *app)
{
    tagRemote_XMLData &remote = *record.RemoteDataList.last();
    return app ? *remote.AppConfigs.value(*app) : remote.CommonAppConfig;
}

// A key's function as its value: the id and a text naming it; -1 for a
// function set otherwise.
template <typename Key>
void setKey(Key &key, int value)
{
    key.id = 2;
    key.Actid = int16_t(value);
    putText(key.data, sizeof key.data, QStringLiteral("2|Key %1|k|75:%1").arg(value).toUtf8().constData());
}

template <typename Key>
int keyValue(const Key &key)
{
    return xmlvalue::fromUtf8(key.data) == QStringLiteral("2|Key %1|k|75:%1").arg(key.Actid) ? key.Actid : -1;
}

const Setting kSettings[] = {
    {"the tablet's corner light",
     [](tagDevicesXMLData &r, const QString *app) { return int(tabletProfile(r, app).ColorId); },
     [](tagDevicesXMLData &r, const QString *app, int v) { tabletProfile(r, app).ColorId = int16_t(v); },
     [](XMLHelp &s, tagDevicesXMLData &r, const QString *) { return s.SavePenTabletConfig(&r, kTabletType); }},
    {"a tablet key",
     [](tagDevicesXMLData &r, const QString *app) { return keyValue(tabletProfile(r, app).Keys[1]); },
     [](tagDevicesXMLData &r, const QString *app, int v) { setKey(tabletProfile(r, app).Keys[1], v); },
     [](XMLHelp &s, tagDevicesXMLData &r, const QString *) { return s.SavePenTabletConfig(&r, kTabletType); }},
    {"a button of the large pen",
     [](tagDevicesXMLData &r, const QString *app) { return keyValue(tabletProfile(r, app).LargePen.PenBtn[2].Key); },
     [](tagDevicesXMLData &r, const QString *app, int v) { setKey(tabletProfile(r, app).LargePen.PenBtn[2].Key, v); },
     [](XMLHelp &s, tagDevicesXMLData &r, const QString *) { return s.SaveLargePenConfig(&r, kTabletType); }},
    {"the remote's key 1",
     [](tagDevicesXMLData &r, const QString *app) { return keyValue(remoteProfile(r, app).Sets[0].Keys[0]); },
     [](tagDevicesXMLData &r, const QString *app, int v) { setKey(remoteProfile(r, app).Sets[0].Keys[0], v); },
     [](XMLHelp &s, tagDevicesXMLData &r, const QString *app) {
         return s.SaveRemoteConfig(r.RemoteDataList.last().get(), &remoteProfile(r, app));
     }},
    {"a dial mode's colour",
     [](tagDevicesXMLData &r, const QString *app) { return int(remoteProfile(r, app).Rings[1].color); },
     [](tagDevicesXMLData &r, const QString *app, int v) { remoteProfile(r, app).Rings[1].color = int16_t(v); },
     [](XMLHelp &s, tagDevicesXMLData &r, const QString *app) {
         return s.SaveRemoteConfig(r.RemoteDataList.last().get(), &remoteProfile(r, app));
     }},
};

TEST_F(OwnProfiles, AnApplicationKeepsItsOwnValueWhenTheCommonProfileChangesAcrossRestarts)
{
    for (const Setting &setting : kSettings) {
        SCOPED_TRACE(setting.what);
        ProfileTest::SetUp(); // the factory files again
        // vim gets a value of its own; gimp is never touched; krita is
        // never touched either, but a page showed it.
        auto record = startWith({kVim, kGimp, kKrita});
        const int made = setting.read(*record, nullptr);
        const int own = made == 3 ? 4 : 3;
        const int later = made == 6 ? 7 : 6;
        tablet(*record).AppConfigs.value(kKrita)->ThinPen.PenIndex = 1;
        tablet(*record).AppConfigs.value(kKrita)->LargePen.DeviceId = 0x11223344;

        // vim's value, then the common profile set to the same value.
        setting.write(*record, &kVim, own);
        ASSERT_TRUE(setting.save(*store, *record, &kVim));
        setting.write(*record, nullptr, own);
        ASSERT_TRUE(setting.save(*store, *record, nullptr));
        ASSERT_TRUE(store->SaveConfig(record.get(), kTabletType));

        // Restart; the common profile changed without vim being opened.
        record = start();
        EXPECT_EQ(setting.read(*record, &kVim), own);
        setting.write(*record, nullptr, later);
        ASSERT_TRUE(setting.save(*store, *record, nullptr));
        ASSERT_TRUE(store->SaveConfig(record.get(), kTabletType));

        // Restart: vim keeps its own value, and the untouched applications
        // keep the value their profiles were made with, shown or not.
        record = start();
        EXPECT_EQ(setting.read(*record, nullptr), later);
        EXPECT_EQ(setting.read(*record, &kVim), own);
        EXPECT_EQ(setting.read(*record, &kGimp), made);
        EXPECT_EQ(setting.read(*record, &kKrita), made);
        const QDomDocument document = configDocument();
        EXPECT_EQ(appsOf(document, QLatin1String(kTablet)).keys(), sorted({kVim, kGimp, kKrita}));
        EXPECT_EQ(appsOf(document, QLatin1String(kRemote)).keys(), sorted({kVim, kGimp, kKrita}));
    }
}

// Each kind of device: a load that makes profiles for listed applications
// writes an App for each, cloned from the kind's template (a defaults file's
// profile and a copy of the common profile alike); the next start finds
// every profile as it was made and writes nothing.
TEST_F(OwnProfiles, AFreshLoadWritesAnAppForEveryListedApplication)
{
    struct Kind
    {
        uint8_t type;
        const char *key;
        const char *templateName;
    };
    const Kind kinds[] = {
        {16, "M000000000010", "TabletTemplate"},        {17, "M000000000011", "PenTabletBriskTemplate"},
        {48, "M000000000030", "DisplayTabletTemplate"}, {50, "M000000000032", "DisplayNessaTemplate"},
        {32, "M000000000020", "RemoteTemplate"},        {33, "M000000000021", "RemoteTemplate"},
    };
    const QStringList listed = {kPhotoshop, kGimp, QStringLiteral("/opt/Some Tool/bin/tool.sh")};
    CGlobalData::g_Applist = listed;
    ASSERT_TRUE(store->SaveApplist());
    QDomDocument templates;
    ASSERT_TRUE(templates.setContent(readFile(templatePath)));

    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.templateName);
        const bool isRemote = kind.type == 32 || kind.type == 33;
        const QString deviceName = XMLHelp::DeviceElementName(kind.key, kind.type);
        makeStore();
        ASSERT_TRUE(store->LoadApplist());
        auto first = tabletRecord();
        ASSERT_TRUE(store->LoadConfig(first.get(), deviceInfo(kind.key, kind.type)));

        const QDomDocument document = configDocument();
        const QMap<QString, QDomElement> apps = appsOf(document, deviceName);
        EXPECT_EQ(apps.keys(), sorted(listed));
        const QDomElement templateApp =
            templates.documentElement().firstChildElement(QLatin1String(kind.templateName)).firstChildElement(QStringLiteral("App"));
        for (const QDomElement &app : apps)
            EXPECT_EQ(childTags(app), childTags(templateApp)) << AppPathOf(app).toStdString();

        // Restart.
        const QByteArray written = config();
        makeStore();
        ASSERT_TRUE(store->LoadApplist());
        auto again = tabletRecord();
        ASSERT_TRUE(store->LoadConfig(again.get(), deviceInfo(kind.key, kind.type)));
        EXPECT_EQ(counting().commits, 0);
        EXPECT_EQ(config(), written);
        for (const QString &path : listed) {
            SCOPED_TRACE(path.toStdString());
            if (isRemote) {
                // An App carries the remote element's id, which no profile
                // made by a load has; the rest is as it was made.
                tagRemoteAppConfigNode made = *first->RemoteDataList.last()->AppConfigs.value(path);
                const tagRemoteAppConfigNode &read = *again->RemoteDataList.last()->AppConfigs.value(path);
                made.AppId = read.AppId;
                EXPECT_EQ(std::memcmp(&made, &read, sizeof made), 0);
            } else {
                // App elements carry no Show and Motid.
                tagAppTabletConfigNode made = *first->pTabletData->AppConfigs.value(path);
                for (tagKeyItemNode &key : made.Keys)
                    key.Show = key.Motid = 0;
                EXPECT_TRUE(sameBytes(*again->pTabletData->AppConfigs.value(path), made));
            }
        }
    }
}

// A file of the release that stored an App only for a profile the user had
// changed: the listed applications without one load as before (defaults
// file, else the common profile), and the load then gives them their Apps;
// the App there was stays as it was.
TEST_F(OwnProfiles, AFileWithoutTheAppsOfUntouchedApplicationsLoadsAsBeforeAndThenHoldsThem)
{
    const QStringList listed = {kVim, kGimp, kPhotoshop};
    {
        auto record = startWith(listed);
        tabletProfile(*record, &kVim).ColorId = 5;
        setKey(remoteProfile(*record, &kVim).Sets[0].Keys[0], 77);
        ASSERT_TRUE(store->SaveConfig(record.get(), kTabletType));
    }
    QDomDocument older = configDocument();
    for (const char *device : {kTablet, kRemote}) {
        for (QDomElement app : appsOf(older, QLatin1String(device))) {
            if (AppPathOf(app) != kVim)
                app.parentNode().removeChild(app);
        }
    }
    setConfig(older.toByteArray(2));
    older = configDocument();

    auto record = start();
    EXPECT_EQ(tablet(*record).AppConfigs.value(kVim)->ColorId, 5);
    EXPECT_EQ(keyValue(remoteProfile(*record, &kVim).Sets[0].Keys[0]), 77);
    tagAppTabletConfigNode expected = tablet(*record).CommonAppConfig;
    putText(expected.path, sizeof expected.path, kGimp.toUtf8().constData());
    EXPECT_TRUE(sameBytes(*tablet(*record).AppConfigs.value(kGimp), expected));
    tagAppTabletConfigNode photoshop;
    ASSERT_TRUE(store->FindCopyDefaultTabeltConfig(QStringLiteral("Photoshop"), appsFolder(), &photoshop, false));
    putText(photoshop.path, sizeof photoshop.path, kPhotoshop.toUtf8().constData());
    EXPECT_TRUE(sameBytes(*tablet(*record).AppConfigs.value(kPhotoshop), photoshop));
    EXPECT_EQ(std::memcmp(remoteProfile(*record, &kGimp).Sets, remote(*record).CommonAppConfig.Sets,
                          sizeof(tagRemoteAppConfigNode::Sets)),
              0);

    const QDomDocument now = configDocument();
    for (const char *device : {kTablet, kRemote}) {
        SCOPED_TRACE(device);
        const QMap<QString, QDomElement> apps = appsOf(now, QLatin1String(device));
        EXPECT_EQ(apps.keys(), sorted(listed));
        QString where;
        EXPECT_TRUE(sameElement(apps.value(kVim), appsOf(older, QLatin1String(device)).value(kVim), &where))
            << where.toStdString();
    }
}

// Export, import and removal work on the App the load wrote, from the
// start on. A profile whose App another program took out is still exported
// and stored whole.
TEST_F(OwnProfiles, AnApplicationsAppIsWhatIsExportedImportedAndRemoved)
{
    auto record = startWith({kKrita, kGimp, kVim});
    tagRemote_XMLData &device = remote(*record);

    // Removing an application takes out its App.
    EXPECT_TRUE(store->RemoveRemoteAPPConfig(&device, device.AppConfigs.value(kVim).get()));
    EXPECT_EQ(appsOf(configDocument(), QLatin1String(kRemote)).keys(), sorted({kKrita, kGimp}));

    // The file holds krita's App as config.xml has it.
    const QString exported = file(QStringLiteral("krita.rmcfg"));
    tagRemoteAppConfigNode &source = *device.AppConfigs.value(kKrita);
    ASSERT_TRUE(store->ExportRemoteAPPConfig(&device, &source, exported));
    QDomDocument exportedFile;
    ASSERT_TRUE(exportedFile.setContent(readFile(exported)));
    QString where;
    EXPECT_TRUE(sameElement(exportedFile.documentElement().firstChildElement(),
                            appsOf(configDocument(), QLatin1String(kRemote)).value(kKrita), &where))
        << where.toStdString();

    // Changed, exported again, imported into gimp's profile, which keeps its
    // path, and stored.
    source.Sets[2].enable = true;
    setKey(source.Sets[2].Keys[3], 42);
    ASSERT_TRUE(store->SaveRemoteConfig(&device, &source));
    ASSERT_TRUE(store->ExportRemoteAPPConfig(&device, &source, exported));
    tagRemoteAppConfigNode &target = *device.AppConfigs.value(kGimp);
    ASSERT_TRUE(store->ImportRemoteAPPConfig(&target, exported));
    EXPECT_STREQ(target.path, kGimp.toUtf8().constData());
    ASSERT_TRUE(store->SaveRemoteConfig(&device, &target));
    record = start();
    EXPECT_EQ(remoteProfile(*record, &kGimp).Sets[2].enable, true);
    EXPECT_EQ(keyValue(remoteProfile(*record, &kGimp).Sets[2].Keys[3]), 42);

    // Another program takes krita's App out. The profile is exported as a
    // store of the remote would write it, and a change stored alone comes
    // back at the next start.
    QDomDocument edited = configDocument();
    const QDomElement kritaApp = appsOf(edited, QLatin1String(kRemote)).value(kKrita);
    kritaApp.parentNode().removeChild(kritaApp);
    setConfig(edited.toByteArray(2));
    tagRemote_XMLData &again = remote(*record);
    tagRemoteAppConfigNode &krita = *again.AppConfigs.value(kKrita);
    ASSERT_TRUE(store->ExportRemoteAPPConfig(&again, &krita, exported));
    tagRemoteAppConfigNode &gimp = *again.AppConfigs.value(kGimp);
    setKey(gimp.Sets[2].Keys[3], 9);
    ASSERT_TRUE(store->ImportRemoteAPPConfig(&gimp, exported));
    EXPECT_EQ(keyValue(gimp.Sets[2].Keys[3]), 42);
    setKey(krita.Sets[2].Keys[4], 43);
    ASSERT_TRUE(store->SaveRemoteConfig(&again, &krita));
    EXPECT_TRUE(appsOf(configDocument(), QLatin1String(kRemote)).contains(kKrita));
    record = start();
    EXPECT_EQ(keyValue(remoteProfile(*record, &kKrita).Sets[2].Keys[4]), 43);
    EXPECT_EQ(keyValue(remoteProfile(*record, &kKrita).Sets[2].Keys[3]), 42);
}

// What 1,000 applications cost: a whole-settings import lists 1,000 of the
// 10,000 it brings, and the start after gives each its profile and App on
// the tablet and the remote. The start after that finds them all and writes
// nothing; saving everything keeps one App each.
TEST_F(OwnProfiles, AThousandApplicationsOnATabletAndARemote)
{
    start();
    QDomDocument exported = configDocument();
    QDomElement list = exported.documentElement().firstChildElement(QStringLiteral("AppList"));
    for (int i = 0; i < 10000; ++i) {
        QDomElement path = exported.createElement(QStringLiteral("path"));
        path.appendChild(exported.createTextNode(QStringLiteral("/opt/Application %1/bin/app%1").arg(i)));
        list.appendChild(path);
    }
    const QString settings = file(QStringLiteral("many.pcfg"));
    ASSERT_TRUE(writeFile(settings, exported.toByteArray(2)));
    int leftOut = 0;
    ASSERT_TRUE(store->ImportWholeSettings(settings, &leftOut));
    EXPECT_EQ(leftOut, 9000);
    const qint64 imported = config().size();

    // A start, with what it adds to the memory the process holds; the
    // record and the store of the start before go first, as they do when
    // the agent ends.
    std::unique_ptr<tagDevicesXMLData> record;
    const auto measuredStart = [&](const char *which) {
        record.reset();
        store.reset();
        const qint64 residentBefore = residentBytes();
        const qint64 heapBefore = heapInUse();
        const MemoryWatch memory;
        record = start();
        const qint64 resident = residentBytes() - residentBefore;
        const qint64 heap = heapInUse() - heapBefore;
        std::cout << which << ": config.xml " << config().size() / 1024 << " KB; " << memory.describe() << "; after it "
                  << resident / (1024 * 1024) << " MB more resident, " << heap / (1024 * 1024) << " MB more heap\n";
        RecordProperty(std::string(which) + "ResidentKB", int(resident / 1024));
        RecordProperty(std::string(which) + "HeapKB", int(heap / 1024));
        // About 520 MB: 360 MB of profile records, 200 MB of parsed
        // config.xml that the store keeps. A second copy of either is a fault.
        expectGrowthBelow(memory, qint64(768) << 20, which);
    };

    std::cout << "config.xml after the import: " << imported / 1024 << " KB\n";
    measuredStart("FirstStart");
    RecordProperty("ConfigBytes", int(config().size()));
    EXPECT_EQ(tablet(*record).AppConfigs.size(), 1000);
    EXPECT_EQ(remote(*record).AppConfigs.size(), 1000);
    {
        const QDomDocument document = configDocument(); // some 200 MB
        EXPECT_EQ(appsOf(document, QLatin1String(kTablet)).size(), 1000);
        EXPECT_EQ(appsOf(document, QLatin1String(kRemote)).size(), 1000);
    }

    const QByteArray written = config();
    measuredStart("NextStart");
    EXPECT_EQ(counting().commits, 0);
    EXPECT_EQ(config(), written);
    tablet(*record).CommonAppConfig.ColorId = 6;
    EXPECT_TRUE(store->SaveConfig(record.get(), kTabletType));
    const QDomDocument document = configDocument();
    EXPECT_EQ(appsOf(document, QLatin1String(kTablet)).size(), 1000);
    EXPECT_EQ(appsOf(document, QLatin1String(kRemote)).size(), 1000);
}

} // namespace
} // namespace quill::test
