// The application list and the applications' names and notes.

#include "StoreFixture.h"

using namespace quill;
using namespace quill::test;

namespace {

// The children go straight under the root, after the fixed Devices and RadialMenu elements. A test
// passes just the AppList and AppListNotes elements it is about, and an empty string gives a root
// with neither of them.
QByteArray rootWith(const QString &children)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QuillmereConfig><Devices/><RadialMenu/>%1"
                          "</QuillmereConfig>\n")
        .arg(children)
        .toUtf8();
}

// The texts are not escaped, so a path holding & or < would make the document malformed. The tests
// that use this keep to plain paths.
QString paths(const QStringList &list)
{
    QString xml;
    for (const QString &p : list)
        xml += QStringLiteral("<path>%1</path>").arg(p);
    return xml;
}

// Texts of the children of every root child with the tag, one list each.
QList<QStringList> childTexts(const QDomDocument &document, const QString &tag)
{
    // One inner list per matching element keeps two cases apart: an empty AppList adds an empty
    // inner list, while a missing AppList adds nothing.
    QList<QStringList> all;
    for (QDomElement e = document.documentElement().firstChildElement(tag); !e.isNull();
         e = e.nextSiblingElement(tag)) {
        QStringList texts;
        // This walks nodes, not just elements. A text node turns into a null element, whose text
        // is empty, so stray text in a list shows up as an extra empty string and fails the
        // comparison.
        for (QDomNode n = e.firstChild(); !n.isNull(); n = n.nextSibling())
            texts << n.toElement().text();
        all << texts;
    }
    return all;
}

// The equality operator lets whole lists be compared in one expectation, which checks the order
// and the number of entries as well as their texts.
struct Note
{
    QString key, name, notes;
    bool operator==(const Note &o) const { return key == o.key && name == o.name && notes == o.notes; }
};

QList<Note> notesInFile(const QDomDocument &document)
{
    QList<Note> notes;
    QDomElement list = document.documentElement().firstChildElement(QStringLiteral("AppListNotes"));
    for (QDomElement p = list.firstChildElement(); !p.isNull(); p = p.nextSiblingElement()) {
        // The three children are taken by position, whatever their tags. When a child is missing,
        // the null node and its null siblings give empty texts, so a short entry is still listed
        // instead of being dropped.
        QDomNode a = p.firstChild();
        QDomNode b = a.nextSibling();
        notes << Note{a.toElement().text(), b.toElement().text(), b.nextSibling().toElement().text()};
    }
    return notes;
}

const QStringList kFive = {QStringLiteral("/A.app"), QStringLiteral("/B.app"), QStringLiteral("/C.app"),
                           QStringLiteral("/D.app"), QStringLiteral("/E.app")};

} // namespace

TEST_F(StoreTest, AppListLoadsInDocumentOrder)
{
    // The first list holds a foreign element, and the second repeats /A.app after an unrelated
    // sibling. The expected result A, B, A shows that other tags are skipped, that all the AppList
    // elements are joined, and that duplicates stay.
    setConfig(rootWith(QStringLiteral("<AppList>%1<other>x</other></AppList><AppListNotes/><AppList>%2</AppList>")
                           .arg(paths({QStringLiteral("/A.app"), QStringLiteral("/B.app")}),
                                paths({QStringLiteral("/A.app")}))));
    ASSERT_TRUE(store->LoadApplist());
    EXPECT_EQ(CGlobalData::g_Applist,
              (QStringList{QStringLiteral("/A.app"), QStringLiteral("/B.app"), QStringLiteral("/A.app")}));
    EXPECT_TRUE(store->AppListLoaded());

    // A root without an AppList is a successful load of nothing. It has to replace the three
    // entries from before, not leave them or add to them.
    setConfig(rootWith(QString()));
    ASSERT_TRUE(store->LoadApplist());
    EXPECT_TRUE(CGlobalData::g_Applist.isEmpty());
}

