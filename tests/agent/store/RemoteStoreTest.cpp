// The remote branch of the device load and the writers of the remote element,
// on a settings file written and read back.

#include "RemoteFixture.h"

#include "agent/store/RemoteElements.h"
#include "agent/store/XMLValues.h"
#include "support/Bounds.h"

#include <QSettings>

using namespace quill;
using namespace quill::test;
using namespace quill::test::remotexml;

namespace {

// The digits match the fixed mac bytes that remoteDevice fills in. The second key has letters in
// lower case, which have to be found as written.
const char *kFirst = "M112233445566";
const char *kSecond = "Maabbccddeeff";

// The most memory this process has held so far.
class RemoteStore : public RemoteFixture
{
protected:
    // Loads the remote `key` into a new device record.
    tagRemote_XMLData *load(XMLHelp &store, tagDevicesXMLData &record, const char *key)
    {
        // The record is searched by key afterwards because a remote's place in the list changes
        // when it is loaded again.
        EXPECT_TRUE(store.LoadConfig(&record, remoteDevice(key)));
        for (const RemoteDataPtr &r : record.RemoteDataList) {
            if (QString::fromLatin1(r->MacAddr) == QLatin1String(key))
                return r.get();
        }
        ADD_FAILURE() << "remote " << key << " not loaded";
        // ADD_FAILURE does not end the test, so callers check for null before they use the result.
        return nullptr;
    }

    // Reads the file again on each call and keeps the document in the fixture, so that it is still
    // there while the test walks through the returned element.
    QDomElement remoteElement(const char *key)
    {
        RemoteElements parts;
        doc = document();
        EXPECT_EQ(FindRemoteElements(doc, QString::fromLatin1(key), parts), RemoteLookup::Found);
        return parts.remote;
    }

    QStringList appPaths(const char *key)
    {
        QStringList paths;
        QDomElement remote = remoteElement(key);
        // Apps is the third child, after Default and Common; it is found by position here.
        QDomElement apps = remote.firstChildElement().nextSiblingElement().nextSiblingElement();
        for (const QDomElement &app : ChildElements(apps))
            paths << AppPathOf(app);
        return paths;
    }

    QDomDocument doc;
};

} // namespace

// One load per row: how name, rotation and identity come out of the file, the language settings
// and the device information.
TEST_F(RemoteStore, NameRotationAndIdentity)
{
    struct Case
    {
        QString name;
        QString rotation;
        bool second;      // the remote's element comes after another remote's
        QString language; // "Setting.item4", empty for none
        QString expectedName;
        int expectedRotation;
    };
    // An empty name is replaced by the default or the language text, with a 2 added when another
    // remote comes first. A given name gets no number. Rotations 5, -1 and "x" become 0, while 2
    // and 3 stay. The last name has 60 characters of two bytes; 27 of them, 54 bytes, are kept, so
    // the cut falls between two characters.
    const Case cases[] = {
        {QString(), QStringLiteral("5"), true, QString(), QStringLiteral("My Keyvane2"), 0},
        {QString(), QStringLiteral("-1"), false, QString(), QStringLiteral("My Keyvane"), 0},
        {QString(), QStringLiteral("3"), true, QStringLiteral("Fernbedienung"), QStringLiteral("Fernbedienung2"), 3},
        {QStringLiteral("Studio"), QStringLiteral("x"), true, QString(), QStringLiteral("Studio"), 0},
        {QString(60, QChar(0x00e9)), QStringLiteral("2"), false, QString(), QString(27, QChar(0x00e9)), 2},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.expectedName.toStdString());
        // Declared before the settings object, so the object is destroyed first and can still
        // write its file before the folder goes.
        QTemporaryDir langDir;
        std::unique_ptr<QSettings> language;
        if (!c.language.isEmpty()) {
            language = std::make_unique<QSettings>(langDir.filePath(QStringLiteral("l.ini")), QSettings::IniFormat);
            language->setValue(QStringLiteral("Setting.item4"), c.language);
            CGlobalData::Language_Config = language.get();
        }
        QString devices = (c.second ? remoteDeviceXml(QString::fromLatin1(kSecond), QStringLiteral("Other"), QString()) : QString())
            + remoteDeviceXml(QString::fromLatin1(kFirst), c.name, QString(), c.rotation, QStringLiteral("-3"));
        auto store = makeStore(configXml(devices));
        // The text before the load, for the check that filling in a default name does not touch
        // the file.
        const QByteArray before = readFile(configPath());
        tagDevicesXMLData record;
        tagRemote_XMLData *remote = load(*store, record, kFirst);
        // The global pointer is taken back before the assertion below. A failed assertion leaves
        // the test and destroys the settings object, and later tests would otherwise find a
        // dangling pointer.
        CGlobalData::Language_Config = nullptr;
        ASSERT_NE(remote, nullptr);

        EXPECT_EQ(QString::fromUtf8(remote->name), c.expectedName);
        EXPECT_EQ(remote->rotation, c.expectedRotation);
        // The id may be negative and is taken as it stands, unlike the rotation.
        EXPECT_EQ(remote->id, -3);
        EXPECT_EQ(remote->Loaded, 1);
        EXPECT_EQ(remote->DevType, 32);
        // The address bytes come from the device information, not from the file: 0x11 times 6 is
        // 0x66.
        EXPECT_EQ(remote->mac[5], 0x66);
        EXPECT_EQ(remote->SleepTime, 0);
        // The default name lives in memory only; a plain load writes nothing.
        EXPECT_EQ(readFile(configPath()), before);
        EXPECT_EQ(store->commits, 0);
    }
}

