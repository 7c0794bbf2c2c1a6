// Export and import of one remote profile, and the names a settings-transfer
// file carries.

#include "RemoteFixture.h"

#include "agent/store/RemoteElements.h"

using namespace quill;
using namespace quill::test;
using namespace quill::test::remotexml;

namespace {

// The key serves as an element name under Devices and as the MacAddr of the loaded record. It
// starts with a letter because an XML element name must not start with a digit.
const char *kKey = "M112233445566";
const QString kApp = QStringLiteral("/Applications/Paint.app");

// Each test starts with one loaded remote that has one application profile, held in memory and in
// config.xml alike. SetUp of the base runs first, as makeStore needs the folder and the template
// in place.
class RemoteExport : public RemoteFixture
{
protected:
    void SetUp() override
    {
        RemoteFixture::SetUp();
        // The application stands in the remote's Apps and in AppList as well: the load drops an
        // App whose path is not listed.
        store = makeStore(configXml(remoteDeviceXml(QString::fromLatin1(kKey), QStringLiteral("R"), appXml(kApp, QStringLiteral("2"))),
                                    radialXml(), QStringLiteral("<path>%1</path>").arg(kApp)));
        ASSERT_TRUE(store->LoadConfig(&record, remoteDevice(kKey)));
        ASSERT_EQ(record.RemoteDataList.size(), 1);
        // Borrowed from the record's list. Loading the same key into this record again would
        // replace the entry and leave the pointer dangling, so the tests reload into a record of
        // their own.
        remote = record.RemoteDataList.first().get();
    }

    QString exportPath() const { return dir.filePath(QStringLiteral("out.rmxml")); }

    std::unique_ptr<CountingStore> store;
    tagDevicesXMLData record;
    tagRemote_XMLData *remote = nullptr;
};

} // namespace

// Takes the common profile through the settings file, the export file and an import into another
// profile, then through a save and a fresh load. Fields that belong to the target itself must
// survive the import.
TEST_F(RemoteExport, CommonProfileIntoAnApplicationProfile)
{
    // Give the common profile something in every set and every mode.
    tagRemoteAppConfigNode &common = remote->CommonAppConfig;
    for (int s = 0; s < 5; ++s) {
        common.Sets[s].enable = true;
        // The two escaped bytes are one non-ASCII character in UTF-8, so the name also proves that
        // text keeps its encoding through both files.
        qsnprintf(common.Sets[s].name, sizeof common.Sets[s].name, "set %d: \xc3\xa9", s);
        for (int k = 0; k < 8; ++k) {
            common.Sets[s].Keys[k].id = int16_t(s);
            // Set and key both go into the number: set 4, key 7 gives 407. Swapped or shifted
            // entries therefore can't compare equal.
            common.Sets[s].Keys[k].Actid = int16_t(s * 100 + k);
            qsnprintf(common.Sets[s].Keys[k].data, sizeof common.Sets[s].Keys[k].data, "open /Applications/Tool %d.app", k);
        }
    }
    for (int r = 0; r < 4; ++r) {
        // Just a mode with id 4 keeps its data text. With another id the ring text would be lost
        // on the way and the comparison of Rings below would fail.
        common.Rings[r].id = 4;
        common.Rings[r].color = int16_t(r + 2);
        common.Rings[r].speed = 5;
        // Gives 4, 3, 2, 1 for the four modes. These values, like colors 2 to 5 and speed 5, lie
        // inside the ranges the reader accepts, so they come back unaltered.
        common.Rings[r].orderid = int16_t(4 - r);
        qsnprintf(common.Rings[r].data, sizeof common.Rings[r].data, "ring %d", r);
    }
    common.wid = 4;
    // The changed record is stored first, so that the settings file and the record agree when the
    // export runs.
    ASSERT_TRUE(store->SaveRemoteConfig(remote));
    ASSERT_TRUE(store->ExportRemoteAPPConfig(remote, &common, exportPath()));

    QDomDocument exported;
    const QByteArray bytes = readFile(exportPath());
    ASSERT_TRUE(exported.setContent(bytes));
    // Pins the declaration, the line breaks and the indent as bytes, since a parsed document would
    // not tell them apart from another layout.
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RemoteExportApp>\n  <"));
    EXPECT_EQ(exported.documentElement().tagName(), QStringLiteral("RemoteExportApp"));
    EXPECT_EQ(exported.documentElement().childNodes().count(), 1);
    // The exported element keeps its own tag, Common, and is still accepted below as the source
    // for an application profile.
    EXPECT_EQ(exported.documentElement().firstChildElement().tagName(), QStringLiteral("Common"));

    auto target = remote->AppConfigs.value(kApp);
    ASSERT_TRUE(target);
    // The file gave this profile current set 2. Setting 3 here shows that the import keeps the
    // value in memory rather than taking one from either file.
    target->CurSet = 3;
    tagRemoteAppConfigNode *next = target->Next;
    ASSERT_TRUE(store->ImportRemoteAPPConfig(target.get(), exportPath()));

    EXPECT_EQ(QString::fromUtf8(target->path), kApp);
    // The value comes from the id of the Remote element, 7 in the fixture, and not from the App,
    // which has id 0.
    EXPECT_EQ(target->AppId, 7);
    EXPECT_EQ(target->CurSet, 3);
    EXPECT_EQ(target->Next, next);
    // Compares whole arrays byte for byte, including what follows the terminator of each string,
    // so remains of an earlier, longer text would count as a difference.
    EXPECT_EQ(std::memcmp(target->Sets, common.Sets, sizeof common.Sets), 0);
    EXPECT_EQ(std::memcmp(target->Rings, common.Rings, sizeof common.Rings), 0);
    EXPECT_EQ(target->wid, 4);

    // The page then stores it; a new load reads it back.
    ASSERT_TRUE(store->SaveRemoteConfig(remote, target.get()));
    tagDevicesXMLData again;
    ASSERT_TRUE(store->LoadConfig(&again, remoteDevice(kKey)));
    EXPECT_STREQ(again.RemoteDataList.first()->AppConfigs.value(kApp)->Sets[4].Keys[7].data, "open /Applications/Tool 7.app");
}

