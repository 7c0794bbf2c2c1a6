// Per-application defaults: the name rules, the lookup of a defaults file
// for a new profile, the map of every defaults file, and the shipped files.

#include "ProfileFixture.h"

#include "agent/store/RemoteXMLData.h"

using namespace quill;
using namespace quill::test;

namespace {

// The profiles are compared byte by byte in these tests, so a record starts from known bytes
// throughout, not just in the fields a lookup fills.
std::unique_ptr<tagAppTabletConfigNode> tabletProfile()
{
    auto profile = std::make_unique<tagAppTabletConfigNode>();
    xmlvalue::zeroRecord(*profile);
    return profile;
}

std::unique_ptr<tagRemoteAppConfigNode> remoteProfile()
{
    auto profile = std::make_unique<tagRemoteAppConfigNode>();
    xmlvalue::zeroRecord(*profile);
    return profile;
}

// Looking at raw bytes also covers the fields a test does not name, so a value left over anywhere
// in the record is found.
bool allZero(const void *data, size_t size)
{
    const auto *bytes = static_cast<const unsigned char *>(data);
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i])
            return false;
    }
    return true;
}

} // namespace

TEST_F(ProfileTest, ApplicationNamesFindTheirDefaults)
{
    // name; its config name; the shipped defaults file the lookup reads for
    // that config name (empty: none).
    struct Case
    {
        // The file column is both the expected outcome, since an empty one means the lookup fails,
        // and the name used for the comparison lookup further down.
        const char *name;
        const char *configName;
        const char *file;
    };
    // Matching depends on case, as the two spellings of Adobe Photoshop show, and a name that fits
    // two rules gets one result: "Adobe Photoshop SketchBook" becomes Photoshop. A name that fits
    // no rule comes back unchanged, the empty one included. Having a config name does not imply
    // having a file: Maya2024 becomes Maya, for which nothing is shipped.
    const Case cases[] = {
        {"CLIP STUDIO PAINT", "CLIPStudioPaint", "CLIPStudioPaint"},
        {"Adobe Photoshop 2024", "Photoshop", "Photoshop"},
        {"adobe photoshop 2024", "adobe photoshop 2024", ""},
        {"Autodesk SketchBook", "SketchBookPro", "SketchBookPro"},
        {"sketchbook", "sketchbook", ""},
        {"Adobe Photoshop SketchBook", "Photoshop", "Photoshop"},
        {"Corel Painter 2023 x64", "Painter", "Painter"},
        // Not a rule, but the lookup reads Painter's defaults for it...
        {"Painter 2023 x64", "Painter 2023 x64", "Painter"},
        {"Painter 2023 x86", "Painter 2023 x86", "Painter"},
        // ...and not for these, looked up under their own names.
        {"Painter 2023", "Painter 2023", ""},
        {"Painter 2023x64", "Painter 2023x64", ""},
        {"Maya2024", "Maya", ""},
        {"ZBrush 2023", "ZBrush", ""},
        {"Adobe Illustrator 2024", "Illustrator", ""},
        {"Harmony 22 Premium", "HarmonyEssentials", ""},
        {"Substance 3D Painter", "Substance Painter", ""},
        {"Storyboard Pro 22", "StoryboardPro", ""},
        {"Rebelle 7", "Rebelle", "Rebelle"},
        {"Rebelle", "Rebelle", "Rebelle"},
        {"Krita", "Krita", ""},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        const QString configName = XMLHelp::ConvertApplicationNameToConfigName(name);
        EXPECT_EQ(configName, QString::fromUtf8(c.configName)) << c.name;

        auto found = tabletProfile();
        const bool ok = store->FindCopyDefaultTabeltConfig(configName, appsFolder(), found.get(), false);
        EXPECT_EQ(ok, *c.file != 0) << c.name;
        // A wrong result is already recorded above; without a profile on both sides there is
        // nothing to compare.
        if (!ok || !*c.file)
            continue;
        // Success alone does not tell which file was read. Equal bytes with a lookup under the
        // file's own name do: "Painter 2023 x64" must give the same record as "Painter".
        auto direct = tabletProfile();
        ASSERT_TRUE(store->FindCopyDefaultTabeltConfig(QString::fromUtf8(c.file), appsFolder(), direct.get(), false));
        EXPECT_TRUE(sameBytes(*found, *direct)) << c.name;
    }
    // The adjustment also holds inside a longer name.
    auto rebelle = tabletProfile();
    // This name skips the conversion on purpose, so it is the lookup itself that has to recognise
    // Rebelle in the middle of it.
    EXPECT_TRUE(store->FindCopyDefaultTabeltConfig(QStringLiteral("Escape Rebelle Beta"), appsFolder(), rebelle.get(), false));
}

