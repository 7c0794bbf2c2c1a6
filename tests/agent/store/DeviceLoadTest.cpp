// Loading one device: its element found by the device key or made from the
// template of its type, names and capabilities read, default names given.

#include "StoreFixture.h"

#include "agent/store/XMLValues.h"
#include "common/TabletConfig.h"

#include <QRegularExpression>
#include <QTextStream>

using namespace quill;
using namespace quill::test;

namespace {

QDomElement devicesContainer(const QDomDocument &document)
{
    return document.documentElement().firstChildElement();
}

// A node's text, independent of the order in which its attributes were made.
std::string canonical(const QDomNode &node)
{
    QDomDocument document;
    document.appendChild(document.importNode(node, true));
    return xmlvalue::documentText(document).toStdString();
}

// The text of a group element of the real Template.xml.
std::string templateGroup(const QString &templateName, const QString &group)
{
    QDomDocument document;
    document.setContent(readFile(sourcePath(QStringLiteral("resources/Template.xml"))));
    return canonical(document.documentElement().firstChildElement(templateName).firstChildElement(group));
}

// A config.xml whose devices container holds the given device elements.
QByteArray configWithDevices(const QString &devices)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QuillmereConfig><Devices version=\"1.0\">%1"
                          "</Devices><RadialMenu/><AppList/><AppListNotes/></QuillmereConfig>\n")
        .arg(devices)
        .toUtf8();
}

QString tabletElement(const QString &key, const QString &attributes, const QString &group = QStringLiteral("Tablet"),
                      const QString &capabilities = QString())
{
    return QStringLiteral("<%1><%3 %2><Caps>%4</Caps><Prefs/><D/><C/><Apps/></%3></%1>")
        .arg(key, attributes, group, capabilities);
}

} // namespace

TEST_F(StoreTest, NewBriskTabletIsMadeFromItsTemplateAndNumbered)
{
    auto first = tabletRecord();
    auto second = tabletRecord();
    ASSERT_TRUE(store->LoadConfig(first.get(), deviceInfo("M000000000001", 16)));
    ASSERT_TRUE(store->LoadConfig(second.get(), deviceInfo("M000000000002", 17)));
    EXPECT_STREQ(first->pTabletData->Name, "Pen Tablet Tarn");
    EXPECT_STREQ(second->pTabletData->Name, "Pen Tablet Brisk2");

    auto third = tabletRecord();
    ASSERT_TRUE(store->LoadConfig(third.get(), deviceInfo("M0a0b0c0d0e0f", 17)));
    EXPECT_STREQ(third->pTabletData->Name, "Pen Tablet Brisk3");
    EXPECT_STREQ(third->pTabletData->MacAddr, "M0a0b0c0d0e0f");
    EXPECT_EQ(store->TemplateName(), QStringLiteral("PenTabletBriskTemplate"));

    // Appended last, holding a copy of the template's Tablet element.
    QDomDocument document = configDocument();
    QDomElement last = devicesContainer(document).lastChildElement();
    EXPECT_EQ(last.tagName(), QStringLiteral("M0a0b0c0d0e0f"));
    EXPECT_EQ(canonical(last.firstChild()),
              templateGroup(QStringLiteral("PenTabletBriskTemplate"), QStringLiteral("Tablet")));
    // The default name is not written by the load.
    EXPECT_EQ(last.firstChildElement().attribute(QStringLiteral("name")), QString());

    // Written with two spaces per level.
    const QString text = QString::fromUtf8(config());
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\n  <Devices[ >]"))));
    EXPECT_TRUE(text.contains(QStringLiteral("\n    <M0a0b0c0d0e0f>\n      <Tablet ")));
    EXPECT_TRUE(text.contains(QStringLiteral("\n        <Capabilities>\n          <DeviceRingNum>")));

    // A second load of the same device reads the same record and writes nothing.
    QByteArray before = config();
    auto reloaded = tabletRecord();
    ASSERT_TRUE(store->LoadConfig(reloaded.get(), deviceInfo("M0a0b0c0d0e0f", 17)));
    EXPECT_EQ(config(), before);
    const tagTablet_XMLData &a = *third->pTabletData;
    const tagTablet_XMLData &b = *reloaded->pTabletData;
    EXPECT_STREQ(a.Name, b.Name);
    EXPECT_STREQ(a.Notes, b.Notes);
    EXPECT_STREQ(a.DisplayName, b.DisplayName);
    EXPECT_EQ(encodeTabletConfig(a.TabletConfig), encodeTabletConfig(b.TabletConfig));
    EXPECT_EQ(a.ColorNotes, b.ColorNotes);
}

