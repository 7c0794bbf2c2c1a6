// Tablet preferences: the preferences element read into the mapping record
// the driver receives, and written back.

#include "StoreFixture.h"

#include "common/TabletConfig.h"

#include <QRegularExpression>

using namespace quill;
using namespace quill::test;

namespace {

// Loads a tablet's preferences element into TabletConfig, writes it back with SavePreferenceConfig
// and checks both directions. configWith wraps a preferences fragment in a minimal config.xml,
// load reads that into a fresh record, and preferencesElement finds the element again after a
// save. One full fixture pins the record's layout byte by byte, while short fragments pin one
// reading rule each. The key names the device element for types 16 and 48; type 50 adds a "2" to
// it.
const char *kKey = "M0a1b2c3d4e5f";

// A device element with the given capabilities and preferences children.
QByteArray configWith(const QString &preferences, const char *elementName = kKey,
                      const QString &tablet = QStringLiteral("Tablet"))
{
    // The order of the tablet's children matters: capabilities first, preferences second. The
    // preferences are found by that place and not by their tag, which is why the short cases can
    // call the element P. The three-argument arg() replaces all the markers in one pass, so a
    // percent sign inside the preferences would not be taken for a marker.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<QuillmereConfig>\n"
               "  <Devices version=\"1.0\">\n"
               "    <%1>\n"
               "      <%3 name=\"Desk\" notes=\"\" displayname=\"\">\n"
               "        <Capabilities>\n"
               "          <DeviceRingNum>1</DeviceRingNum>\n"
               "          <DeviceKeyNum>8</DeviceKeyNum>\n"
               "          <DeviceControl>3</DeviceControl>\n"
               "          <DeviceTrackPad>2</DeviceTrackPad>\n"
               "        </Capabilities>\n"
               "        %2\n"
               "        <DefaultConfig/>\n"
               "        <CommonConfig/>\n"
               "        <Apps/>\n"
               "      </%3>\n"
               "    </%1>\n"
               "  </Devices>\n"
               "  <RadialMenu/>\n"
               "  <AppList/>\n"
               "  <AppListNotes/>\n"
               "</QuillmereConfig>\n")
        .arg(QLatin1String(elementName), preferences, tablet)
        .toUtf8();
}

// The numbers mostly differ from one another, so a value that lands in the wrong field shows up in
// the byte comparison. The picture rectangle has fractions on purpose: 10.9 and -3.5 must be cut
// toward zero, to 10 and -3. TabletPannel has no opacity attribute, which makes the loader supply
// 0.7.
const QString kFixturePreferences = QStringLiteral(
    "<Preferences>"
    "<ScreenMapping id=\"2\" DisbleChangeScreen=\"6\"><SX>1920</SX><SY>0</SY><SW>2560</SW><SH>1440</SH></ScreenMapping>"
    "<TabletPannel Orientation=\"1\" id=\"3\" style=\"2\"><TX>10.5</TX><TY>20</TY><TW>1351</TW><TH>760</TH></TabletPannel>"
    "<DisableInfo>0</DisableInfo>"
    "<DisableQuickKey RotateDisableKey=\"1\">1</DisableQuickKey>"
    "<DisablePressure>0</DisablePressure>"
    "<LargePen_RelativeCoords Speed=\"7\">2</LargePen_RelativeCoords>"
    "<ThinPen_RelativeCoords Speed=\"3\">0</ThinPen_RelativeCoords>"
    "<LargePen_DisablePenTilt>1</LargePen_DisablePenTilt>"
    "<ThinPen_DisablePenTilt>0</ThinPen_DisablePenTilt>"
    "<LargePen_DisablePenButtons>0</LargePen_DisablePenButtons>"
    "<ThinPen_DisablePenButtons>0</ThinPen_DisablePenButtons>"
    "<LargePen_DisableTipClick>0</LargePen_DisableTipClick>"
    "<ThinPen_DisableTipClick>1</ThinPen_DisableTipClick>"
    "<PictureFiles><P X=\"10.9\" Y=\"-3.5\" W=\"300\" H=\"200\"/><Q X=\"1\" Y=\"2\" W=\"3\" H=\"4\"/></PictureFiles>"
    "<PenOffSet X=\"-5\" Y=\"12\">1</PenOffSet>"
    "<SC fKX=\"1.02\" fKY=\"0.98\" fXLC=\"1\" fYLC=\"0.5\"/>"
    "</Preferences>");

