// The radial step of the load and SaveRadialMenuConfig, on the factory
// config.xml and Template.xml and on files written for the case.

#include "StoreFixture.h"

#include "agent/store/XMLValues.h"

using namespace quill;
using namespace quill::test;

namespace {

// Each load in these tests passes this key with type 32, so the records differ only in what they
// hold, not in the device they stand for.
const char *kRemoteKey = "M0102030405a6";

// The helpers read the file's XML by position and not by the id attributes, so a test can see
// where the saver put a value without relying on the store's own lookup.
class RadialStore : public StoreTest
{
protected:
    // Loads a remote (any device type runs the radial step).
    std::unique_ptr<tagDevicesXMLData> loadRecord()
    {
        // A fatal assertion needs a void function, so a failed load is only reported here and the
        // record is returned all the same.
        auto record = std::make_unique<tagDevicesXMLData>();
        EXPECT_TRUE(store->LoadConfig(record.get(), deviceInfo(kRemoteKey, 32)));
        return record;
    }

    QDomElement radialElement()
    {
        // Each call parses the file again and replaces the member, so elements fetched before a
        // save still show the old state. Because the document is kept, a test can change the
        // returned element and write the whole document back.
        doc = configDocument();
        // The radial menu is the root's second child element. Null elements pass through the
        // chain, so a file without the menu gives a null result rather than a crash.
        return doc.documentElement().firstChildElement().nextSiblingElement().firstChildElement(QStringLiteral("Radial"));
    }

    // Counts sets as they stand in the file: position 2 is the third Set element, whatever its id
    // says.
    static QDomElement commonSet(const QDomElement &radial, int s)
    {
        QDomElement set = radial.firstChildElement().nextSiblingElement().firstChildElement(QStringLiteral("K")).firstChildElement();
        for (int i = 0; i < s; ++i)
            set = set.nextSiblingElement();
        return set;
    }

    // Past the last item this gives a null element, whose attributes read as empty strings, so a
    // comparison fails cleanly.
    static QDomElement item(const QDomElement &set, int j)
    {
        QDomElement e = set.firstChildElement();
        for (int i = 0; i < j; ++i)
            e = e.nextSiblingElement();
        return e;
    }

    // A config.xml whose Radial element holds `common` sets and `apps`.
    QByteArray radialConfig(const QString &commonSets, const QString &apps)
    {
        // The three texts go in with one call, which replaces all markers in a single pass; a
        // percent sign inside a set or App text is therefore not taken for a marker.
        return QStringLiteral(
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QuillmereConfig><Devices/><RadialMenu>"
                   "<Radial name='Ring'><DefaultConfig><K>%1</K></DefaultConfig>"
                   "<CommonConfig><K cID='4'>%2</K></CommonConfig><Apps>%3</Apps></Radial></RadialMenu>"
                   "<AppList/><AppListNotes/></QuillmereConfig>\n")
            .arg(items(QStringLiteral("<Item id='5' Actid='50%1' lock='0'>default%1</Item>")), commonSets, apps)
            .toUtf8();
    }

    // Every %1 in the pattern becomes the item's index: '50%1' with text default%1 gives Actid 503
    // and default3 for index 3. A pattern without a marker is repeated unchanged. The default
    // count of 8 fills one set.
    static QString items(const QString &pattern, int count = 8)
    {
        QString s;
        for (int i = 0; i < count; ++i)
            s += pattern.arg(i);
        return s;
    }

    QDomDocument doc;
};

} // namespace

// The first load has to write the missing element to the file as well as fill the record. After
// that bRadialLoaded decides whether a load reads the radial part again.
TEST_F(RadialStore, MadeFromTheTemplateWhenMissingAndReadOnce)
{
    auto record = loadRecord();
    ASSERT_EQ(record->bRadialLoaded, 1);
    QDomElement radial = radialElement();
    ASSERT_FALSE(radial.isNull()) << "the template's Radial element was added and written";
    EXPECT_EQ(record->RadialData.DefaultItems[0].node.Actid, 505);
    EXPECT_EQ(record->RadialData.DefaultItems[7].node.id, 4);
    EXPECT_EQ(record->RadialData.Common.Sets[2].Items[6].node.Actid, 514);

    // A second load of the same record keeps the radial settings in memory.
    radial.setAttribute(QStringLiteral("name"), QStringLiteral("Changed"));
    // This write goes past the store, so the record cannot know of the new name unless it reads
    // the file again.
    ASSERT_TRUE(writeFile(configPath, doc.toByteArray(2)));
    ASSERT_TRUE(store->LoadConfig(record.get(), deviceInfo(kRemoteKey, 32)));
    EXPECT_STREQ(record->RadialData.name, "");
    // Unless it is marked unloaded, as the import of a whole file does.
    record->bRadialLoaded = 0;
    ASSERT_TRUE(store->LoadConfig(record.get(), deviceInfo(kRemoteKey, 32)));
    EXPECT_STREQ(record->RadialData.name, "Changed");
}

