// Profiles a load derives for listed applications without an App element:
// config.xml stays the size of what the user set after an import of many
// applications and a start, a user's own profile is stored and keeps its
// values when the common profile changes, and a derived profile is exported
// like any other. One tablet and one remote on the factory files.

#include "StoreFixture.h"

#include "agent/store/RemoteElements.h"
#include "support/Bounds.h"

#include <QDomDocument>

#include <cstring>
#include <iostream>

namespace quill::test {
namespace {

constexpr char kTablet[] = "M0a0b0c0d0e0f";
constexpr char kRemote[] = "M112233445566";

// The App elements of config.xml's devices (tablet and remote).
int storedApps(const QByteArray &config)
{
    QDomDocument document;
    document.setContent(config);
    return document.documentElement().firstChildElement(QStringLiteral("Devices")).elementsByTagName(QStringLiteral("App")).count();
}

class DerivedProfiles : public StoreTest
{
protected:
    // A start of the agent as far as the store goes: the application list,
    // then the tablet and the remote, on a store of its own.
    std::unique_ptr<tagDevicesXMLData> start()
    {
        store = std::make_unique<XMLHelp>(configPath, templatePath, folder + QStringLiteral("/apps/"));
        EXPECT_TRUE(store->LoadApplist());
        auto record = tabletRecord();
        EXPECT_TRUE(store->LoadConfig(record.get(), deviceInfo(kTablet, 17)));
        EXPECT_TRUE(store->LoadConfig(record.get(), deviceInfo(kRemote, 32)));
        return record;
    }

    static tagTablet_XMLData &tablet(tagDevicesXMLData &record) { return *record.pTabletData; }
    static tagRemote_XMLData &remote(tagDevicesXMLData &record) { return *record.RemoteDataList.last(); }

    // Lists the applications and stores the list, as the window does.
    void listApplications(const QStringList &paths)
    {
        CGlobalData::g_Applist = paths;
        ASSERT_TRUE(store->SaveApplist());
    }

    // A start that makes the devices, the applications listed, and the start
    // after: each listed application then has a derived profile.
    std::unique_ptr<tagDevicesXMLData> startWith(const QStringList &paths)
    {
        start();
        listApplications(paths);
        return start();
    }

    bool saveAll(tagDevicesXMLData &record) { return store->SaveConfig(&record, 17); }