// An export that can't find its profile, can't be written or can't find its remote returns false
// and leaves an existing file as it was.
TEST_F(RemoteExport, ExportWithoutProfileOrWriteFailsAndKeepsTheOldFile)
{
    writeFile(exportPath(), QStringLiteral("earlier export"));

    // This profile has a path for which the remote holds no App, so there is nothing to export.
    auto orphan = std::make_unique<tagRemoteAppConfigNode>();
    std::strcpy(orphan->path, "/Applications/None.app");
    EXPECT_FALSE(store->ExportRemoteAPPConfig(remote, orphan.get(), exportPath()));

    // Now the profile exists but the write is refused. The flag is taken back right after, so that
    // the next failure has the missing device as its one cause.
    store->failCommit = true;
    EXPECT_FALSE(store->ExportRemoteAPPConfig(remote, remote->AppConfigs.value(kApp).get(), exportPath()));
    store->failCommit = false;

    // No element under Devices carries this key, so even the common profile can't be found.
    std::strcpy(remote->MacAddr, "M999999999999");
    EXPECT_FALSE(store->ExportRemoteAPPConfig(remote, &remote->CommonAppConfig, exportPath()));
    EXPECT_EQ(readFile(exportPath()), QByteArray("earlier export"));

    // With the right key back, the call that was refused above succeeds and replaces the old text,
    // which shows that the failures left nothing behind in the store.
    std::strcpy(remote->MacAddr, kKey);
    ASSERT_TRUE(store->ExportRemoteAPPConfig(remote, remote->AppConfigs.value(kApp).get(), exportPath()));
    QDomDocument exported;
    ASSERT_TRUE(exported.setContent(readFile(exportPath())));
    EXPECT_EQ(AppPathOf(exported.documentElement().firstChildElement()), kApp);
}