// The profiles are inserted as c, a, b, so the order a, b, c in the file can only come from the
// map's keys.
TEST_F(RadialStore, ApplicationProfilesAreWrittenInPathOrder)
{
    auto record = loadRecord();
    for (const char *path : {"/c.app", "/a.app", "/b.app"}) {
        // Starting from a copy of the common profile gives each one complete sets; only the path,
        // cID and one Actid then tell them apart.
        auto profile = std::make_shared<tagRadialAppConfigNode>(record->RadialData.Common);
        std::strcpy(profile->path, path);
        // The letter after the slash doubles as the expected number: /a.app gets 97 for both cID
        // and Actid, which ties each written element to its own path.
        profile->cID = int16_t(path[1]);
        profile->Sets[0].Items[0].node.Actid = int16_t(path[1]);
        record->AppRadialMap.insert(QString::fromLatin1(path), profile);
    }
    ASSERT_TRUE(store->SaveRadialMenuConfig(record.get()));

    QDomElement apps = radialElement().firstChildElement().nextSiblingElement().nextSiblingElement();
    QStringList paths;
    int id = 0;
    for (QDomElement app = apps.firstChildElement(); !app.isNull(); app = app.nextSiblingElement(), ++id) {
        // The id attribute is the App's position, counted from 0 in written order.
        EXPECT_EQ(app.attribute(QStringLiteral("id")), QString::number(id));
        const QString path = app.firstChildElement(QStringLiteral("path")).text();
        paths << path;
        QDomElement k = app.firstChildElement(QStringLiteral("K"));
        EXPECT_EQ(k.attribute(QStringLiteral("cID")), QString::number(path.at(1).unicode()));
        EXPECT_EQ(item(k.firstChildElement(), 0).attribute(QStringLiteral("Actid")), QString::number(path.at(1).unicode()));
    }
    EXPECT_EQ(paths, (QStringList{QStringLiteral("/a.app"), QStringLiteral("/b.app"), QStringLiteral("/c.app")}));

    // Read back by a new record: the same three profiles.
    auto again = loadRecord();
    // A fresh record is needed here, since the old one would keep its radial settings in memory
    // and prove nothing about the file.
    EXPECT_EQ(again->AppRadialMap.keys(), paths);
    EXPECT_EQ(again->AppRadialMap.value(QStringLiteral("/b.app"))->Sets[0].Items[0].node.Actid, 'b');

    // An empty map empties the container.
    record->AppRadialMap.clear();
    ASSERT_TRUE(store->SaveRadialMenuConfig(record.get()));
    EXPECT_FALSE(radialElement().firstChildElement().nextSiblingElement().nextSiblingElement().hasChildNodes());
}

// Common item 0 has id 3, Actid 300 and text common0. The App items leave out some of these, which
// shows which values are inherited and which fall back to zero or empty.
TEST_F(RadialStore, ApplicationItemsInheritTheCommonData)
{
    const QString common = QStringLiteral("<Set id='0' lock='1' name='Main'>%1</Set>")
                               .arg(items(QStringLiteral("<Item id='3' Actid='30%1' lock='0'>common%1</Item>")));
    // The first App for /p.app has items and the second has none, so cID 3 shows which one won.
    // The App for /q.app puts K before path, and its items must still be read.
    const QString apps = QStringLiteral("<App id='9'><path>/p.app</path><K cID='2'><Set id='0' lock='0' name=''>"
                                        "<Item id='6' Actid='61' lock='1'/><Item Actid='62'>own</Item></Set></K></App>"
                                        "<App><path>/p.app</path><K cID='3'/></App>"
                                        "<App><K cID='5'><Set id='0'><Item Actid='1'/></Set></K><path>/q.app</path></App>");
    setConfig(radialConfig(common, apps));
    auto record = loadRecord();

    EXPECT_STREQ(record->RadialData.name, "Ring");
    EXPECT_EQ(record->RadialData.Common.cID, 4);
    EXPECT_STREQ(record->RadialData.Common.Sets[0].name, "Main");
    EXPECT_EQ(record->RadialData.Common.Sets[0].lock, 1);
    EXPECT_STREQ(record->RadialData.DefaultItems[3].node.data, "default3");

    ASSERT_EQ(record->AppRadialMap.size(), 2);
    // Two Apps of one path: the later one counts.
    EXPECT_EQ(record->AppRadialMap.value(QStringLiteral("/p.app"))->cID, 3);
    const auto q = record->AppRadialMap.value(QStringLiteral("/q.app"));
    ASSERT_TRUE(q);
    const tagRadialItemNode &inherited = q->Sets[0].Items[0];
    EXPECT_EQ(inherited.node.Actid, 1);
    EXPECT_EQ(inherited.node.id, 0) << "id, Actid and lock come from the item itself";
    EXPECT_EQ(inherited.lock, 0);
    EXPECT_STREQ(inherited.node.data, "common0") << "an item without text keeps the common item's data";
    // Inheritance works per item present in the file: common item 1 has the text common1, yet
    // nothing of it arrives here.
    EXPECT_STREQ(q->Sets[0].Items[1].node.data, "") << "items the App does not name stay empty";
    // This compares pointers, so it must be the very object the map holds and not an equal copy.
    EXPECT_EQ(record->LastRadialAppConfig, q);
}