TEST_F(StoreTest, SaveApplistTrimsAppendsAndFillsEveryList)
{
    // The five rows are a file longer than memory (A to E becomes C, D, E), a shorter one (three
    // entries grow to seven), two lists that must both end as A, B, an emptied memory that leaves
    // one empty AppList, and a file with no list at all.
    const struct
    {
        QString lists;         // the root's AppList elements
        QStringList memory;    // g_Applist when saving
        QList<QStringList> expected;
    } cases[] = {
        {QStringLiteral("<AppList>%1</AppList>").arg(paths(kFive)), kFive.mid(2, 3), {kFive.mid(2, 3)}},
        {QStringLiteral("<AppList>%1</AppList>").arg(paths(kFive.mid(0, 3))),
         kFive + QStringList{QStringLiteral("/F.app"), QStringLiteral("/G.app")},
         {kFive + QStringList{QStringLiteral("/F.app"), QStringLiteral("/G.app")}}},
        {QStringLiteral("<AppList>%1</AppList><AppList/>").arg(paths(kFive.mid(0, 1))), kFive.mid(0, 2),
         {kFive.mid(0, 2), kFive.mid(0, 2)}},
        {QStringLiteral("<AppList>%1</AppList>").arg(paths(kFive)), {}, {{}}},
        // No AppList: one is made, so that the list is stored.
        {QString(), kFive.mid(1, 2), {kFive.mid(1, 2)}},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.lists.toStdString());
        setConfig(rootWith(test.lists + QStringLiteral("<AppListNotes/>")));
        // The load comes before the replacement, so the save runs with a list that was read from
        // this row's file and then changed. Saving after a failed load has other rules, which
        // AFailedListLoadKeepsTheListAndEveryProfile covers.
        ASSERT_TRUE(store->LoadApplist());
        CGlobalData::g_Applist = test.memory;
        ASSERT_TRUE(store->SaveApplist());
        QDomDocument document = configDocument();
        EXPECT_EQ(childTexts(document, QStringLiteral("AppList")), test.expected);
        // childTexts compares texts and ignores tags, so this loop separately makes sure that old
        // and added entries alike are path elements.
        for (QDomElement list = document.documentElement().firstChildElement(QStringLiteral("AppList"));
             !list.isNull(); list = list.nextSiblingElement(QStringLiteral("AppList"))) {
            for (QDomElement p = list.firstChildElement(); !p.isNull(); p = p.nextSiblingElement())
                EXPECT_EQ(p.tagName(), QStringLiteral("path"));
        }
    }
}