TEST_F(ProfileTest, DefaultsNamesNeverLeaveTheAppsFolder)
{
    // A readable defaults file next to the apps folder, and one below it.
    const QByteArray file = readFile(appsFolder() + QStringLiteral("Photoshop.xml"));
    // With an empty file the lookups below would fail for lack of content, and the test would pass
    // without having tried the name check.
    ASSERT_FALSE(file.isEmpty());
    writeFile(folder + QStringLiteral("/outside.xml"), file);
    QDir().mkpath(appsFolder() + QStringLiteral("sub"));
    writeFile(appsFolder() + QStringLiteral("sub/inner.xml"), file);

    // "../outside" and "sub/inner" lead to readable, valid files, so it must be the name that
    // makes the lookup fail. The others cover a backslash, dots without a slash, an absolute path
    // and no name at all.
    for (const char *name : {"../outside", "sub/inner", "sub\\inner", "..", "a..b", "/tmp/x", ""}) {
        auto profile = tabletProfile();
        // The fill makes a write visible. A refused name must leave the record as it was, whereas
        // a file that lacks the wanted section clears it, as DefaultsFileSections shows.
        std::memset(static_cast<void *>(profile.get()), 0xAB, sizeof *profile);
        EXPECT_FALSE(store->FindCopyDefaultTabeltConfig(QString::fromUtf8(name), appsFolder(), profile.get(), false)) << name;
        EXPECT_EQ(static_cast<unsigned char>(profile->path[0]), 0xAB) << name;   // untouched
        auto remote = remoteProfile();
        EXPECT_FALSE(store->FindCopyDefaultRemoteConfig(QString::fromUtf8(name), appsFolder(), remote.get())) << name;
    }
    // An empty folder and a missing record are refused as well, even with a name that is otherwise
    // found. The temporary profile lives until the end of the statement, so the pointer is valid
    // during the call.
    EXPECT_FALSE(store->FindCopyDefaultTabeltConfig(QStringLiteral("Photoshop"), QString(), tabletProfile().get(), false));
    EXPECT_FALSE(store->FindCopyDefaultTabeltConfig(QStringLiteral("Photoshop"), appsFolder(), nullptr, false));
    // A folder given without its final slash still names the folder.
    QString bare = appsFolder();
    bare.chop(1);
    EXPECT_TRUE(store->FindCopyDefaultTabeltConfig(QStringLiteral("Photoshop"), bare, tabletProfile().get(), false));
}