// Feeds the load set ids outside the array, a name far longer than its field and more items than a
// set holds, then checks both the memory around the record and what a save does to the surplus.
TEST_F(RadialStore, BadIndexesAndLongTextsStayInsideTheRecord)
{
    const QString longName = QString(5000, QChar(0x4e2d));  // three bytes each
    // Ids 5 and -1 name no set of the record. The valid set comes last in the file and has id 1,
    // so its position and its index differ.
    const QString common = QStringLiteral("<Set id='5' lock='1' name='bad'>%1</Set><Set id='-1'/>"
                                          "<Set id='1' lock='0' name='%2'>%3</Set>")
                               .arg(items(QStringLiteral("<Item Actid='9'>x</Item>")), longName,
                                    items(QStringLiteral("<Item id='1' Actid='7%1'>%1</Item>"), 12));
    setConfig(radialConfig(common, QString()));

    // The record sits between two filled arrays, so a write slightly outside it changes a byte
    // that the loops below check.
    struct Guarded
    {
        char before[32];
        tagDevicesXMLData record;
        char after[32];
    };
    auto g = std::make_unique<Guarded>();
    // Only the arrays are filled; the record has members with constructors and must not be
    // overwritten. The value 0x33 compares equal whether char is signed or not.
    std::memset(g->before, 0x33, sizeof g->before);
    std::memset(g->after, 0x33, sizeof g->after);
    ASSERT_TRUE(store->LoadConfig(&g->record, deviceInfo(kRemoteKey, 32)));
    for (char c : g->before)
        ASSERT_EQ(c, 0x33);
    for (char c : g->after)
        ASSERT_EQ(c, 0x33);
    const tagRadialAppConfigNode &c = g->record.RadialData.Common;
    // The set with id 5 carries lock 1, so a zero here and in set 2 shows that it was skipped and
    // not moved into a valid index.
    EXPECT_EQ(c.Sets[0].lock, 0);
    EXPECT_EQ(c.Sets[2].lock, 0);
    // 54 bytes are 18 whole characters of three bytes each.
    EXPECT_EQ(std::strlen(c.Sets[1].name), 54u) << "cut at a character boundary";
    // The file has twelve items, with Actid 70 to 79, 710 and 711; the record takes the first
    // eight, so its last one is 77.
    EXPECT_EQ(c.Sets[1].Items[7].node.Actid, 77);

    // Saving writes the eight items it holds and leaves the rest alone.
    g->record.RadialData.Common.Sets[1].Items[7].node.Actid = 99;
    ASSERT_TRUE(store->SaveRadialMenuConfig(&g->record));
    QDomElement radial = radialElement();
    // Position 2 in the file is the set with id 1, so the saver must find its element by id. Going
    // by position would change the set with id 5 instead.
    EXPECT_EQ(item(commonSet(radial, 2), 7).attribute(QStringLiteral("Actid")), QStringLiteral("99"));
    EXPECT_EQ(item(commonSet(radial, 2), 9).attribute(QStringLiteral("Actid")), QStringLiteral("79"));
    EXPECT_EQ(item(commonSet(radial, 0), 0).attribute(QStringLiteral("Actid")), QStringLiteral("9"));
}