// The 144 bytes the fixture must give, worked out by hand from the layout.
const uint8_t kFixtureBytes[144] = {
    0, 0, 0, 0, 0, 0, 0, 0,                          // DeviceId
    0x03, 0x00,                                      // DeviceControl 3
    0x02, 0x00,                                      // DeviceTrackPad 2 (ProductId's bytes)
    0x01, 0x00,                                      // DeviceRingNum 1
    0x08, 0x00,                                      // DeviceKeyNum 8
    0x02, 0x00,                                      // ScreenId 2
    0x80, 0x07, 0x00, 0x00, 0x00, 0x0A, 0xA0, 0x05,  // SX 1920, SY 0, SW 2560, SH 1440
    0x00, 0x00,                                      // reserved
    0x00, 0x00, 0x28, 0x41,                          // TX 10.5
    0x00, 0x00, 0xA0, 0x41,                          // TY 20
    0x00, 0xE0, 0xA8, 0x44,                          // TW 1351
    0x00, 0x00, 0x3E, 0x44,                          // TH 760
    0x01, 0x00, 0x03, 0x00, 0x02, 0x00,              // Orientation 1, PannelId 3, PannelStyle 2
    0x0A, 0x00, 0xFD, 0xFF, 0x2C, 0x01, 0xC8, 0x00,  // picture 0: 10, -3, 300, 200
    0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00,  // picture 1
    0, 0, 0, 0, 0, 0, 0, 0,                          // picture 2
    0, 0, 0, 0, 0, 0, 0, 0,                          // picture 3
    0x00, 0x00,                                      // reserved
    0x33, 0x33, 0x33, 0x3F,                          // Opacity 0.7 (no attribute)
    0x5C, 0x8F, 0x82, 0x3F,                          // fKX 1.02
    0x48, 0xE1, 0x7A, 0x3F,                          // fKY 0.98
    0x00, 0x00, 0x80, 0x3F,                          // fXLC 1
    0x00, 0x00, 0x00, 0x3F,                          // fYLC 0.5
    0x00, 0x00, 0x00, 0x00,                          // DisablePressure, DisableInfo
    0x01, 0x00, 0x01, 0x00,                          // DisableQuickKey, RotateDisableKey
    0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0,              // PrecisionMode, PrecisionRect
    0x01, 0x00, 0xFB, 0xFF, 0x0C, 0x00,              // PenOffSet 1, X -5, Y 12
    0x01, 0x00,                                      // relative mode: large on, thin off
    0x07, 0x00, 0x03, 0x00,                          // speeds 7, 3
    0x01, 0x00, 0x00, 0x00, 0x00, 0x01,              // tilt, buttons, tip click switches
    0x06, 0x00,                                      // DisbleChangeScreen 6
    0x00, 0x00,                                      // reserved
};

class PreferencesTest : public StoreTest
{
protected:
    // EXPECT_TRUE is used because the ASSERT macros cannot stand in a function that returns a
    // value. After a failed load the caller therefore still gets the record, and its checks run on
    // whatever it holds.
    std::unique_ptr<tagDevicesXMLData> load(uint8_t type = 16)
    {
        auto record = tabletRecord();
        EXPECT_TRUE(store->LoadConfig(record.get(), deviceInfo(kKey, type)));
        return record;
    }

    QDomElement preferencesElement(const char *elementName = kKey)
    {
        // Goes from the root to its first element, then to the device by name, to the tablet, to
        // the tablet's first child and on to the next one. The last steps count nodes and not
        // elements, so a comment placed before the preferences would shift the result.
        return configDocument().documentElement().firstChildElement().firstChildElement(QLatin1String(elementName))
            .firstChild().firstChild().nextSibling().toElement();
    }
};

} // namespace

TEST_F(PreferencesTest, LoadFillsTheMappingRecordByteForByte)
{
    setConfig(configWith(kFixturePreferences));
    auto record = load();
    // Numbers are encoded low byte first: SX 1920 is 0x0780 and appears as 80 07, and the
    // picture's Y of -3 appears as FD FF.
    QByteArray bytes = encodeTabletConfig(record->pTabletData->TabletConfig);
    ASSERT_EQ(bytes.size(), 144);
    for (int i = 0; i < 144; ++i)
        EXPECT_EQ(uint8_t(bytes[i]), kFixtureBytes[i]) << "byte " << i;
}

