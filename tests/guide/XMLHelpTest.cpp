// The guide's settings store on small hand-made files: sections made from
// the templates, the records read, names of remotes, the save, and files
// that must stay as they are.

#include "GuideFixture.h"

#include "guide/GlobalData.h"
#include "guide/XMLHelp.h"

#include <QDomDocument>
#include <QFile>

#include <cstring>

using namespace quill::guide;
using namespace quill::test;

namespace {

// The plain tablet template holds zeros and the brisk one a different number in almost every
// field, so a test can tell which template a section came from and whether two fields were
// swapped. The closing tags after Pictures are matched as text by the picture test, so their
// spacing matters.
const char kTemplate[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<QuillmereTemplate>
  <TabletTemplate><Tablet><Capabilities><DeviceKeyNum>3</DeviceKeyNum></Capabilities>
    <Preferences><ScreenMapping id="0"><SX>0</SX><SY>0</SY><SW>0</SW><SH>0</SH></ScreenMapping>
    <TabletPannel Orientation="0"><TX>0</TX><TY>0</TY><TW>0</TW><TH>0</TH></TabletPannel>
    <A>0</A><B>0</B><C>0</C><D>0</D><Pictures/></Preferences></Tablet></TabletTemplate>
  <PenTabletBriskTemplate><Tablet><Capabilities><DeviceKeyNum>4</DeviceKeyNum><DeviceRingNum>1</DeviceRingNum></Capabilities>
    <Preferences><ScreenMapping id="1"><SX>10</SX><SY>20</SY><SW>300</SW><SH>400</SH></ScreenMapping>
    <TabletPannel Orientation="2"><TX>1</TX><TY>2</TY><TW>3</TW><TH>4</TH></TabletPannel>
    <A>5</A><B>6</B><C>7</C><D>8</D><Pictures/></Preferences></Tablet></PenTabletBriskTemplate>
  <RemoteTemplate><Remote name="" rotation="0" id="0"/></RemoteTemplate>
  <DisplayTabletTemplate><DisplayTablet/></DisplayTabletTemplate>
  <RadialTemplate><Radial/></RadialTemplate>
</QuillmereTemplate>
)";

// Devices has to stay the first child and start empty: tests reach it with firstChildElement(),
// and each device section has to come from a template.
const char kConfig[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<QuillmereConfig>
  <Devices version="1.0"/>
  <RadialMenu/>
  <AppList/>
</QuillmereConfig>
)";

tagDeviceInfo device(uint8_t type, const char *key)
{
    // Zeroed as a whole, so fields not set below hold 0 rather than stack garbage. snprintf cuts a
    // key too long for MacAddr and still ends it with a null.
    tagDeviceInfo d;
    std::memset(&d, 0, sizeof d);
    d.bPair = d.bConnect = true;
    d.DevType = type;
    std::snprintf(d.MacAddr, sizeof d.MacAddr, "%s", key);
    return d;
}

class GuideStoreTest : public GuideFixture
{
protected:
    void SetUp() override
    {
        // The base goes first, since the paths below come from its environment. The directory is
        // made before the writes because QFile creates no missing directories.
        GuideFixture::SetUp();
        QDir().mkpath(env->home() + QStringLiteral("/.Quillmere"));
        write(QStringLiteral("Template.xml"), kTemplate);
        write(QStringLiteral("config.xml"), kConfig);
        store = std::make_unique<XMLHelp>(userFile(QStringLiteral("config.xml")), userFile(QStringLiteral("Template.xml")));
    }
    void TearDown() override
    {
        // The records belong to the test, not to the store. The remotes test never calls
        // newTablet(), so deleting pTabletData here needs that pointer to start out null.
        for (auto *r : record.RemoteDataList)
            delete r;
        delete record.pTabletData;
        GuideFixture::TearDown();
    }
    // A failed ASSERT leaves only this helper, and the calling test runs on. The file closes when
    // f goes out of scope, so the bytes are on disk before the store reads them.
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile f(userFile(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray config() { return readFile(userFile(QStringLiteral("config.xml"))); }
    tagTablet_XMLData *newTablet()
    {
        // Zeroed so that a field the store leaves alone reads 0. Call it once per test: a second
        // call would lose the first record.
        record.pTabletData = new tagTablet_XMLData;
        std::memset(record.pTabletData, 0, sizeof *record.pTabletData);
        return record.pTabletData;
    }

    std::unique_ptr<XMLHelp> store;
    tagDevicesXMLData record;
};

} // namespace

TEST_F(GuideStoreTest, ABriskTabletWithoutSectionGetsOneFromItsTemplate)
{
    tagTablet_XMLData *t = newTablet();
    ASSERT_TRUE(store->LoadConfig(&record, device(0x11, "M0123456789ab")));
    EXPECT_EQ(store->GuideTemplateName(), QStringLiteral("PenTabletBriskTemplate"));
    EXPECT_STREQ(t->DeviceKey, "M0123456789ab");
    EXPECT_EQ(t->DeviceKeyNum, 4);
    EXPECT_EQ(t->DeviceRingNum, 1);
    EXPECT_EQ(t->ScreenIndex, 1);
    // These are the brisk template's own numbers; the plain template would give four zeros.
    EXPECT_EQ((std::vector<int>{t->SX, t->SY, t->SW, t->SH}), (std::vector<int>{10, 20, 300, 400}));
    EXPECT_EQ((std::vector<int>{t->TX, t->TY, t->TW, t->TH, t->Orientation}), (std::vector<int>{1, 2, 3, 4, 2}));
    // A to D land in Preferences in order, so index 0 is A (5) and index 3 is D (8).
    EXPECT_EQ((std::vector<int>{t->Preferences[0], t->Preferences[3]}), (std::vector<int>{5, 8}));
    const QByteArray file = config();
    // A missing section gives indexOf -1, which also fails this comparison.
    EXPECT_GT(file.indexOf("<M0123456789ab>"), file.indexOf("<Devices"));
    EXPECT_TRUE(file.contains("<Radial"));
    EXPECT_TRUE(record.bRadialLoaded);
}

TEST_F(GuideStoreTest, PenDisplaysAreNotReadAndOnlyTheLargeOneGetsASection)
{
    tagTablet_XMLData *t = newTablet();
    // False here does not mean nothing happened: type 0x30 gets its section written, yet the
    // tablet record stays untouched.
    EXPECT_FALSE(store->LoadConfig(&record, device(0x30, "M000000000030")));
    EXPECT_TRUE(config().contains("<M000000000030>"));
    EXPECT_EQ(t->DeviceKey[0], 0);

    // Taken after the first section was added, so it shows that type 0x32 adds nothing more.
    const QByteArray before = config();
    EXPECT_FALSE(store->LoadConfig(&record, device(0x32, "M000000000032")));
    EXPECT_EQ(config(), before);
}

TEST_F(GuideStoreTest, UnnamedRemotesAreNumberedAndABadRotationReadsZero)
{
    // All three load into one record, which gains a remote each time. The first name carries no
    // number and the second starts at 2.
    for (const char *key : {"M000000000001", "M000000000002", "M000000000003"})
        ASSERT_TRUE(store->LoadConfig(&record, device(0x20, key)));
    ASSERT_EQ(record.RemoteDataList.size(), 3);
    EXPECT_STREQ(record.RemoteDataList[0]->name, "My Keyvane");
    EXPECT_STREQ(record.RemoteDataList[1]->name, "My Keyvane2");
    EXPECT_STREQ(record.RemoteDataList[2]->name, "My Keyvane3");

    QDomDocument document;
    ASSERT_TRUE(document.setContent(config()));
    QDomElement second = document.documentElement().firstChildElement().firstChildElement(QStringLiteral("M000000000002"));
    // QDom elements share their data, so setting an attribute on this temporary changes the
    // document itself.
    second.firstChildElement().setAttribute(QStringLiteral("name"), QStringLiteral("Ünïcode"));
    second.firstChildElement().setAttribute(QStringLiteral("rotation"), QStringLiteral("7"));
    write(QStringLiteral("config.xml"), document.toByteArray(2));
    tagDevicesXMLData again;
    again.bRadialLoaded = true;
    // A fresh record, so index 0 is the edited remote. Type 0x21 finds the section that 0x20
    // created under the same key.
    ASSERT_TRUE(store->LoadConfig(&again, device(0x21, "M000000000002")));
    EXPECT_EQ(again.RemoteDataList[0]->nOrientation, 0);
    EXPECT_EQ(QString::fromUtf8(again.RemoteDataList[0]->name), QStringLiteral("Ünïcode"));

    // Saved back in UTF-8 with the dial orientation.
    again.RemoteDataList[0]->nOrientation = 2;
    ASSERT_TRUE(store->SaveConfig(&again));
    ASSERT_TRUE(document.setContent(config()));
    const QDomElement saved = document.documentElement().firstChildElement().firstChildElement(QStringLiteral("M000000000002")).firstChildElement();
    EXPECT_EQ(saved.attribute(QStringLiteral("name")), QStringLiteral("Ünïcode"));
    EXPECT_EQ(saved.attribute(QStringLiteral("rotation")), QStringLiteral("2"));
    EXPECT_TRUE(config().contains(QStringLiteral("Ünïcode").toUtf8()));
    // TearDown frees only the remotes in the fixture's record, not those in this local one.
    delete again.RemoteDataList[0];
}

TEST_F(GuideStoreTest, AtMostSixPictureRectanglesAreRead)
{
    QByteArray withPictures(kTemplate);
    // Only the plain template ends in this exact text, so the brisk one keeps its empty Pictures.
    // Eight rectangles go in, and the sixth, at index 5, is the one with X 6.
    withPictures.replace("<Pictures/></Preferences></Tablet></TabletTemplate>",
                         "<Pictures><P X=\"1.9\" Y=\"2\" W=\"3\" H=\"4\"/><P X=\"1\"/><P X=\"1\"/><P X=\"1\"/>"
                         "<P X=\"1\"/><P X=\"6\" W=\"-2.7\"/><P X=\"7\"/><P X=\"8\"/></Pictures></Preferences></Tablet></TabletTemplate>");
    // The store already exists, so this works only while the template is read at load and not at
    // construction.
    write(QStringLiteral("Template.xml"), withPictures);
    tagTablet_XMLData *t = newTablet();
    ASSERT_TRUE(store->LoadConfig(&record, device(0x10, "M000000000010")));
    EXPECT_EQ(t->Pictures[0].X, 1);
    EXPECT_EQ(t->Pictures[0].H, 4);
    EXPECT_EQ(t->Pictures[5].X, 6);
    // Fractions are cut towards zero: 1.9 reads as 1 and -2.7 as -2, not -3.
    EXPECT_EQ(t->Pictures[5].W, -2);
}

TEST_F(GuideStoreTest, SaveWritesTheMappingAndAMissingSectionFailsWithoutWriting)
{
    tagTablet_XMLData *t = newTablet();
    ASSERT_TRUE(store->LoadConfig(&record, device(0x10, "M000000000010")));
    // The template gave 0 for these fields, so the values found in the file below can only come
    // from the save.
    t->SX = 1920;
    t->SW = 1920;
    t->SH = 1080;
    t->TW = 1500;
    ASSERT_TRUE(store->SaveConfig(&record));
    EXPECT_TRUE(config().contains("<SX>1920</SX>"));
    EXPECT_TRUE(config().contains("<TW>1500</TW>"));

    // A key with no section in the file: the save has to fail rather than create one.
    std::snprintf(t->DeviceKey, sizeof t->DeviceKey, "M0000000000ff");
    const QByteArray before = config();
    EXPECT_FALSE(store->SaveConfig(&record));
    EXPECT_EQ(config(), before);
    // Neither a tablet record nor a remote: nothing to save.
    tagDevicesXMLData empty;
    EXPECT_FALSE(store->SaveConfig(&empty));
}

TEST_F(GuideStoreTest, ABrokenSettingsFileStaysByteForByte)
{
    // Devices is never closed, so this is not well-formed XML and cannot be parsed.
    const QByteArray broken = "<?xml version=\"1.0\"?>\n<QuillmereConfig><Devices></QuillmereConfig>\n";
    write(QStringLiteral("config.xml"), broken);
    newTablet();
    EXPECT_FALSE(store->LoadConfig(&record, device(0x10, "M000000000010")));
    EXPECT_FALSE(store->LoadConfig(&record, device(0x20, "M000000000020")));
    // The failed load filled in no key, so one is set by hand to give the save a tablet to look
    // for.
    std::snprintf(record.pTabletData->DeviceKey, sizeof record.pTabletData->DeviceKey, "M000000000010");
    EXPECT_FALSE(store->SaveConfig(&record));
    EXPECT_EQ(config(), broken);
    EXPECT_TRUE(record.RemoteDataList.isEmpty());
}

TEST_F(GuideStoreTest, AGarbledDeviceKeyNeverReachesTheFile)
{
    newTablet();
    const QByteArray before = config();
    // The key becomes an element name, and angle brackets or a space there would make the settings
    // file unreadable.
    EXPECT_FALSE(store->LoadConfig(&record, device(0x10, "M<bad key>")));
    EXPECT_EQ(config(), before);
}