// Imports over a profile that already holds data, to tell which fields are replaced, which are
// cleared and which are left alone.
TEST_F(RemoteExport, ImportReadsAndClearsAsTheFileSays)
{
    auto profile = std::make_unique<tagRemoteAppConfigNode>();
    std::strcpy(profile->Sets[1].Keys[0].data, "old key");
    std::strcpy(profile->Sets[1].Keys[1].data, "kept?");
    profile->Rings[0].id = 4;
    std::strcpy(profile->Rings[0].data, "old ring 0");
    std::strcpy(profile->Rings[1].data, "old ring 1");
    // The Set is placed by its id, but the k and r elements by position: both k have id 1 and
    // still go to keys 0 and 1. The path and the K id of 4 are there to be ignored.
    writeFile(exportPath(), QStringLiteral(
        "<RemoteExportApp><App><path>/elsewhere.app</path><K id='4'><Set id='1' enable='1'>"
        "<k id='1' Actid='2'/><k id='1' Actid='3'>new</k></Set></K>"
        "<R wid='2'><r id='4'/><r id='2' name='two'/></R></App><FileNotes/></RemoteExportApp>"));
    ASSERT_TRUE(store->ImportRemoteAPPConfig(profile.get(), exportPath()));
    EXPECT_STREQ(profile->path, "");
    // The file's K id of 4 is not taken over as current set; an import leaves this choice to the
    // profile.
    EXPECT_EQ(profile->CurSet, 0);
    EXPECT_STREQ(profile->Sets[1].Keys[0].data, "") << "a key without text is cleared";
    EXPECT_STREQ(profile->Sets[1].Keys[1].data, "new");
    EXPECT_STREQ(profile->Sets[1].name, "");
    EXPECT_STREQ(profile->Rings[0].data, "") << "a group-4 mode without text is cleared";
    EXPECT_STREQ(profile->Rings[1].data, "old ring 1") << "other modes keep their data";
    EXPECT_STREQ(profile->Rings[1].name, "two");
}

TEST_F(RemoteExport, NothingToImportChangesNothing)
{
    // Covers a root without profile, a profile without K and R, set ids beyond 0 to 4, keys in
    // wrong places, broken XML and plain text. Each import must report failure.
    const QString files[] = {
        QStringLiteral("<RemoteExportApp/>"),
        QStringLiteral("<RemoteExportApp><App><path>/a.app</path></App></RemoteExportApp>"),
        QStringLiteral("<RemoteExportApp><App><K><Set id='7'/></K></App></RemoteExportApp>"),
        // Read in place: key items outside any valid set, sets in the wrong
        // element and sets after a refused one leave every byte as it was.
        QStringLiteral("<RemoteExportApp><App><K><Set id='-1'><k id='1' Actid='9'>x</k></Set>"
                       "<Set id='5' enable='1' name='n'/><k id='2' Actid='9'/></K>"
                       "<K id='2'><set id='0'/></K></App></RemoteExportApp>"),
        QStringLiteral("<RemoteExportApp><App><X><Set id='0'><k Actid='9'/></Set><r id='4'>d</r></X>"
                       "<k/></App></RemoteExportApp>"),
        QStringLiteral("<RemoteExportApp><App><K>"),
        QStringLiteral("\xef\xbb\xbfnot xml at all"),
    };
    auto profile = std::make_unique<tagRemoteAppConfigNode>();
    profile->Sets[0].Keys[0].Actid = 5;
    std::strcpy(profile->Sets[0].Keys[0].data, "mine");
    // One snapshot serves all the files. The profile is not reset between them, so a byte changed
    // by one file would also fail the comparisons after it.
    const auto before = std::make_unique<tagRemoteAppConfigNode>(*profile);
    for (const QString &text : files) {
        SCOPED_TRACE(text.toStdString());
        writeFile(exportPath(), text);
        EXPECT_FALSE(store->ImportRemoteAPPConfig(profile.get(), exportPath()));
        EXPECT_EQ(std::memcmp(profile.get(), before.get(), sizeof *profile), 0);
    }
    // A file that does not exist is reported in the same way as one with nothing to import.
    EXPECT_FALSE(store->ImportRemoteAPPConfig(profile.get(), dir.filePath(QStringLiteral("missing.rmxml"))));
}