// An unread list must not be mistaken for an empty one. If it were, a save after a failed load
// could trim the stored list, and application profiles with it, down to the little that memory
// knows.
TEST_F(StoreTest, AFailedListLoadKeepsTheListAndEveryProfile)
{
    // A device with application profiles, listed in the file.
    auto record = tabletRecord();
    ASSERT_TRUE(store->LoadConfig(record.get(), deviceInfo("M0a0b0c0d0e0f", 17)));
    QDomDocument document = configDocument();
    // The parent of the App elements is found by position: the first child, three levels down from
    // the root, and then the last child there. If the order of elements in the document changes,
    // this walk ends at another element.
    QDomElement apps = document.documentElement().firstChildElement().firstChildElement()
                           .firstChildElement().lastChildElement();
    QDomElement appList = document.documentElement().firstChildElement(QStringLiteral("AppList"));
    // Each path goes in twice, as an App profile under the device and as an entry of the AppList,
    // because the saves below must keep both.
    for (const QString &path : kFive) {
        QDomElement app = document.createElement(QStringLiteral("App"));
        QDomElement p = document.createElement(QStringLiteral("path"));
        p.appendChild(document.createTextNode(path));
        app.appendChild(p);
        apps.appendChild(app);
        QDomElement listed = document.createElement(QStringLiteral("path"));
        listed.appendChild(document.createTextNode(path));
        appList.appendChild(listed);
    }
    const QByteArray good = document.toByteArray(2);
    // Losing the last 40 bytes takes the root's closing tag away, so the text is no longer
    // well-formed XML and the load has to fail.
    const QByteArray broken = good.left(good.size() - 40);

    // The list cannot be read at start-up: nothing is known yet.
    setConfig(broken);
    EXPECT_FALSE(store->LoadApplist());
    // This flag is what tells a list that could not be read from one that was read and is empty;
    // g_Applist is empty in both cases.
    EXPECT_FALSE(store->AppListLoaded());
    EXPECT_TRUE(CGlobalData::g_Applist.isEmpty());

    // The file comes back; the device loads and everything is saved.
    setConfig(good);
    auto loaded = tabletRecord();
    ASSERT_TRUE(store->LoadConfig(loaded.get(), deviceInfo("M0a0b0c0d0e0f", 17)));
    // LoadApplist is deliberately not repeated after the file comes back. Memory therefore holds
    // one entry, /Added.app, while the file lists five, and the saves have to merge the two: five
    // stored entries plus one make six.
    CGlobalData::g_Applist << QStringLiteral("/Added.app");
    store->SaveConfig(loaded.get(), 17);
    store->SaveTabletConfig(loaded.get(), 17);
    store->SavePenTabletConfig(loaded.get(), 17);
    store->SaveLargePenConfig(loaded.get(), 17);
    store->SaveThinPenConfig(loaded.get(), 17);
    store->SaveRadialMenuConfig(loaded.get());

    QDomDocument after = configDocument();
    QStringList kept;
    // The same walk by position as above, now in the saved document. The profiles must be exactly
    // the five from before, with none removed and none made for /Added.app.
    QDomElement afterApps = after.documentElement().firstChildElement().firstChildElement()
                                .firstChildElement().lastChildElement();
    for (QDomElement app = afterApps.firstChildElement(); !app.isNull(); app = app.nextSiblingElement())
        kept << app.firstChildElement(QStringLiteral("path")).text();
    EXPECT_EQ(kept, kFive);
    // The stored list lost nothing and gained the new entry.
    EXPECT_EQ(childTexts(after, QStringLiteral("AppList")), (QList<QStringList>{kFive + QStringList{QStringLiteral("/Added.app")}}));

    // A later failure keeps the list that was loaded.
    ASSERT_TRUE(store->LoadApplist());
    // This snapshot holds the six merged entries, so the comparison below would notice a failed
    // load that clears or shortens the list.
    const QStringList loadedList = CGlobalData::g_Applist;
    setConfig(broken);
    EXPECT_FALSE(store->LoadApplist());
    EXPECT_EQ(CGlobalData::g_Applist, loadedList);
    // Unlike after the failure at start-up, the flag stays set, since the list in memory still
    // comes from a successful read.
    EXPECT_TRUE(store->AppListLoaded());
}

TEST_F(StoreTest, NotesLoadByPositionAndMerge)
{
    // The second entry uses other tags in the same order and must load all the same. The third has
    // a path and nothing else, and the last is not a path element, so /D.app must stay out of the
    // map.
    setConfig(rootWith(QStringLiteral(
        "<AppList/><AppListNotes>"
        "<path><AppPath>/A.app</AppPath><Name>Alpha</Name><Notes>first</Notes></path>"
        "<path><a>/B.app</a><b>Beta</b><c>second</c></path>"
        "<path><AppPath>/C.app</AppPath></path>"
        "<other><AppPath>/D.app</AppPath></other>"
        "</AppListNotes>")));
    // An entry that is in memory but not in the file has to survive the load, which adds to the
    // map without replacing it.
    CGlobalData::EditAppMap.insert(QStringLiteral("/Z.app"), tagEditAppNode{QStringLiteral("Zed"), QString(), 1});
    ASSERT_TRUE(store->LoadEditApplist());
    // Loading twice must give the same map as loading once: A, B and C from the file plus Z from
    // memory, four entries in all.
    ASSERT_TRUE(store->LoadEditApplist());
    const auto &map = CGlobalData::EditAppMap;
    EXPECT_EQ(map.size(), 4);
    EXPECT_EQ(map.value(QStringLiteral("/A.app")).Name, QStringLiteral("Alpha"));
    EXPECT_EQ(map.value(QStringLiteral("/B.app")).Notes, QStringLiteral("second"));
    // An absent key would give an empty Name here too; it is the size of 4 above that shows /C.app
    // was loaded.
    EXPECT_EQ(map.value(QStringLiteral("/C.app")).Name, QString());
    EXPECT_EQ(map.value(QStringLiteral("/A.app")).bStored, 0);
    EXPECT_EQ(map.value(QStringLiteral("/Z.app")).Name, QStringLiteral("Zed"));
}