TEST_F(StoreTest, DefaultNames)
{
    const QString tablet = tabletElement(QStringLiteral("MT"), QString());
    const QString display = tabletElement(QStringLiteral("MD"), QString(), QStringLiteral("DisplayTablet"));
    const QString remote = QStringLiteral("<MR><Remote/></MR>");
    const struct
    {
        QString before;     // device elements in front of the one loaded
        uint8_t type;
        const char *language;  // language file, or none
        const char *name;
    } cases[] = {
        {QString(), 17, nullptr, "Pen Tablet Brisk"},
        {tablet, 17, nullptr, "Pen Tablet Brisk2"},
        {tablet + display + remote + tablet, 20, nullptr, "Pen Tablet Brisk3"},
        {tablet, 16, nullptr, "Pen Tablet Tarn2"},
        {tablet, 21, nullptr, "Pen Tablet Vale2"},
        {display, 48, nullptr, "Pen Display Ziruz_2"},
        {tablet, 48, nullptr, "Pen Display Ziruz"},
        {display + display, 50, nullptr, "Pen Display Nessa_3"},
        {QString(), 48, "resources/language/English.ini", "Pen Display Ziruz"},
        // The small model's name is made from the large model's text.
        {display, 50, "resources/language/English.ini", "Pen Display Nessa_2"},
        {QString(), 18, "resources/language/English.ini", "Pen Tablet Vale"},
        {display, 19, nullptr, "Pen Tablet Tarn"},
        // Types 22 to 31 have no template: their element must be there.
        {tablet + tabletElement(QStringLiteral("M0a0b0c0d0e0f"), QString()), 25, nullptr, "Pen Tablet2"},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        useLanguageFile(test.language ? sourcePath(QLatin1String(test.language)) : QString());
        setConfig(configWithDevices(test.before));
        auto record = tabletRecord();
        ASSERT_TRUE(store->LoadConfig(record.get(), deviceInfo("M0a0b0c0d0e0f", test.type)));
        EXPECT_STREQ(record->pTabletData->Name, test.name);
    }
}

TEST_F(StoreTest, ATranslationGivesTheDefaultName)
{
    QTemporaryDir dir;
    QString path = dir.path() + QStringLiteral("/German.ini");
    writeFile(path, "[language]\nCommon.PenTabletBrisk=Stifttablett Brisk \xc3\xa4\nPreference.DisplayNameLabel=Stiftdisplay Ziruz\n");
    useLanguageFile(path);

    auto record = tabletRecord();
    ASSERT_TRUE(store->LoadConfig(record.get(), deviceInfo("M0a0b0c0d0e0f", 17)));
    EXPECT_STREQ(record->pTabletData->Name, "Stifttablett Brisk \xc3\xa4");
    auto display = tabletRecord();
    ASSERT_TRUE(store->LoadConfig(display.get(), deviceInfo("M0a0b0c0d0e01", 50)));
    EXPECT_STREQ(display->pTabletData->Name, "Stiftdisplay Nessa");
}

TEST_F(StoreTest, TypeFiftyLivesUnderItsKeyFollowedByTwo)
{
    auto record = tabletRecord();
    ASSERT_TRUE(store->LoadConfig(record.get(), deviceInfo("M0a0b0c0d0e0f", 50)));
    EXPECT_STREQ(record->pTabletData->MacAddr, "M0a0b0c0d0e0f");
    EXPECT_STREQ(record->pTabletData->DisplayName, "Pen DisplayNessa");
    QDomElement element = devicesContainer(configDocument()).firstChildElement();
    EXPECT_EQ(element.tagName(), QStringLiteral("M0a0b0c0d0e0f2"));
    EXPECT_EQ(canonical(element.firstChild()),
              templateGroup(QStringLiteral("DisplayNessaTemplate"), QStringLiteral("DisplayTablet")));
}

TEST_F(StoreTest, NamesNotesAndDisplayNamesAreCutToTheirFields)
{
    const QString longName(60, QLatin1Char('n'));
    // 300 characters of two bytes each: 255 characters would need 510 bytes.
    const QString longNotes(300, QChar(0x00E9));
    setConfig(configWithDevices(
        tabletElement(QStringLiteral("M0a0b0c0d0e0f"),
                      QStringLiteral("name=\"%1\" notes=\"%2\" displayname=\"X\"").arg(longName, longNotes),
                      QStringLiteral("DisplayTablet"))
        + tabletElement(QStringLiteral("M0a0b0c0d0e01"),
                        QStringLiteral("name=\"Mine\" displayname=\"%1\"").arg(QString(200, QChar(0x4E2D))),
                        QStringLiteral("DisplayTablet"))));

    auto record = tabletRecord();
    ASSERT_TRUE(store->LoadConfig(record.get(), deviceInfo("M0a0b0c0d0e0f", 48)));
    const tagTablet_XMLData &t = *record->pTabletData;
    EXPECT_EQ(QString::fromUtf8(t.Name), longName.left(50));
    // Cut by bytes at a character boundary, and terminated.
    EXPECT_EQ(std::strlen(t.Notes), 254u);
    EXPECT_EQ(QString::fromUtf8(t.Notes), QString(127, QChar(0x00E9)));
    // A one-character display name is ignored.
    EXPECT_STREQ(t.DisplayName, "Pen DisplayZiruz");

    auto other = tabletRecord();
    ASSERT_TRUE(store->LoadConfig(other.get(), deviceInfo("M0a0b0c0d0e01", 48)));
    EXPECT_STREQ(other->pTabletData->Name, "Mine");
    EXPECT_EQ(QString::fromUtf8(other->pTabletData->DisplayName), QString(42, QChar(0x4E2D)));
}