TEST_F(ProfileTest, DefaultsFileSections)
{
    // Four files for four outcomes: a display section alone, a Tablet section with nothing in it,
    // XML that does not parse, and a remote section with repeated and out-of-range parts.
    writeFile(appsFolder() + QStringLiteral("OnlyDisplay.xml"),
              "<D><DisplayTablet><P><color id=\"4\" colorbright=\"2\"/><TablePC>3</TablePC></P></DisplayTablet></D>");
    writeFile(appsFolder() + QStringLiteral("EmptyTablet.xml"), "<D><Tablet/><Remote><P/></Remote></D>");
    writeFile(appsFolder() + QStringLiteral("Broken.xml"), "<D><Tablet>");
    writeFile(appsFolder() + QStringLiteral("Rings.xml"),
              "<D><Remote><P><R wid=\"2\"><M id=\"4\" name=\"Size\" enable=\"1\">4|Size|[|]|91:33|93:30</M>"
              "<M id=\"2\">text</M></R><K id=\"3\"><Set id=\"1\" enable=\"1\" name=\"B\"><Key id=\"2\" Actid=\"2\"/>"
              "<Key id=\"2\" Actid=\"2\">2|x|x|88:7</Key></Set><Set id=\"9\"/></K></P></Remote>"
              "<Remote><P><R wid=\"4\"/></P></Remote></D>");

    auto profile = tabletProfile();
    std::memset(static_cast<void *>(profile.get()), 0xAB, sizeof *profile);
    // The file is read but has no Tablet section, so the call fails and still clears the record;
    // none of the 0xAB bytes may be left.
    EXPECT_FALSE(store->FindCopyDefaultTabeltConfig(QStringLiteral("OnlyDisplay"), appsFolder(), profile.get(), false));
    EXPECT_TRUE(allZero(profile.get(), sizeof *profile));
    // The last argument picks the section: true reads DisplayTablet from the same file that failed
    // with false.
    EXPECT_TRUE(store->FindCopyDefaultTabeltConfig(QStringLiteral("OnlyDisplay"), appsFolder(), profile.get(), true));
    EXPECT_EQ(profile->ColorId, 4);
    EXPECT_EQ(profile->ColorBright, 2);
    // The file says 3, but the field comes out as 1.
    EXPECT_EQ(profile->TablePC, 1);

    std::memset(static_cast<void *>(profile.get()), 0xAB, sizeof *profile);
    // A section that exists but holds no profile counts as found. The record is then all zero,
    // which looks like the failure above, so callers have to go by the return value.
    EXPECT_TRUE(store->FindCopyDefaultTabeltConfig(QStringLiteral("EmptyTablet"), appsFolder(), profile.get(), false));
    EXPECT_TRUE(allZero(profile.get(), sizeof *profile));
    EXPECT_FALSE(store->FindCopyDefaultTabeltConfig(QStringLiteral("Broken"), appsFolder(), profile.get(), false));
    EXPECT_FALSE(store->FindCopyDefaultTabeltConfig(QStringLiteral("Missing"), appsFolder(), profile.get(), false));

    // Dial data only for a keystroke mode; the first Remote section counts;
    // a set outside 0 to 4 is skipped; the K's id is not the current set.
    auto remote = remoteProfile();
    std::memset(static_cast<void *>(remote.get()), 0xCD, sizeof *remote);
    ASSERT_TRUE(store->FindCopyDefaultRemoteConfig(QStringLiteral("Rings"), appsFolder(), remote.get()));
    // The second Remote section says 4; getting 2 shows that it did not overwrite the first.
    EXPECT_EQ(remote->wid, 2);
    EXPECT_STREQ(remote->Rings[0].data, "4|Size|[|]|91:33|93:30");
    EXPECT_STREQ(remote->Rings[0].name, "Size");
    EXPECT_TRUE(remote->Rings[0].enable);
    // This ring has the id 2 and the text "text" in the file, and the text is not taken over. The
    // ring before it, with the id 4, keeps its whole string.
    EXPECT_STREQ(remote->Rings[1].data, "");
    // The K element carries the id 3, which must not end up here.
    EXPECT_EQ(remote->CurSet, 0);
    // A set goes to the slot given by its id, so the first Set element in the file, with the id 1,
    // fills the second slot.
    EXPECT_TRUE(remote->Sets[1].enable);
    EXPECT_STREQ(remote->Sets[1].name, "B");
    // Both keys carry the id 2, so it is their order in the file that decides the slot. The first
    // has no text and leaves its data empty; the second fills the next slot.
    EXPECT_STREQ(remote->Sets[1].Keys[0].data, "");
    EXPECT_STREQ(remote->Sets[1].Keys[1].data, "2|x|x|88:7");
    EXPECT_STREQ(remote->path, "");
    // The record still holds the Rings profile at this point, so the check for zeros shows that a
    // missing Remote section clears old content too.
    EXPECT_FALSE(store->FindCopyDefaultRemoteConfig(QStringLiteral("OnlyDisplay"), appsFolder(), remote.get()));
    EXPECT_TRUE(allZero(remote.get(), sizeof *remote));
}