TEST_F(StoreTest, SaveEditAppListBringsTheNotesInLine)
{
    // The file knows A, B and C, and memory knows C, P and Q. The save therefore has to remove two
    // entries, rewrite one in place and append two.
    setConfig(rootWith(QStringLiteral(
        "<AppList/><AppListNotes>"
        "<path><AppPath>/A.app</AppPath><Name>a</Name><Notes>a</Notes></path>"
        "<path><AppPath>/B.app</AppPath><Name>b</Name><Notes>b</Notes></path>"
        "<path><AppPath>/C.app</AppPath><Name>old</Name><Notes>old</Notes></path>"
        "</AppListNotes>")));
    auto &map = CGlobalData::EditAppMap;
    map.insert(QStringLiteral("/C.app"), tagEditAppNode{QStringLiteral("Cee"), QStringLiteral("new notes"), 1});
    map.insert(QStringLiteral("/Q.app"), tagEditAppNode{QStringLiteral("Queue"), QString(), 0});
    map.insert(QStringLiteral("/P.app"), tagEditAppNode{QStringLiteral("Pea"), QStringLiteral("p"), 0});
    ASSERT_TRUE(store->SaveEditAppList());

    QDomDocument document = configDocument();
    // The rewritten /C.app keeps its place at the front. The new entries follow in key order, P
    // before Q, although Q was inserted first.
    EXPECT_EQ(notesInFile(document),
              (QList<Note>{{QStringLiteral("/C.app"), QStringLiteral("Cee"), QStringLiteral("new notes")},
                           {QStringLiteral("/P.app"), QStringLiteral("Pea"), QStringLiteral("p")},
                           {QStringLiteral("/Q.app"), QStringLiteral("Queue"), QString()}}));
    // A new entry with empty notes still has its Notes element.
    QDomElement last = document.documentElement().firstChildElement(QStringLiteral("AppListNotes")).lastChildElement();
    EXPECT_EQ(last.lastChildElement().tagName(), QStringLiteral("Notes"));
    EXPECT_FALSE(last.lastChildElement().hasChildNodes());
    EXPECT_EQ(map.value(QStringLiteral("/C.app")).bStored, 1);
    // An entry appended by this save is not marked yet; bStored becomes 1 when a later save finds
    // the entry in the file, as the end of this test shows for /P.app.
    EXPECT_EQ(map.value(QStringLiteral("/P.app")).bStored, 0);

    // The next save finds the new entries in place and appends none.
    ASSERT_TRUE(store->SaveEditAppList());
    EXPECT_EQ(notesInFile(configDocument()).size(), 3);
    EXPECT_EQ(map.value(QStringLiteral("/P.app")).bStored, 1);
}