    QString file(const QString &name) const { return env.home() + QLatin1Char('/') + name; }
};

TEST_F(DerivedProfiles, AStartAfterImportingTenThousandApplicationsKeepsConfigTheSizeOfWhatTheUserSet)
{
    // The devices as a first start makes them, exported with 10,000
    // applications listed; the import keeps the store's bound of them.
    start();
    QDomDocument exported;
    ASSERT_TRUE(exported.setContent(config()));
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
    const int imported = config().size();

    // Two starts: every kept application has a profile on each device, and
    // config.xml holds no App for any. With one tablet, one remote and the
    // list of 1,000 applications it stays under 128 KB.
    const qint64 before = residentBytes();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto record = start();
        EXPECT_EQ(tablet(*record).AppConfigs.size(), 1000);
        EXPECT_EQ(remote(*record).AppConfigs.size(), 1000);
        if (round == 0) {
            const qint64 grown = (residentBytes() - before) / 1024;
            std::cout << "config.xml after the import: " << imported << " bytes; a start with 1,000 derived "
                      << "profiles on a tablet and a remote grows the process by " << grown / 1024 << " MB\n";
            RecordProperty("StartGrowthKB", int(grown));
        }
        // Saving everything changes nothing either.
        EXPECT_TRUE(saveAll(*record));
        EXPECT_EQ(storedApps(config()), 0);
        EXPECT_LE(config().size(), imported + 1024);
        EXPECT_LT(config().size(), 128 * 1024);
    }
}

TEST_F(DerivedProfiles, AFileFromBeforeLosesTheAppsOfDerivedProfilesAtTheFirstStart)
{
    // As a start wrote them before: an App for every listed application,
    // each holding what the load derived from the common profile.
    QStringList apps;
    for (int i = 0; i < 50; ++i)
        apps << QStringLiteral("/opt/app%1").arg(i);
    {
        auto record = startWith(apps);
        QDomDocument old;
        ASSERT_TRUE(old.setContent(config()));
        const QDomElement devices = old.documentElement().firstChildElement(QStringLiteral("Devices"));
        const QDomElement tabletElement = devices.firstChildElement(QLatin1String(kTablet)).firstChildElement();
        RemoteElements parts;
        ASSERT_EQ(FindRemoteElements(old, QLatin1String(kRemote), parts), RemoteLookup::Found);
        QDomElement tabletCommon = tabletElement.childNodes().at(3).toElement();
        QDomElement tabletApps = tabletElement.childNodes().at(4).toElement();
        for (const QString &path : qAsConst(apps)) {
            for (auto pair : {std::make_pair(tabletCommon, tabletApps), std::make_pair(parts.commonProfile, parts.appContainer)}) {
                QDomElement app = pair.first.cloneNode(true).toElement();
                app.setTagName(QStringLiteral("App"));
                QDomElement pathElement = old.createElement(QStringLiteral("path"));
                pathElement.appendChild(old.createTextNode(path));
                app.insertBefore(pathElement, app.firstChild());
                pair.second.appendChild(app);
            }
        }
        ASSERT_TRUE(writeFile(configPath, old.toByteArray(2)));
    }
    ASSERT_EQ(storedApps(config()), 100);

    auto record = start();
    EXPECT_TRUE(saveAll(*record));
    EXPECT_EQ(storedApps(config()), 0);
    auto again = start();
    for (const QString &path : qAsConst(apps)) {
        tagAppTabletConfigNode common = tablet(*again).CommonAppConfig;
        EXPECT_EQ(tablet(*again).AppConfigs.value(path)->ColorId, common.ColorId);
        EXPECT_EQ(std::memcmp(remote(*again).AppConfigs.value(path)->Sets, remote(*again).CommonAppConfig.Sets,
                              sizeof(tagRemoteAppConfigNode::Sets)),
                  0);
    }
}

TEST_F(DerivedProfiles, TheUsersOwnProfileIsStoredAndKeepsItsValuesWhenTheCommonProfileChanges)
{
    const QString own = QStringLiteral("/usr/bin/krita");
    const QString derived = QStringLiteral("/usr/bin/gimp");
    auto record = startWith({own, derived});

    // The user changes one application's pen and one of its remote keys;
    // the pages store the tablet whole and the remote profile alone.
    tagAppTabletConfigNode &ownTablet = *tablet(*record).AppConfigs.value(own);
    ownTablet.ThinPen.Tilt = 1.5f;
    tagRemoteAppConfigNode &ownRemote = *remote(*record).AppConfigs.value(own);
    ownRemote.Sets[0].Keys[0].Actid = 55;
    ASSERT_TRUE(store->SaveTabletConfig(record.get(), 17));
    ASSERT_TRUE(store->SaveRemoteConfig(&remote(*record), &ownRemote));
    EXPECT_EQ(storedApps(config()), 2);

    // Then the common profile, on both devices; every saver runs.
    tagAppTabletConfigNode &tabletCommon = tablet(*record).CommonAppConfig;
    const int16_t oldColour = tabletCommon.ColorId;
    tabletCommon.ColorId = int16_t(oldColour + 2);
    tagRemoteAppConfigNode &remoteCommon = remote(*record).CommonAppConfig;
    const int16_t oldAction = remoteCommon.Sets[0].Keys[1].Actid;
    remoteCommon.Sets[0].Keys[1].Actid = int16_t(oldAction + 7);
    ASSERT_TRUE(store->SaveRemoteConfig(&remote(*record), &remoteCommon));
    ASSERT_TRUE(saveAll(*record));
    EXPECT_EQ(storedApps(config()), 2) << "the untouched application's profile is still derived";

    // At the next start the user's own profile is as the user left it, the
    // untouched one follows the common profile.
    auto again = start();
    const tagAppTabletConfigNode &ownAgain = *tablet(*again).AppConfigs.value(own);
    EXPECT_FLOAT_EQ(ownAgain.ThinPen.Tilt, 1.5f);
    EXPECT_EQ(ownAgain.ColorId, oldColour);
    EXPECT_EQ(tablet(*again).AppConfigs.value(derived)->ColorId, oldColour + 2);
    EXPECT_FLOAT_EQ(tablet(*again).AppConfigs.value(derived)->ThinPen.Tilt, tabletCommon.ThinPen.Tilt);
    const tagRemoteAppConfigNode &ownRemoteAgain = *remote(*again).AppConfigs.value(own);
    EXPECT_EQ(ownRemoteAgain.Sets[0].Keys[0].Actid, 55);
    EXPECT_EQ(ownRemoteAgain.Sets[0].Keys[1].Actid, oldAction);
    EXPECT_EQ(remote(*again).AppConfigs.value(derived)->Sets[0].Keys[1].Actid, oldAction + 7);

    // Made the same as the common profile again, a profile loses its App.
    tagRemoteAppConfigNode &back = *remote(*again).AppConfigs.value(own);
    std::memcpy(back.Sets, remote(*again).CommonAppConfig.Sets, sizeof back.Sets);
    std::memcpy(back.Rings, remote(*again).CommonAppConfig.Rings, sizeof back.Rings);
    ASSERT_TRUE(store->SaveRemoteConfig(&remote(*again), &back));
    EXPECT_EQ(storedApps(config()), 1);
}

TEST_F(DerivedProfiles, ADerivedRemoteProfileIsExportedAndImportedLikeAStoredOne)
{
    const QString from = QStringLiteral("/usr/bin/krita");
    const QString to = QStringLiteral("/usr/bin/gimp");
    auto record = startWith({from, to});
    tagRemote_XMLData &device = remote(*record);

    // The source is the user's own only in memory so far: as a page that
    // exports before anything was saved. config.xml holds no App for it.
    tagRemoteAppConfigNode &source = *device.AppConfigs.value(from);
    source.Sets[2].enable = true;
    std::strcpy(source.Sets[2].Keys[3].data, "open /usr/bin/xterm");
    source.Sets[2].Keys[3].Actid = 42;
    ASSERT_EQ(storedApps(config()), 0);
    const QString exported = file(QStringLiteral("krita.rmcfg"));
    ASSERT_TRUE(store->ExportRemoteAPPConfig(&device, &source, exported));
    QDomDocument document;
    ASSERT_TRUE(document.setContent(readFile(exported)));
    EXPECT_EQ(AppPathOf(document.documentElement().firstChildElement()), from);

    tagRemoteAppConfigNode &target = *device.AppConfigs.value(to);
    ASSERT_TRUE(store->ImportRemoteAPPConfig(&target, exported));
    EXPECT_STREQ(target.path, to.toUtf8().constData());
    EXPECT_EQ(std::memcmp(target.Sets, source.Sets, sizeof target.Sets), 0);
    ASSERT_TRUE(store->SaveRemoteConfig(&device, &target));

    auto again = start();
    const tagRemoteAppConfigNode &stored = *remote(*again).AppConfigs.value(to);
    EXPECT_EQ(stored.Sets[2].enable, true);
    EXPECT_STREQ(stored.Sets[2].Keys[3].data, "open /usr/bin/xterm");
    EXPECT_EQ(stored.Sets[2].Keys[3].Actid, 42);
    // The source was never saved: it is derived again.
    EXPECT_EQ(remote(*again).AppConfigs.value(from)->Sets[2].Keys[3].Actid,
              remote(*again).CommonAppConfig.Sets[2].Keys[3].Actid);
}

} // namespace
} // namespace quill::test