TEST_F(ProfileTest, LoadDefaultAppConfigMapsEveryCompleteFile)
{
    QTemporaryDir apps;
    const QString path = apps.path() + QLatin1Char('/');
    const QByteArray photoshop = readFile(appsFolder() + QStringLiteral("Photoshop.xml"));
    // Remote stands before Tablet and DisplayTablet is absent; neither keeps the file out of the
    // map. NoRemote, below, has both tablet sections and is left out for want of a remote one.
    writeFile(path + QStringLiteral("TabletAndRemote.xml"), "<D><Remote><P/></Remote><Tablet><P><color id=\"3\"/></P></Tablet></D>");
    writeFile(path + QStringLiteral("NoRemote.xml"), "<D><Tablet><P/></Tablet><DisplayTablet><P/></DisplayTablet></D>");
    // This file and the next two have valid content and are passed over for their names alone: an
    // extension in capitals, a leading dot, and another extension.
    writeFile(path + QStringLiteral("Capital.XML"), photoshop);
    writeFile(path + QStringLiteral(".hidden.xml"), photoshop);
    writeFile(path + QStringLiteral("other.txt"), photoshop);
    writeFile(path + QStringLiteral("Photoshop.xml"), photoshop);
    // Read from the defaults of Rebelle, filed under its own name; the file's
    // own content is not read.
    writeFile(path + QStringLiteral("Rebelle 7.xml"), "not xml");
    writeFile(path + QStringLiteral("Rebelle.xml"), readFile(appsFolder() + QStringLiteral("Rebelle.xml")));
    // A folder whose name ends like a defaults file must not be taken for one.
    QDir().mkpath(path + QStringLiteral("folder.xml"));
    // Kept elsewhere by the user and linked in; a link into a folder others
    // may write is not followed.
    QTemporaryDir elsewhere;
    writeFile(elsewhere.path() + QStringLiteral("/Linked.xml"), photoshop);
    QFile::link(elsewhere.path() + QStringLiteral("/Linked.xml"), path + QStringLiteral("Linked.xml"));
    QDir().mkpath(elsewhere.path() + QStringLiteral("/shared"));
    writeFile(elsewhere.path() + QStringLiteral("/shared/Shared.xml"), photoshop);
    // These bits give read, write and execute rights to owner, user, group and others, which makes
    // the folder writable for everyone.
    QFile::setPermissions(elsewhere.path() + QStringLiteral("/shared"), QFileDevice::Permissions(0x7777));
    QFile::link(elsewhere.path() + QStringLiteral("/shared/Shared.xml"), path + QStringLiteral("Shared.xml"));

    // The map is global and may hold entries from the fixture's own store. It has to be empty
    // before the next line, because constructing the loader is what fills it.
    CGlobalData::PreDefaultAppMap.clear();
    XMLHelp loader(configPath, templatePath, path);
    // The keys are the file names in lower case without the extension. Ten files, two links and a
    // folder come down to five entries.
    EXPECT_EQ(CGlobalData::PreDefaultAppMap.keys(),
              (QStringList{QStringLiteral("linked"), QStringLiteral("photoshop"), QStringLiteral("rebelle"),
                           QStringLiteral("rebelle 7"), QStringLiteral("tabletandremote")}));

    const PreDefaultAppPtr entry = CGlobalData::PreDefaultAppMap.value(QStringLiteral("tabletandremote"));
    EXPECT_EQ(entry->pTablet->ColorId, 3);
    // In these entries the path field holds the folder, with its final slash, and not the file.
    EXPECT_STREQ(entry->pTablet->path, path.toUtf8().constData());
    EXPECT_STREQ(entry->pRemote->path, path.toUtf8().constData());
    // A missing display section gives a zeroed record and not a null pointer, so users of an entry
    // can read all three profiles.
    EXPECT_TRUE(allZero(entry->pDisplayTablet.get(), sizeof *entry->pDisplayTablet));

    const PreDefaultAppPtr rebelle7 = CGlobalData::PreDefaultAppMap.value(QStringLiteral("rebelle 7"));
    const PreDefaultAppPtr rebelle = CGlobalData::PreDefaultAppMap.value(QStringLiteral("rebelle"));
    // The file named Rebelle 7.xml is not XML, so its entry can match this one only by being read
    // from Rebelle.xml.
    EXPECT_TRUE(sameBytes(*rebelle7->pTablet, *rebelle->pTablet));

    // No folder: nothing to do.
    XMLHelp none(configPath, templatePath, QString());
    EXPECT_FALSE(none.LoadDefaultAppConfig());
}