TEST_F(StoreTest, SaveEditAppListMakesAMissingNotesElement)
{
    // The Last element shows where the missing AppListNotes is put: at the end of the root, not
    // next to AppList. With no notes in memory it is made all the same and stays empty.
    setConfig(rootWith(QStringLiteral("<AppList/><Last/>")));
    ASSERT_TRUE(store->SaveEditAppList());
    QDomElement last = configDocument().documentElement().lastChildElement();
    EXPECT_EQ(last.tagName(), QStringLiteral("AppListNotes"));
    EXPECT_FALSE(last.hasChildNodes());

    // The same gap with a note in memory: the element has to be made and filled in one save.
    setConfig(rootWith(QStringLiteral("<AppList/>")));
    CGlobalData::EditAppMap.insert(QStringLiteral("/A.app"), tagEditAppNode{QStringLiteral("A"), QStringLiteral("n"), 1});
    ASSERT_TRUE(store->SaveEditAppList());
    EXPECT_EQ(notesInFile(configDocument()),
              (QList<Note>{{QStringLiteral("/A.app"), QStringLiteral("A"), QStringLiteral("n")}}));
}

TEST_F(StoreTest, NotesWithControlCharactersLeaveAFileThatParses)
{
    // XML 1.0 does not allow these two characters, so they must be dropped on the way to the file.
    // Each hex escape ends at the next letter that is not a hex digit; a text with a to f after
    // the escape would be read as a different character.
    CGlobalData::EditAppMap.insert(QStringLiteral("/A.app"),
                                   tagEditAppNode{QStringLiteral("Al\x01pha"), QStringLiteral("pasted\x0btext"), 0});
    ASSERT_TRUE(store->SaveEditAppList());
    // This store reads what the file holds; so does another one, as the
    // agent does at its next start.
    XMLHelp next(configPath, templatePath, folder + QStringLiteral("/apps/"));
    for (XMLHelp *reader : {store.get(), &next}) {
        // Loading merges into the map, so without this the entry inserted above could stand in for
        // what the reader was meant to get from the file.
        CGlobalData::EditAppMap.clear();
        ASSERT_TRUE(reader->LoadEditApplist());
        EXPECT_EQ(CGlobalData::EditAppMap.value(QStringLiteral("/A.app")).Name, QStringLiteral("Alpha"));
        EXPECT_EQ(CGlobalData::EditAppMap.value(QStringLiteral("/A.app")).Notes, QStringLiteral("pastedtext"));
    }
}

TEST_F(StoreTest, SetTextValue)
{
    QDomDocument document;
    document.setContent(QStringLiteral("<r><full>old</full><empty/></r>"));
    QDomElement full = document.documentElement().firstChildElement(QStringLiteral("full"));
    QDomElement empty = document.documentElement().firstChildElement(QStringLiteral("empty"));

    // An empty value removes the text node altogether and does not leave an empty one behind.
    store->SetTextValue(document, full, QString());
    EXPECT_FALSE(full.hasChildNodes());
    store->SetTextValue(document, empty, 42);
    EXPECT_EQ(empty.text(), QStringLiteral("42"));
    store->SetTextValue(document, empty, QStringLiteral("é & <x>"));
    EXPECT_EQ(empty.text(), QStringLiteral("é & <x>"));
    // 42 was written to this element before, so a single child shows that the second value
    // replaced the first and was not added next to it. The special characters are kept as plain
    // text in the tree.
    EXPECT_EQ(empty.childNodes().count(), 1);
    store->SetTextValue(document, QDomNode(), QStringLiteral("ignored"));

    // Markup where text belongs (a crafted file) does not swallow the value.
    document.setContent(QStringLiteral("<r><data><x>inner</x>tail</data></r>"));
    // Before the call the element's text reads "innertail", joined from the nested element and the
    // text after it. Replacing just one of the two nodes would leave the other mixed into the
    // value, hence the check for a single child.
    QDomElement data = document.documentElement().firstChildElement(QStringLiteral("data"));
    store->SetTextValue(document, data, QStringLiteral("2|Copy|Cmd+C"));
    EXPECT_EQ(data.text(), QStringLiteral("2|Copy|Cmd+C"));
    EXPECT_EQ(data.childNodes().count(), 1);
}