// Follows the group number from 0, where the common profile equals the default one, to 1, where it
// differs. It is checked in the record, in the file and after a new load.
TEST_F(RemoteStore, DefaultGroupFollowsTheCommonProfile)
{
    auto store = makeStore(configXml(remoteDeviceXml(QString::fromLatin1(kFirst), QStringLiteral("R"), QString())));
    tagDevicesXMLData record;
    tagRemote_XMLData *remote = load(*store, record, kFirst);
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(remote->defaultgroup, 0);
    // Motid counts from 1, so the key at index 3 has 4.
    EXPECT_EQ(remote->DefaultKeys[3].Motid, 4);
    EXPECT_EQ(remote->DefaultKeys[3].Show, 1);
    EXPECT_STREQ(remote->CommonAppConfig.Sets[0].Keys[3].data, "d3");

    // A differing key group alone, or set A disabled, is no difference.
    remote->CommonAppConfig.Sets[1].Keys[0].id = 9;
    remote->CommonAppConfig.Sets[0].enable = false;
    EXPECT_TRUE(store->isRemoteCommonAPPDefault(remote));

    // Storing the unchanged common profile keeps group 0.
    ASSERT_TRUE(store->SaveRemoteConfig(remote, &remote->CommonAppConfig));
    // The attribute belongs to Default, the first child of the remote.
    EXPECT_EQ(remoteElement(kFirst).firstChildElement().attribute(QStringLiteral("defaultgroup")), QStringLiteral("0"));

    // Naming a set makes it group 1, in memory and in the file.
    std::strcpy(remote->CommonAppConfig.Sets[0].name, "Mine");
    // Storing the common profile also compares it with the default one again. The result goes into
    // the record at once, so no reload is needed to see it.
    ASSERT_TRUE(store->SaveRemoteConfig(remote, &remote->CommonAppConfig));
    EXPECT_EQ(remote->defaultgroup, 1);
    // Common is the second child. Inside it R comes before K, so K is looked up by name below.
    QDomElement common = remoteElement(kFirst).firstChildElement().nextSiblingElement();
    EXPECT_EQ(remoteElement(kFirst).firstChildElement().attribute(QStringLiteral("defaultgroup")), QStringLiteral("1"));
    EXPECT_EQ(common.firstChildElement(QStringLiteral("K")).firstChildElement().attribute(QStringLiteral("name")),
              QStringLiteral("Mine"));

    // The next load sees group 1 at once.
    tagDevicesXMLData again;
    EXPECT_EQ(load(*store, again, kFirst)->defaultgroup, 1);
}