// Feeds the import more sets, keys, modes and text than the record has room for, and checks where
// each excess is cut.
TEST_F(RemoteExport, CraftedFileStaysInsideTheRecord)
{
    // 30 keys for 20 places, each with 3000 characters for a buffer that takes 2559 and the
    // terminator.
    QString keys;
    for (int i = 0; i < 30; ++i)
        keys += QStringLiteral("<k id='1' Actid='%1'>%2</k>").arg(i).arg(QString(3000, QChar('k')));
    const QString name(10000, QChar(0x263A));  // three bytes each in UTF-8
    // Sets 9 and -2 have no place in the record and are passed over together with their keys. Set
    // 3 receives the long name and the surplus keys, and ten modes compete for four places.
    writeFile(exportPath(), QStringLiteral(
        "<RemoteExportApp><App><K><Set id='9' enable='1' name='x'><k Actid='1'>far</k></Set>"
        "<Set id='65536' enable='1'/><Set id='-2'/><Set id='3' enable='1' name='%1'>%2</Set></K>"
        "<R wid='3'>%3</R></App></RemoteExportApp>")
        .arg(name, keys, repeat(QStringLiteral("<r id='4' name='%1'>ring</r>"), 10)));

    // The profile lies between two filled areas, so a write past either end changes a byte that
    // the loops below look at.
    struct Guarded
    {
        char before[128];
        tagRemoteAppConfigNode profile;
        char after[128];
    };
    auto g = std::make_unique<Guarded>();
    std::memset(g->before, 0x7E, sizeof g->before);
    std::memset(g->after, 0x7E, sizeof g->after);
    ASSERT_TRUE(store->ImportRemoteAPPConfig(&g->profile, exportPath()));
    for (char c : g->before)
        ASSERT_EQ(c, 0x7E);
    for (char c : g->after)
        ASSERT_EQ(c, 0x7E);
    // 853 characters of three bytes make 2559 bytes, which fills the buffer exactly up to its
    // terminator.
    EXPECT_EQ(QString::fromUtf8(g->profile.Sets[3].name), QString(853, QChar(0x263A)));
    EXPECT_EQ(g->profile.Sets[3].Keys[19].Actid, 19);
    EXPECT_EQ(std::strlen(g->profile.Sets[3].Keys[19].data), 2559u);
    // The modes are named 0 to 9. The last place holds the fourth one, so the surplus modes were
    // dropped and did not overwrite it.
    EXPECT_STREQ(g->profile.Rings[3].name, "3");
    // Set id 65536 does not fit 16 bits and reads as 0, as any unreadable number.
    EXPECT_TRUE(g->profile.Sets[0].enable);
    EXPECT_FALSE(g->profile.Sets[1].enable);
}

TEST_F(RemoteExport, NamesOfATransferFileStayApart)
{
    struct Case
    {
        QString notes;
        QString rename;
        QString trueName;
    };
    // The names may both be there, one may be missing, or they may come from a later FileNotes
    // when the first has neither. What the file lacks comes back as an empty string.
    const Case cases[] = {
        {QStringLiteral("<FileNotes><AppRename>My: Paint</AppRename><AppTureName>/A/Paint.app</AppTureName></FileNotes>"),
         QStringLiteral("My: Paint"), QStringLiteral("/A/Paint.app")},
        {QStringLiteral("<FileNotes><AppTureName>/A/B.app</AppTureName></FileNotes>"), QString(), QStringLiteral("/A/B.app")},
        {QStringLiteral("<FileNotes><Other>x</Other></FileNotes><FileNotes><AppRename>N</AppRename></FileNotes>"),
         QStringLiteral("N"), QString()},
        {QString(), QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.notes.toStdString());
        // FileNotes follows the App as its sibling, outside the profile, so the names are read
        // without importing anything.
        writeFile(exportPath(), QStringLiteral("<RemoteExportApp><App/>%1</RemoteExportApp>").arg(c.notes));
        const QPair<QString, QString> names = store->GetSignalRemoteConfigPath(exportPath());
        EXPECT_EQ(names.first, c.rename);
        EXPECT_EQ(names.second, c.trueName);
    }
    // A file that does not parse gives two empty names, the same answer as a file without notes.
    writeFile(exportPath(), QStringLiteral("<broken"));
    EXPECT_EQ(store->GetSignalRemoteConfigPath(exportPath()), (QPair<QString, QString>()));
}