TEST_F(ProfileTest, ShippedDefaultsAreCompleteAndWellFormed)
{
    const QStringList files = QDir(sourcePath(QStringLiteral("resources/apps"))).entryList(QDir::Files);
    // A wrong source path would give an empty list, and the loop over the files would then pass
    // without checking anything.
    ASSERT_GE(files.size(), 5);
    // Equal counts mean that no shipped file was skipped. A file in that folder that is not a
    // complete defaults file breaks this, even one of another kind.
    EXPECT_EQ(CGlobalData::PreDefaultAppMap.size(), files.size());
    // The remote's alternative common profile comes from this one.
    EXPECT_TRUE(CGlobalData::PreDefaultAppMap.contains(QStringLiteral("otherqz")));

    // Data strings in the forms the executor accepts.
    auto wellFormed = [](int group, int actid, const char *data) {
        const QStringList fields = QString::fromUtf8(data).split(QLatin1Char('|'));
        if (group == 2)
            return actid == 2 && fields.size() == 4 && fields[0] == QLatin1String("2") && !fields[3].isEmpty();
        if (group == 3)
            return actid == 3 && fields.size() == 3 && fields[0] == QLatin1String("3") && !fields[2].isEmpty();
        return data[0] == 0;
    };
    for (const QString &file : files) {
        const QString key = file.left(file.indexOf(QStringLiteral(".xml"))).toLower();
        const PreDefaultAppPtr entry = CGlobalData::PreDefaultAppMap.value(key);
        // value() gives a null pointer for an unknown key, so the test has to stop here before the
        // entry is used.
        ASSERT_TRUE(entry) << file.toStdString();
        for (const TabletProfilePtr &profile : {entry->pTablet, entry->pDisplayTablet}) {
            // A section missing from the file would be all zero and fail here, so each shipped
            // file must have both a Tablet and a DisplayTablet section.
            EXPECT_FLOAT_EQ(profile->LargePen.Tilt, 1.0f);
            EXPECT_FLOAT_EQ(profile->LargePen.PenCurve.p2, 1.0f);
            EXPECT_EQ(profile->LargePen.PenBtn[0].Key.Actid, 7) << file.toStdString();
            for (int i = 0; i < kProfileKeyCount; ++i) {
                const tagKeyItemNode &k = profile->Keys[i];
                // Motid counts from 1 while the array counts from 0, so Keys[0] has Motid 1. A key
                // the file leaves out stays at 0 and is noticed.
                EXPECT_EQ(k.Motid, i + 1) << file.toStdString();
                EXPECT_TRUE(wellFormed(k.id, k.Actid, k.data)) << file.toStdString() << " key " << i;
            }
            for (const tagPenNode *pen : {&profile->LargePen, &profile->ThinPen}) {
                for (const tagPenbtnNode &b : pen->PenBtn)
                    EXPECT_TRUE(wellFormed(b.Key.id, b.Key.Actid, b.Key.data)) << file.toStdString();
            }
        }
        // A zeroed remote record would fail this and the next check, so the remote section must
        // have real content and its first set must be enabled.
        EXPECT_GE(entry->pRemote->wid, 1);
        EXPECT_TRUE(entry->pRemote->Sets[0].enable);
        for (const tagRemoteKeySet &set : entry->pRemote->Sets) {
            for (const tagKeyNode &k : set.Keys)
                EXPECT_TRUE(wellFormed(k.id, k.Actid, k.data)) << file.toStdString();
        }
        for (const tagRingNode &ring : entry->pRemote->Rings) {
            // A ring with this id carries its own data string, and "4|Size|[|]|91:33|93:30" shows
            // the six fields. Rings with other ids are not checked here.
            if (ring.id == 4) {
                EXPECT_EQ(QString::fromUtf8(ring.data).split(QLatin1Char('|')).size(), 6) << file.toStdString();
            }
        }
    }
}