TEST_F(PreferencesTest, ChangedPreferencesRoundTrip)
{
    setConfig(configWith(kFixturePreferences));
    auto record = load();
    // A reference into the record, so the assignments below are what the saver gets, and c still
    // holds the expected values for the comparison at the end.
    tagTabletConfig &c = record->pTabletData->TabletConfig;
    c.ScreenId = 1;
    // A screen area may start at a negative position, so the sign has to survive the way through
    // the text.
    c.SX = -1280;
    c.SW = 1280;
    c.TX = 0.1f;
    // Needs more than six significant digits: written as 1234.57 it would read back as a different
    // float, and the comparison of the encoded bytes would fail.
    c.TW = 1234.567f;
    // The fixture's TabletPannel has no opacity attribute, so the saver has to add one to the
    // existing element.
    c.Opacity = 0.25f;
    c.Orientation = 3;
    c.fKX = 1.5f;
    c.DisbleChangeScreen = 6;
    c.ThinPen_RelativeCoords = 1;
    c.ThinPen_Speed = 9;
    c.PenOffSetY = -40;
    // Every area field and switch differs from the file, so each must be written.
    c.SY = 10;
    c.SH = 900;
    c.TY = 3.5f;
    c.TH = 700.25f;
    c.DisableInfo = 5;
    c.DisablePressure = 1;
    c.LargePen_DisablePenTilt = 0;
    c.ThinPen_DisablePenTilt = 1;
    c.LargePen_DisablePenButtons = 1;
    c.ThinPen_DisablePenButtons = 1;
    c.LargePen_DisableTipClick = 1;
    c.ThinPen_DisableTipClick = 0;
    EXPECT_TRUE(store->SavePreferenceConfig(record.get(), 16));

    QDomElement prefs = preferencesElement();
    EXPECT_EQ(prefs.firstChildElement(QStringLiteral("TabletPannel")).attribute(QStringLiteral("opacity")),
              QStringLiteral("0.25"));
    EXPECT_EQ(prefs.firstChildElement(QStringLiteral("ScreenMapping")).attribute(QStringLiteral("DisbleChangeScreen")),
              QStringLiteral("6"));
    // The file said 2, which was loaded as a switch that is on. The saver writes the switch, so
    // the text becomes 1 although the test did not touch this field.
    EXPECT_EQ(prefs.firstChildElement(QStringLiteral("LargePen_RelativeCoords")).text(), QStringLiteral("1"));
    // The pictures are read, never written.
    EXPECT_EQ(prefs.firstChildElement(QStringLiteral("PictureFiles")).firstChildElement().attribute(QStringLiteral("X")),
              QStringLiteral("10.9"));

    // A second load into a new record closes the circle; comparing the encoded forms covers all
    // the encoded fields at once.
    auto again = load();
    EXPECT_EQ(encodeTabletConfig(again->pTabletData->TabletConfig), encodeTabletConfig(c));
}