// Sets the Apps in the file against the application list. Each listed path ends with exactly one
// profile, read from its App or copied from the common profile.
TEST_F(RemoteStore, ApplicationProfilesFromTheFileAndTheList)
{
    const QString a = QStringLiteral("/Applications/A.app");
    const QString b = QStringLiteral("/Applications/B.app");
    const QString c = QStringLiteral("/Applications/C.app");
    // Holds a normal App for A, one for B whose K precedes its path, one for an application that
    // is not listed and one for C with all its sets named.
    QString apps = appXml(a, QStringLiteral("3"))
        + QStringLiteral("<App id='0'><K id='1'><Set id='0' name='stolen'/></K><path>%1</path></App>").arg(b)
        + appXml(QStringLiteral("/Applications/Gone.app"))
        + appXml(c).replace(QStringLiteral("name=''"), QStringLiteral("name='later'"));
    // Puts a second App for C, without set names, at the front, so that the named one is the later
    // of the two.
    apps.prepend(appXml(c));
    // D is listed but has no App. This is what makes the load write the file.
    QString list = QStringLiteral("<path>%1</path><path>%2</path><path>%3</path><path>/Applications/D.app</path>").arg(a, b, c);
    auto store = makeStore(configXml(remoteDeviceXml(QString::fromLatin1(kFirst), QStringLiteral("R"), apps), radialXml(), list));

    tagDevicesXMLData record;
    tagRemote_XMLData *remote = load(*store, record, kFirst);
    ASSERT_NE(remote, nullptr);
    ASSERT_EQ(remote->AppConfigs.size(), 4);

    const auto &profiles = remote->AppConfigs;
    // The current set comes from the id of K, 3 for this App.
    EXPECT_EQ(profiles.value(a)->CurSet, 3);
    EXPECT_EQ(profiles.value(a)->AppId, 7) << "the App takes the remote element's id";
    // K before path is not read into any profile.
    EXPECT_STREQ(profiles.value(b)->Sets[0].name, "");
    EXPECT_STREQ(profiles.value(a)->Sets[0].name, "");
    // Two Apps of one path: the later counts.
    EXPECT_STREQ(profiles.value(c)->Sets[0].name, "later");
    // A listed application without App: a copy of the common profile.
    const auto d = profiles.value(QStringLiteral("/Applications/D.app"));
    ASSERT_TRUE(d);
    EXPECT_STREQ(d->path, "/Applications/D.app");
    // D has no App of its own, so its sets must be byte for byte those of the common profile.
    EXPECT_EQ(std::memcmp(d->Sets, remote->CommonAppConfig.Sets, sizeof d->Sets), 0);
    EXPECT_FALSE(profiles.contains(QStringLiteral("/Applications/Gone.app")));

    // C's named App is the last one in the file. The copy made for D does not become the last
    // profile.
    EXPECT_EQ(remote->LastAppConfig, profiles.value(c));

    // The load stored the remote for D: one App per profile, none for Gone,
    // C's duplicate gone.
    QStringList paths = appPaths(kFirst);
    // The order in which the Apps are stored is left open, so the paths are sorted before they are
    // compared.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (QStringList{a, b, c, QStringLiteral("/Applications/D.app")}));
}