// Several records can hold copies of the one radial menu. A save must therefore tell values its
// own record changed from values that are merely old, and take the latter from the file.
TEST_F(RadialStore, AStaleCopyDoesNotUndoAnotherDevicesEdit)
{
    auto first = loadRecord();
    auto second = loadRecord();  // same file, its own copy

    // The radial page of the first device sets item 1 and pins the menu.
    tagRadialSetNode &set = first->RadialData.Common.Sets[0];
    set.Items[1].node.Actid = 901;
    std::strcpy(set.Items[1].node.data, "first");
    set.lock = 1;
    ASSERT_TRUE(store->SaveRadialMenuConfig(first.get()));

    // The second device saves everything with its stale copy.
    ASSERT_TRUE(store->SaveRadialMenuConfig(second.get()));
    QDomElement s0 = commonSet(radialElement(), 0);
    EXPECT_EQ(item(s0, 1).attribute(QStringLiteral("Actid")), QStringLiteral("901"));
    EXPECT_EQ(s0.attribute(QStringLiteral("lock")), QStringLiteral("1"));
    EXPECT_EQ(second->RadialData.Common.Sets[0].Items[1].node.Actid, 901) << "the stale copy is brought up to date";

    // Both devices' edits survive each other's saves.
    second->RadialData.Common.Sets[0].Items[2].node.Actid = 902;
    ASSERT_TRUE(store->SaveRadialMenuConfig(second.get()));
    // The first record has never seen 902. Its save comes last on purpose, as writing its whole
    // copy would put the old value back.
    ASSERT_TRUE(store->SaveRadialMenuConfig(first.get()));
    s0 = commonSet(radialElement(), 0);
    EXPECT_EQ(item(s0, 1).attribute(QStringLiteral("Actid")), QStringLiteral("901"));
    EXPECT_EQ(item(s0, 2).attribute(QStringLiteral("Actid")), QStringLiteral("902"));
    EXPECT_STREQ(item(s0, 1).text().toUtf8().constData(), "first");
}

// A record may count an edit as saved only once the file is written. If the callback's success
// were enough, the next save would take 777 for an old value and drop it.
TEST_F(RadialStore, AnEditSurvivesASharedWriteThatFailed)
{
    struct FailingStore : XMLHelp
    {
        using XMLHelp::XMLHelp;
        bool fail = false;
        bool CommitFile(const QString &path, const QByteArray &bytes) override
        {
            // With fail set, the real commit is not called at all, so the file stays untouched
            // while the store is told that the write failed.
            return !fail && XMLHelp::CommitFile(path, bytes);
        }
    };
    // Uses the fixture's own paths, so config() and radialElement() look at the file this store
    // writes.
    FailingStore failing(configPath, templatePath, folder + QStringLiteral("/apps/"));
    auto record = std::make_unique<tagDevicesXMLData>();
    ASSERT_TRUE(failing.LoadConfig(record.get(), deviceInfo(kRemoteKey, 32)));
    const QByteArray before = config();

    record->RadialData.Common.Sets[0].Items[3].node.Actid = 777;
    failing.fail = true;
    // The save inside the callback changes the shared document; the single commit that follows is
    // the step that fails, and its result is what comes back.
    EXPECT_FALSE(failing.SaveInOneDocument([&] { return failing.SaveRadialMenuConfig(record.get()); }));
    EXPECT_EQ(config(), before);

    // The edit is still this record's own and reaches the file next time.
    failing.fail = false;
    ASSERT_TRUE(failing.SaveRadialMenuConfig(record.get()));
    EXPECT_EQ(item(commonSet(radialElement(), 0), 3).attribute(QStringLiteral("Actid")), QStringLiteral("777"));
}

// Saving a record that was never loaded would replace the user's menu with empty sets, so the
// saver has to refuse it.
TEST_F(RadialStore, NothingIsSavedForARecordNeverLoaded)
{
    // This load comes first so that the file already has its Radial element: the refusal below is
    // then due to the record, and the bytes kept for comparison include what the load wrote.
    auto loaded = loadRecord();
    const QByteArray before = config();
    tagDevicesXMLData fresh;
    fresh.RadialData.Common.Sets[0].Items[0].node.Actid = 1;
    EXPECT_FALSE(store->SaveRadialMenuConfig(&fresh));
    EXPECT_EQ(config(), before);

    // The default items are never written back.
    loaded->RadialData.DefaultItems[0].node.Actid = 1234;
    // The save reports success although it has nothing to write: a changed default item is no
    // failure, it just does not reach the file.
    ASSERT_TRUE(store->SaveRadialMenuConfig(loaded.get()));
    EXPECT_EQ(config(), before);
}