TEST_F(StoreTest, CapabilitiesAndOddDeviceParts)
{
    setConfig(configWithDevices(
        tabletElement(QStringLiteral("M0a0b0c0d0e0f"), QStringLiteral("name=\"A\""), QStringLiteral("Tablet"),
                      QStringLiteral("<DeviceKeyNum>8</DeviceKeyNum><DeviceRingNum>x</DeviceRingNum>"
                                     "<DeviceControl>40000</DeviceControl><DeviceTrackPad>-2</DeviceTrackPad>"))
        + QStringLiteral("<M0a0b0c0d0e01><!-- no part --><Tablet name=\"B\"/></M0a0b0c0d0e01>")));

    auto record = tabletRecord();
    record->pTabletData->TabletConfig.DeviceRingNum = 5;
    ASSERT_TRUE(store->LoadConfig(record.get(), deviceInfo("M0a0b0c0d0e0f", 16)));
    const tagTabletConfig &c = record->pTabletData->TabletConfig;
    EXPECT_EQ(c.DeviceKeyNum, 8);
    EXPECT_EQ(c.DeviceRingNum, 0);
    EXPECT_EQ(c.DeviceControl, 0);
    EXPECT_EQ(DeviceTrackPad(*record->pTabletData), -2);

    // A comment as the device part: its attributes read empty, so the
    // device gets its default name (one tablet element stands before it).
    auto odd = tabletRecord();
    ASSERT_TRUE(store->LoadConfig(odd.get(), deviceInfo("M0a0b0c0d0e01", 16)));
    EXPECT_STREQ(odd->pTabletData->Name, "Pen Tablet Tarn2");
}

TEST_F(StoreTest, LoadsThatCannotCompleteWriteNothing)
{
    const QByteArray before = config();

    // A pen tablet without a tablet part in its record.
    tagDevicesXMLData empty;
    EXPECT_FALSE(store->LoadConfig(&empty, deviceInfo("M0a0b0c0d0e0f", 17)));
    EXPECT_FALSE(store->LoadConfig(nullptr, deviceInfo("M0a0b0c0d0e0f", 17)));
    // A type without a template (the dongle) and without an element.
    auto record = tabletRecord();
    EXPECT_FALSE(store->LoadConfig(record.get(), deviceInfo("M0a0b0c0d0e0f", 0x80)));
    // Types 22 to 31 are pen tablets without a template.
    EXPECT_FALSE(store->LoadConfig(record.get(), deviceInfo("M0a0b0c0d0e0f", 25)));
    EXPECT_EQ(config(), before);

    // A garbled device key cannot name an element: made anyway, it would
    // leave a config.xml that no longer parses.
    for (const char *key : {"", "M0a 0b0c0d0e0", "M<a>0b0c0d0e0", "10a0b0c0d0e0f", "M0a0b0c&d0e0f"}) {
        SCOPED_TRACE(key);
        for (uint8_t type : {uint8_t(17), uint8_t(48), uint8_t(32)}) {
            auto fresh = tabletRecord();
            EXPECT_FALSE(store->LoadConfig(fresh.get(), deviceInfo(key, type)));
        }
    }
    EXPECT_EQ(config(), before);

    // A template file without the group element.
    writeFile(templatePath, "<T><PenTabletBriskTemplate><App/></PenTabletBriskTemplate></T>");
    EXPECT_FALSE(store->LoadConfig(record.get(), deviceInfo("M0a0b0c0d0e0f", 17)));
    EXPECT_EQ(config(), before);
}

TEST_F(StoreTest, AReloadKeepsProfilesThatOthersStillHold)
{
    auto record = tabletRecord();
    ASSERT_TRUE(store->LoadConfig(record.get(), deviceInfo("M0a0b0c0d0e0f", 16)));
    auto profile = std::make_shared<tagAppTabletConfigNode>();
    std::strcpy(profile->path, "/Applications/Paint.app");
    record->pTabletData->AppConfigs.insert(QStringLiteral("/Applications/Paint.app"), profile);
    TabletProfilePtr held = record->pTabletData->AppConfigs.value(QStringLiteral("/Applications/Paint.app"));

    ASSERT_TRUE(store->LoadConfig(record.get(), deviceInfo("M0a0b0c0d0e0f", 16)));
    EXPECT_TRUE(record->pTabletData->AppConfigs.isEmpty());
    EXPECT_STREQ(held->path, "/Applications/Paint.app");
}