// A remote that is loaded twice stays in the list once. The new record goes to the end, and other
// remotes are not touched.
TEST_F(RemoteStore, LoadingAgainReplacesTheRecord)
{
    auto store = makeStore(configXml(remoteDeviceXml(QString::fromLatin1(kFirst), QStringLiteral("R"), QString())
                                     + remoteDeviceXml(QString::fromLatin1(kSecond), QStringLiteral("S"), QString())));
    tagDevicesXMLData record;
    tagRemote_XMLData *first = load(*store, record, kFirst);
    load(*store, record, kSecond);
    ASSERT_EQ(record.RemoteDataList.size(), 2);
    // Holding the old record keeps its memory in use, so the new one can't be given the same
    // address. The comparison of pointers below depends on this.
    RemoteDataPtr keep = record.RemoteDataList.first();
    load(*store, record, kFirst);
    ASSERT_EQ(record.RemoteDataList.size(), 2);
    // The old entry was at index 0; after the reload the other remote has moved up and the new
    // entry follows it.
    EXPECT_STREQ(record.RemoteDataList.at(0)->MacAddr, kSecond);
    EXPECT_STREQ(record.RemoteDataList.at(1)->MacAddr, kFirst);
    EXPECT_NE(record.RemoteDataList.at(1).get(), first);
    EXPECT_STREQ(keep->MacAddr, kFirst) << "the replaced record stays alive for whoever holds it";
}

// Storing a whole remote must leave one App for each profile, with the profile's values, whatever
// number of Apps the file had at the start.
TEST_F(RemoteStore, WholeStoreBringsTheAppsToTheProfiles)
{
    const QStringList five = {QStringLiteral("/p/1.app"), QStringLiteral("/p/2.app"), QStringLiteral("/p/3.app"),
                              QStringLiteral("/p/4.app"), QStringLiteral("/p/5.app")};
    struct Case
    {
        int appsInFile;
        int profiles;
    };
    // The rows stand for too many Apps, none at all, and a mix in which two Apps exist and two
    // have to be made.
    for (const Case &c : {Case{5, 3}, Case{0, 3}, Case{2, 4}}) {
        SCOPED_TRACE(testing::Message() << c.appsInFile << " Apps, " << c.profiles << " profiles");
        QString apps;
        for (int i = 0; i < c.appsInFile; ++i)
            apps += appXml(five[i], QStringLiteral("2"));
        // The list takes the first paths of the five, so in the first row Apps 4 and 5 belong to
        // no listed application.
        QString list;
        for (int i = 0; i < c.profiles; ++i)
            list += QStringLiteral("<path>%1</path>").arg(five[i]);
        auto store = makeStore(configXml(remoteDeviceXml(QString::fromLatin1(kFirst), QString(), apps), radialXml(), list));
        tagDevicesXMLData record;
        tagRemote_XMLData *remote = load(*store, record, kFirst);
        ASSERT_NE(remote, nullptr);
        // A different number for each profile, 500 to 503, so values stored under the wrong path
        // are noticed.
        for (int i = 0; i < c.profiles; ++i)
            remote->AppConfigs.value(five[i])->Sets[0].Keys[0].Actid = int16_t(500 + i);

        ASSERT_TRUE(store->SaveRemoteConfig(remote));
        QDomElement remoteEl = remoteElement(kFirst);
        EXPECT_EQ(remoteEl.attribute(QStringLiteral("name")), QStringLiteral("My Keyvane")) << "the default name is stored";
        QDomElement container = remoteEl.firstChildElement().nextSiblingElement().nextSiblingElement();
        const QList<QDomElement> appEls = ChildElements(container);
        ASSERT_EQ(appEls.size(), c.profiles);
        QStringList paths;
        for (const QDomElement &app : appEls) {
            paths << AppPathOf(app);
            // The App is matched through its path, as its place in the container says nothing
            // about which profile it is.
            const int i = five.indexOf(AppPathOf(app));
            // Profiles read from an App carry the remote's id; new ones 0.
            EXPECT_EQ(app.attribute(QStringLiteral("id")), i < c.appsInFile ? QStringLiteral("7") : QStringLiteral("0"));
            // Goes from K to its first set and that set's first key, the one that was changed
            // above.
            EXPECT_EQ(app.firstChildElement(QStringLiteral("K")).firstChildElement().firstChildElement().attribute(QStringLiteral("Actid")),
                      QString::number(500 + i));
        }
        std::sort(paths.begin(), paths.end());
        EXPECT_EQ(paths, five.mid(0, c.profiles));

        // Stored again unchanged, the file is not rewritten.
        const int commits = store->commits;
        // Returns true although nothing is written: an unchanged file counts as stored.
        EXPECT_TRUE(store->SaveRemoteConfig(remote));
        EXPECT_EQ(store->commits, commits);
    }
}