TEST_F(PreferencesTest, ReadingRules)
{
    struct Case
    {
        const char *preferences;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*check)(const tagTabletConfig &);
    } cases[] = {
        {"<P><TabletPannel opacity=\"0.25\"/></P>", [](const tagTabletConfig &c) { EXPECT_FLOAT_EQ(c.Opacity, 0.25f); }},
        // Children but no SC: the calibration is "none".
        {"<P><DisableInfo>0</DisableInfo></P>",
         [](const tagTabletConfig &c) { EXPECT_EQ(c.fKX, 1.0f); EXPECT_EQ(c.fYLC, 1.0f); }},
        // An empty preferences element reads nothing: a new record keeps 0.
        {"<P/>", [](const tagTabletConfig &c) { EXPECT_EQ(c.fKX, 0.0f); EXPECT_EQ(c.Opacity, 0.0f); }},
        // A present SC with a missing attribute reads it as 0.
        {"<P><SC fKX=\"2\"/></P>", [](const tagTabletConfig &c) { EXPECT_EQ(c.fKX, 2.0f); EXPECT_EQ(c.fKY, 0.0f); }},
        {"<P><ScreenMapping DisbleChangeScreen=\"6\"><SX>70000</SX><SY>-32768</SY><SW>x</SW></ScreenMapping></P>",
         [](const tagTabletConfig &c) {
             EXPECT_EQ(c.DisbleChangeScreen, 6);
             // 70000 is out of the int16 range and gives 0. Cutting it to its low 16 bits would
             // give 70000 - 65536 = 4464 instead.
             EXPECT_EQ(c.SX, 0);
             // The lowest int16 value is still in range and must not be refused.
             EXPECT_EQ(c.SY, -32768);
             EXPECT_EQ(c.SW, 0);
         }},
        // The mask is read as 64 bits of which the low 16 count.
        {"<P><ScreenMapping DisbleChangeScreen=\"65537\"/></P>",
         [](const tagTabletConfig &c) { EXPECT_EQ(c.DisbleChangeScreen, 1); }},
        {"<P><TabletPannel><TW>1e40</TW><TH>nan</TH></TabletPannel></P>",
         [](const tagTabletConfig &c) { EXPECT_EQ(c.TW, 0.0f); EXPECT_EQ(c.TH, 0.0f); }},
        // Only four pictures fit the record.
        {"<P><PictureFiles><a X=\"1\"/><b X=\"2\"/><c X=\"3\"/><d X=\"4\"/><e X=\"5\"/></PictureFiles></P>",
         [](const tagTabletConfig &c) { EXPECT_EQ(c.PictureRect[3].X, 4); }},
        // A switch is an integer like the others: on when not 0, off when
        // its text is out of the int16 range.
        {"<P><LargePen_RelativeCoords>-1</LargePen_RelativeCoords><ThinPen_RelativeCoords>70000</ThinPen_RelativeCoords>"
         "<LargePen_DisablePenTilt>65536</LargePen_DisablePenTilt><ThinPen_DisableTipClick>2</ThinPen_DisableTipClick></P>",
         [](const tagTabletConfig &c) {
             EXPECT_EQ(c.LargePen_RelativeCoords, 1);
             // The text 70000 tells a range check from cutting: its low 16 bits are 4464, which
             // would turn the switch on. The 65536 in the next check gives 0 either way.
             EXPECT_EQ(c.ThinPen_RelativeCoords, 0);
             EXPECT_EQ(c.LargePen_DisablePenTilt, 0);
             EXPECT_EQ(c.ThinPen_DisableTipClick, 1);
         }},
        // A repeated child is read again; the last one wins.
        {"<P><DisablePressure>1</DisablePressure><DisablePressure>0</DisablePressure></P>",
         [](const tagTabletConfig &c) { EXPECT_EQ(c.DisablePressure, 0); }},
    };
    for (const Case &test : cases) {
        // The checks are lambdas without a case name, so the trace is what ties a failure to its
        // fragment.
        SCOPED_TRACE(test.preferences);
        setConfig(configWith(QLatin1String(test.preferences)));
        // A new record for each case, so a value read by an earlier case cannot hide a field that
        // this one leaves at 0.
        auto record = load();
        test.check(record->pTabletData->TabletConfig);
    }
}

TEST_F(PreferencesTest, PictureSettingsOfAPenDisplay)
{
    // The notes hold characters outside ASCII, so they also check that the text passes through
    // UTF-8 unharmed.
    setConfig(configWith(QStringLiteral("<P><ColorSet mode=\"1\"><RGB R=\"200\" G=\"10\" B=\"20\"/>"
                                        "<BCG B=\"40\" C=\"60\" G=\"2.2\"/><Temperature>3</Temperature>"
                                        "<Notes>calibrated – März</Notes></ColorSet></P>"),
                         kKey, QStringLiteral("DisplayTablet")));
    auto record = load(48);
    const tagTablet_XMLData &t = *record->pTabletData;
    EXPECT_EQ(t.ColorMode, 1);
    EXPECT_EQ(t.ColorR, 200);
    EXPECT_EQ(t.Brightness, 40);
    EXPECT_FLOAT_EQ(t.Gamma, 2.2f);
    EXPECT_EQ(t.Temperature, 3);
    EXPECT_EQ(t.ColorNotes, QStringLiteral("calibrated – März"));
    EXPECT_STREQ(t.DisplayName, "Pen DisplayZiruz");

    // Only the notes and the blue value change. The mode and the gamma checked below must come
    // back as they were read.
    record->pTabletData->ColorNotes.clear();
    record->pTabletData->ColorB = 99;
    EXPECT_TRUE(store->SavePreferenceConfig(record.get(), 48));
    QDomElement colorSet = preferencesElement().firstChildElement(QStringLiteral("ColorSet"));
    EXPECT_EQ(colorSet.attribute(QStringLiteral("mode")), QStringLiteral("1"));
    EXPECT_EQ(colorSet.firstChildElement(QStringLiteral("RGB")).attribute(QStringLiteral("B")), QStringLiteral("99"));
    // The float nearest to 2.2 is not exactly 2.2, so the saver has to write it with few enough
    // digits to give the short text again.
    EXPECT_EQ(colorSet.firstChildElement(QStringLiteral("BCG")).attribute(QStringLiteral("G")), QStringLiteral("2.2"));
    EXPECT_FALSE(colorSet.firstChildElement(QStringLiteral("Notes")).hasChildNodes());
}

