// Remotes on the factory config.xml and Template.xml of the installation.

#include "StoreFixture.h"

#include "agent/store/RemoteElements.h"

using namespace quill;
using namespace quill::test;

// Loads two new remotes from the template into one record, then checks them in memory, in the
// written file and in a second load.
TEST_F(StoreTest, NewRemotesFromTheFactoryTemplate)
{
    const QStringList apps = {QStringLiteral("/Applications/Krita.app"), QStringLiteral("/Applications/Blender.app"),
                              QStringLiteral("/Applications/Inkscape.app")};
    // Has to be set before the load, which makes one profile for each listed application.
    CGlobalData::g_Applist = apps;

    tagDevicesXMLData record;
    ASSERT_TRUE(store->LoadConfig(&record, deviceInfo("M0000000000a1", 32)));
    ASSERT_TRUE(store->LoadConfig(&record, deviceInfo("M0000000000a2", 33)));
    ASSERT_EQ(record.RemoteDataList.size(), 2);
    const tagRemote_XMLData &first = *record.RemoteDataList.at(0);
    const tagRemote_XMLData &second = *record.RemoteDataList.at(1);
    EXPECT_STREQ(first.name, "My Keyvane");
    // The second remote gets the same default name with a 2 after it, so the two can be told
    // apart.
    EXPECT_STREQ(second.name, "My Keyvane2");
    EXPECT_EQ(second.DevType, 33);
    EXPECT_EQ(first.defaultgroup, 0) << "the factory common profile equals the default profile";
    EXPECT_EQ(first.DefaultKeys[7].Motid, 8);
    EXPECT_EQ(first.DefaultRings[3].enable, false);
    EXPECT_EQ(first.AppConfigs.size(), 3);

    // The load made profiles for the three applications and stored them: the
    // template's App and two copies, each with its path, and the names.
    QDomDocument document = configDocument();
    // Both remotes must be in the one file: storing the second must not lose the first.
    for (const char *key : {"M0000000000a1", "M0000000000a2"}) {
        SCOPED_TRACE(key);
        RemoteElements parts;
        ASSERT_EQ(FindRemoteElements(document, QString::fromLatin1(key), parts), RemoteLookup::Found);
        EXPECT_EQ(parts.remote.tagName(), QStringLiteral("Remote"));
        EXPECT_EQ(parts.defaultProfile.attribute(QStringLiteral("defaultgroup")), QStringLiteral("0"));
        QStringList paths;
        for (const QDomElement &app : ChildElements(parts.appContainer))
            paths << AppPathOf(app);
        // Both lists are sorted because the order of the Apps in the file is not part of what is
        // checked.
        std::sort(paths.begin(), paths.end());
        QStringList expected = apps;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(paths, expected);
    }
    // The numbered name must be in the file too, not just in the record.
    RemoteElements parts;
    FindRemoteElements(document, QStringLiteral("M0000000000a2"), parts);
    EXPECT_EQ(parts.remote.attribute(QStringLiteral("name")), QStringLiteral("My Keyvane2"));

    // Read back, every application has its profile from the file.
    tagDevicesXMLData again;
    // A new record holds nothing from the first load, so whatever is found in it was read from the
    // file.
    ASSERT_TRUE(store->LoadConfig(&again, deviceInfo("M0000000000a1", 32)));
    const auto &profiles = again.RemoteDataList.first()->AppConfigs;
    EXPECT_EQ(profiles.size(), 3);
    for (const QString &app : apps)
        EXPECT_EQ(profiles.value(app)->Sets[0].Keys[0].Actid, 505) << app.toStdString();
}