// Without an App in the template, a new profile can't be stored. The save must then fail as a
// whole and not write a file that lacks the profile.
TEST_F(RemoteStore, WholeStoreWithoutTemplateAppFails)
{
    // Replaces the template from SetUp before the store is created. The Remote element is there,
    // but no App follows it.
    writeFile(templatePath(), QStringLiteral("<Templates><RemoteTemplate><Remote/></RemoteTemplate></Templates>"));
    auto store = makeStore(configXml(remoteDeviceXml(QString::fromLatin1(kFirst), QStringLiteral("R"), QString())));
    tagDevicesXMLData record;
    // The listed application gets a profile but no App can be made for it.
    CGlobalData::g_Applist = QStringList{QStringLiteral("/p/new.app")};
    // The load itself still succeeds and delivers the remote; the missing App shows in the save
    // below.
    tagRemote_XMLData *remote = load(*store, record, kFirst);
    ASSERT_NE(remote, nullptr);
    const QByteArray before = readFile(configPath());
    EXPECT_FALSE(store->SaveRemoteConfig(remote));
    EXPECT_EQ(readFile(configPath()), before);
}

// Removing an application after adding it must bring back the same bytes, so neither step may
// leave other traces in the file.
TEST_F(RemoteStore, AddThenRemoveRoundTrips)
{
    const QString a = QStringLiteral("/p/a.app");
    // Runs once with an App in the file and once with an empty Apps element.
    for (bool emptyContainer : {false, true}) {
        SCOPED_TRACE(emptyContainer ? "no App in the file" : "one App in the file");
        auto store = makeStore(configXml(remoteDeviceXml(QString::fromLatin1(kFirst), QStringLiteral("R"),
                                                         emptyContainer ? QString() : appXml(a)),
                                         radialXml(), QStringLiteral("<path>%1</path>").arg(a)));
        tagDevicesXMLData record;
        tagRemote_XMLData *remote = load(*store, record, kFirst);
        ASSERT_NE(remote, nullptr);
        // Stores once before taking the copy, so that it has the layout the store itself writes.
        // Otherwise a mere difference in layout could fail the comparison after the removal.
        ASSERT_TRUE(store->SaveRemoteConfig(remote));
        const QByteArray before = readFile(configPath());

        // This profile is not put into the remote's AppConfigs; the two calls work with the one
        // passed to them.
        auto added = std::make_unique<tagRemoteAppConfigNode>(remote->CommonAppConfig);
        std::strcpy(added->path, "/p/b.app");
        added->Sets[2].Keys[5].Actid = 77;
        ASSERT_TRUE(store->AddRemoteAPPConfig(remote, added.get()));
        EXPECT_EQ(appPaths(kFirst).count(QStringLiteral("/p/b.app")), 1);

        // Adding the same application again does not make a second App.
        added->Sets[2].Keys[5].Actid = 78;
        // The second call finds the App by its path and overwrites it, so the count stays at 1 and
        // the later value, 78, is read back below.
        ASSERT_TRUE(store->AddRemoteAPPConfig(remote, added.get()));
        EXPECT_EQ(appPaths(kFirst).count(QStringLiteral("/p/b.app")), 1);
        tagDevicesXMLData check;
        // The path is listed just for this load, which would otherwise drop the App, and is taken
        // off again afterwards.
        CGlobalData::g_Applist << QStringLiteral("/p/b.app");
        EXPECT_EQ(load(*store, check, kFirst)->AppConfigs.value(QStringLiteral("/p/b.app"))->Sets[2].Keys[5].Actid, 78);
        CGlobalData::g_Applist.removeLast();

        ASSERT_TRUE(store->RemoveRemoteAPPConfig(remote, added.get()));
        EXPECT_EQ(readFile(configPath()), before);
        EXPECT_FALSE(store->RemoveRemoteAPPConfig(remote, added.get())) << "nothing left to remove";
        // The common profile is not an App, so this call has nothing to remove.
        EXPECT_FALSE(store->RemoveRemoteAPPConfig(remote, &remote->CommonAppConfig));
    }
}