TEST_F(PreferencesTest, SaverWritesOnlyElementsThatExist)
{
    setConfig(configWith(QStringLiteral("<P><DisablePressure>0</DisablePressure></P>")));
    auto record = load();
    record->pTabletData->TabletConfig.DisablePressure = 1;
    // There is no ColorSet to hold this value. The save must still succeed, and it must not create
    // the element.
    record->pTabletData->ColorR = 12;
    EXPECT_TRUE(store->SavePreferenceConfig(record.get(), 16));
    QDomElement prefs = preferencesElement();
    EXPECT_EQ(prefs.firstChildElement(QStringLiteral("DisablePressure")).text(), QStringLiteral("1"));
    EXPECT_TRUE(prefs.firstChildElement(QStringLiteral("ColorSet")).isNull());
    EXPECT_TRUE(prefs.firstChildElement(QStringLiteral("SC")).isNull());
}

TEST_F(PreferencesTest, SaverFindsTheElementOfItsDevice)
{
    // A type-50 pen display lives under its key followed by "2".
    QByteArray element2 = configWith(kFixturePreferences, "M0a1b2c3d4e5f2", QStringLiteral("DisplayTablet"));
    setConfig(element2);
    auto record = load(50);
    // The record keeps the bare key. The "2" belongs to the element's name only, so the saver has
    // to derive that name again from the key and the type it is given.
    EXPECT_STREQ(record->pTabletData->MacAddr, kKey);
    record->pTabletData->TabletConfig.SX = 77;
    EXPECT_TRUE(store->SavePreferenceConfig(record.get(), 50));
    EXPECT_EQ(preferencesElement("M0a1b2c3d4e5f2").firstChildElement(QStringLiteral("ScreenMapping"))
                  .firstChildElement(QStringLiteral("SX")).text(),
              QStringLiteral("77"));

    // No element for the device: false, and the file keeps its content.
    QByteArray before = config();
    // The type passed in selects the element, not the type the record was loaded with: 48 looks
    // for the key without the "2", and this file has no such element.
    EXPECT_FALSE(store->SavePreferenceConfig(record.get(), 48));
    EXPECT_EQ(config(), before);

    // No tablet part: false, nothing written.
    tagDevicesXMLData empty;
    // A record that has just been constructed has no pTabletData, and the saver must notice this
    // before it uses the pointer.
    EXPECT_FALSE(store->SavePreferenceConfig(&empty, 50));
    EXPECT_EQ(config(), before);
}

TEST_F(PreferencesTest, TheFactoryTemplatesGiveTheDocumentedDefaults)
{
    // A new device of each tablet kind is made from the real Template.xml.
    const struct
    {
        uint8_t type;
        int16_t keys;
    } kinds[] = {{16, 8}, {17, 4}, {48, 2}, {50, 2}};
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.type);
        // Called by hand so that each kind starts from fresh files. Otherwise type 48 would find
        // the element already made for type 16 under the same key, and its own template would not
        // be used.
        SetUp();
        auto record = load(kind.type);
        const tagTabletConfig &c = record->pTabletData->TabletConfig;
        EXPECT_FLOAT_EQ(c.Opacity, 0.7f);
        EXPECT_EQ(c.fKX, 1.0f);
        EXPECT_EQ(c.fYLC, 1.0f);
        EXPECT_EQ(c.LargePen_Speed, 5);
        // The key count is the one value here that depends on the kind, so it shows that the
        // matching template was taken.
        EXPECT_EQ(c.DeviceKeyNum, kind.keys);
        EXPECT_EQ(c.TW, 0.0f); // completed by the device object from the device's size
    }
}