// Stores a single profile and checks what goes with it: the remote's name and rotation do, the
// current set does not.
TEST_F(RemoteStore, ProfileStoreFindsItsApp)
{
    const QString a = QStringLiteral("/p/a.app");
    auto store = makeStore(configXml(remoteDeviceXml(QString::fromLatin1(kFirst), QStringLiteral("R"), appXml(a, QStringLiteral("4"))),
                                     radialXml(), QStringLiteral("<path>%1</path>").arg(a)));
    tagDevicesXMLData record;
    tagRemote_XMLData *remote = load(*store, record, kFirst);
    ASSERT_NE(remote, nullptr);
    auto profile = remote->AppConfigs.value(a);
    // Two modes get a text, one with id 4 and one with id 2, to show that the id decides whether
    // the text is stored.
    profile->Rings[1].id = 4;
    std::strcpy(profile->Rings[1].data, "zoom");
    profile->Rings[2].id = 2;
    std::strcpy(profile->Rings[2].data, "lost");
    profile->wid = 3;
    // The file holds current set 4 for this App. After the save a new load must still find 4 and
    // not this 1.
    profile->CurSet = 1;
    // Name and rotation belong to the remote, not to the profile, but storing a profile writes
    // them as well.
    std::strcpy(remote->name, "Renamed");
    remote->rotation = 2;
    ASSERT_TRUE(store->SaveRemoteConfig(remote, profile.get()));

    tagDevicesXMLData again;
    tagRemote_XMLData *reloaded = load(*store, again, kFirst);
    auto back = reloaded->AppConfigs.value(a);
    EXPECT_EQ(back->wid, 3);
    EXPECT_STREQ(back->Rings[1].data, "zoom");
    EXPECT_STREQ(back->Rings[2].data, "") << "only a mode of group 4 keeps its data";
    EXPECT_EQ(back->CurSet, 4) << "the current set is not written";
    EXPECT_STREQ(reloaded->name, "Renamed");
    EXPECT_EQ(reloaded->rotation, 2);

    // A profile without App still stores the remote's attributes.
    auto orphan = std::make_unique<tagRemoteAppConfigNode>();
    std::strcpy(orphan->path, "/p/none.app");
    std::strcpy(remote->name, "Again");
    // True although no App matches: the new name alone makes this a successful save.
    EXPECT_TRUE(store->SaveRemoteConfig(remote, orphan.get()));
    EXPECT_EQ(remoteElement(kFirst).attribute(QStringLiteral("name")), QStringLiteral("Again"));
}

// Each of the four writers looks for the remote in the file first. When it is missing they return
// false without trying to write.
TEST_F(RemoteStore, WritersFailWithoutTheDevice)
{
    auto store = makeStore(configXml(remoteDeviceXml(QString::fromLatin1(kFirst), QStringLiteral("R"), QString())));
    tagDevicesXMLData record;
    tagRemote_XMLData *remote = load(*store, record, kFirst);
    ASSERT_NE(remote, nullptr);
    // The writers go by this key, and the file has no element for it.
    std::strcpy(remote->MacAddr, "M000000000000");
    auto profile = std::make_unique<tagRemoteAppConfigNode>();
    const QByteArray before = readFile(configPath());
    EXPECT_FALSE(store->SaveRemoteConfig(remote));
    EXPECT_FALSE(store->SaveRemoteConfig(remote, profile.get()));
    EXPECT_FALSE(store->AddRemoteAPPConfig(remote, profile.get()));
    EXPECT_FALSE(store->RemoveRemoteAPPConfig(remote, profile.get()));
    EXPECT_EQ(readFile(configPath()), before);
    EXPECT_EQ(store->commits, 0);

    // The file now breaks off in the middle. A save must leave it as it is and not replace it with
    // a new one.
    writeFile(configPath(), QStringLiteral("<Config><Devices>"));
    EXPECT_FALSE(store->SaveRemoteConfig(remote));
    EXPECT_EQ(readFile(configPath()), QByteArray("<Config><Devices>"));
}

// Replaces the common profile with the registered one, and does so in file and record together or
// not at all.
TEST_F(RemoteStore, CommonProfileToFactoryGroupTwo)
{
    auto store = makeStore(configXml(remoteDeviceXml(QString::fromLatin1(kFirst), QStringLiteral("R"), QString())));
    tagDevicesXMLData record;
    tagRemote_XMLData *remote = load(*store, record, kFirst);
    ASSERT_NE(remote, nullptr);
    const QByteArray before = readFile(configPath());

    // No "otherqz" defaults: nothing changes.
    EXPECT_FALSE(store->SaveRemoteCommonConfigToQZ(remote));

    auto entry = std::make_shared<tagPreDefaultAppNode>();
    entry->pRemote = std::make_shared<tagRemoteAppConfigNode>();
    entry->pRemote->wid = 2;
    // Id 4 is needed for the text of this mode to be written and read back.
    entry->pRemote->Rings[0].id = 4;
    std::strcpy(entry->pRemote->Rings[0].data, "qz ring");
    entry->pRemote->Sets[0].Keys[0].Actid = 321;
    // The map is static; TearDown empties it again for the tests that follow.
    CGlobalData::PreDefaultAppMap.insert(QStringLiteral("otherqz"), entry);
    // The caller chooses the group and the call stores it. The load below must return 2, although
    // a comparison with the default profile alone would tell just 0 from 1.
    remote->defaultgroup = 2;

    // A write that fails leaves the record as it was.
    store->failCommit = true;
    EXPECT_FALSE(store->SaveRemoteCommonConfigToQZ(remote));
    // 100 is the first key's number in the fixture. It is still there because the record takes the
    // new values after the write has succeeded.
    EXPECT_EQ(remote->CommonAppConfig.Sets[0].Keys[0].Actid, 100);
    EXPECT_EQ(readFile(configPath()), before);

    store->failCommit = false;
    ASSERT_TRUE(store->SaveRemoteCommonConfigToQZ(remote));
    EXPECT_EQ(remote->CommonAppConfig.Sets[0].Keys[0].Actid, 321);
    tagDevicesXMLData again;
    tagRemote_XMLData *reloaded = load(*store, again, kFirst);
    EXPECT_EQ(reloaded->defaultgroup, 2);
    EXPECT_EQ(reloaded->CommonAppConfig.Sets[0].Keys[0].Actid, 321);
    EXPECT_EQ(reloaded->CommonAppConfig.wid, 2) << "the dial modes are written with the keys";
    EXPECT_STREQ(reloaded->CommonAppConfig.Rings[0].data, "qz ring");
}

TEST_F(RemoteStore, RepeatedAppsOfACraftedFileDoNotPileUpInMemory)
{
    // A settings file that came from elsewhere (an import replaces
    // config.xml) may repeat one App thousands of times. Each App read makes
    // a profile of 283 KB (remote) or 62 KB (radial); only the last of one
    // path is kept, and the others must go as soon as they are replaced.
    struct Case
    {
        const char *what;
        int count;
        QString app;
    };
    const QString path = QStringLiteral("/p/a.app");
    // The smaller pile first: what is measured is the growth of the peak.
    const Case cases[] = {
        {"radial Apps", 3000, QStringLiteral("<App/>")},
        {"remote Apps", 1500, QStringLiteral("<App><path>%1</path></App>").arg(path)},
    };
    // If nothing were released, 3000 radial profiles of 62 KB would take about 186 MB and 1500
    // remote ones of 283 KB about 424 MB. Both are far above the limit of 64 MB.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString repeated;
        repeated.reserve(c.app.size() * c.count);
        for (int i = 0; i < c.count; ++i)
            repeated += c.app;
        // Just the remote App contains a path, which is how the two rows are told apart here.
        const bool remoteApps = c.app.contains(QLatin1String("path"));
        const QString radial = remoteApps ? radialXml() : QString(radialXml()).replace(QStringLiteral("<Apps/>"),
                                                                                         QStringLiteral("<Apps>%1</Apps>").arg(repeated));
        auto store = makeStore(configXml(remoteDeviceXml(QString::fromLatin1(kFirst), QStringLiteral("R"),
                                                         remoteApps ? repeated : QString()),
                                         radial, QStringLiteral("<path>%1</path>").arg(path)));

        // Taken after the long text, the file and the store exist, so that what follows is mainly
        // the growth caused by the load.
        const MemoryWatch memory;
        auto record = std::make_unique<tagDevicesXMLData>();
        ASSERT_NE(load(*store, *record, kFirst), nullptr);
        EXPECT_EQ(record->RemoteDataList.first()->AppConfigs.size(), 1);
        // The radial Apps have no path, so they all share the empty one and leave a single entry.
        // In the other row the radial element has no Apps.
        EXPECT_EQ(record->AppRadialMap.size(), remoteApps ? 0 : 1);
        // All of them at once would take 180 MB or more.
        expectGrowthBelow(memory, qint64(64) << 20, c.what);
    }
}

TEST_F(RemoteStore, AProfileHeldPastAReloadLinksToNothingFreed)
{
    // A page keeps the profile it shows while the device is loaded again
    // (after an import, say); the profiles of the earlier load go with the
    // record or map that held them, and nothing the kept one links to may
    // be among them.
    const QString a = QStringLiteral("/p/a.app");
    const QString b = QStringLiteral("/p/b.app");
    // Two Apps with nothing but a path are enough, and the same text serves the remote and the
    // radial element.
    const QString apps = QStringLiteral("<App><path>%1</path></App><App><path>%2</path></App>").arg(a, b);
    const QString radial = QString(radialXml()).replace(QStringLiteral("<Apps/>"), QStringLiteral("<Apps>%1</Apps>").arg(apps));
    auto store = makeStore(configXml(remoteDeviceXml(QString::fromLatin1(kFirst), QStringLiteral("R"), apps), radial,
                                     QStringLiteral("<path>%1</path><path>%2</path>").arg(a, b)));
    tagDevicesXMLData record;
    tagRemote_XMLData *remote = load(*store, record, kFirst);
    ASSERT_NE(remote, nullptr);
    // The profile of A is held as a page would hold it, while that of B is just watched: a weak
    // pointer does not keep it alive.
    const RemoteProfilePtr heldRemote = remote->AppConfigs.value(a);
    const std::weak_ptr<tagRemoteAppConfigNode> otherRemote = remote->AppConfigs.value(b);
    const RadialProfilePtr heldRadial = record.AppRadialMap.value(a);
    const std::weak_ptr<tagRadialAppConfigNode> otherRadial = record.AppRadialMap.value(b);
    ASSERT_TRUE(heldRemote && heldRadial);

    record.bRadialLoaded = 0;  // as the import of a whole file does
    ASSERT_NE(load(*store, record, kFirst), nullptr);
    // First makes sure that the neighbours are really gone. If they were still alive, a link to
    // them would do no harm and the checks below would prove little.
    ASSERT_TRUE(otherRemote.expired());
    ASSERT_TRUE(otherRadial.expired());
    // Next is a plain pointer and does not keep its target alive, so it has to be null once the
    // profiles of that load are gone.
    EXPECT_EQ(heldRemote->Next, nullptr);
    EXPECT_EQ(heldRadial->Next, nullptr);
}
