// Pen elements: how the LargePen and ThinPen elements of a profile read into
// the pen record and how the pen savers write them back.

#include "ProfileFixture.h"

using namespace quill;
using namespace quill::test;

namespace {

// Checks how the pen elements of a tablet profile become the LargePen and ThinPen records, and how
// SaveLargePenConfig and SaveThinPenConfig put them back. Each test shapes the stored config.xml,
// loads a record from it and compares fields; the saving tests then change that record, save it
// and parse the file again. The helper finds a pen in the common section, the tablet's fourth
// child, and gives a null element when that pen is missing.
QDomElement commonPen(const QDomDocument &document, const QString &pen)
{
    return nthChild(tabletElement(document, QLatin1String(kTabletKey)), 4).firstChildElement(pen);
}

} // namespace

TEST_F(ProfileTest, TiltAndCurveReadingRules)
{
    prepareDevice(16);
    // Taken after prepareDevice, whose first load has already put the device's element into the
    // file.
    const QByteArray factory = config();

    struct Case
    {
        const char *tilt;   // null: no attribute
        float expected;
    };
    // A tilt outside 1 to 2 falls back to 1 and is not clamped to the nearer end: 2.5 gives 1, not
    // 2. 0.99999 lies about 168 float steps below 1, far more than the 4 that EXPECT_FLOAT_EQ
    // tolerates, so that row does prove the fallback.
    const Case cases[] = {
        {"2.5", 1.0f}, {"0.5", 1.0f}, {"2", 2.0f}, {"1.75", 1.75f}, {nullptr, 1.0f}, {"x", 1.0f}, {"1", 1.0f},
        {"nan", 1.0f}, {"0.99999", 1.0f},
    };
    for (const Case &c : cases) {
        // Start again from the same file, so that the attribute set or removed by one case does
        // not reach the next.
        setConfig(factory);
        QDomDocument document = configDocument();
        QDomElement large = commonPen(document, QStringLiteral("LargePen"));
        if (c.tilt)
            large.setAttribute(QStringLiteral("Tilt"), QLatin1String(c.tilt));
        else
            large.removeAttribute(QStringLiteral("Tilt"));
        setConfig(document.toByteArray(2));
        auto record = load(16);
        EXPECT_FLOAT_EQ(record->pTabletData->CommonAppConfig.LargePen.Tilt, c.expected) << (c.tilt ? c.tilt : "missing");
    }

    // A curve without p2 ends at 0, not at the straight line's 1.
    setConfig(factory);
    QDomDocument document = configDocument();
    QDomElement pen = commonPen(document, QStringLiteral("ThinPen")).firstChildElement(QStringLiteral("Pen"));
    pen.removeAttribute(QStringLiteral("p2"));
    pen.setAttribute(QStringLiteral("px"), QStringLiteral("0.25"));
    setConfig(document.toByteArray(2));
    auto record = load(16);
    const tagPressBezier curve = record->pTabletData->CommonAppConfig.ThinPen.PenCurve;
    EXPECT_FLOAT_EQ(curve.px, 0.25f);
    // The test leaves py alone; losing p2 must not disturb the other points of the curve.
    EXPECT_FLOAT_EQ(curve.py, 0.5f);
    EXPECT_EQ(curve.p2, 0.0f);
}

TEST_F(ProfileTest, ButtonsAndOtherFeaturesReadAndWriteBack)
{
    prepareDevice(16, [](QDomDocument &document, QDomElement &tablet) {
        QDomElement large = nthChild(tablet, 4).firstChildElement(QStringLiteral("LargePen"));
        // 40000 is above the int16 maximum of 32767 and reads as 0, while the -3 below is in range
        // and keeps its sign.
        large.firstChildElement(QStringLiteral("PenBtn2")).setAttribute(QStringLiteral("id"), 40000);
        large.firstChildElement(QStringLiteral("PenBtn3")).setAttribute(QStringLiteral("id"), -3);
        QDomElement other = large.firstChildElement(QStringLiteral("OtherFeatures"));
        // A switch is on for a value other than 0, so 5 loads as 1; text that is no number loads
        // as 0.
        other.setAttribute(QStringLiteral("PressHold"), 5);
        other.setAttribute(QStringLiteral("HoverClick"), QStringLiteral("x"));
        // The thin pen has no PenBtn1: such an element is neither read nor written.
        QDomElement thin = nthChild(tablet, 4).firstChildElement(QStringLiteral("ThinPen"));
        QDomElement stray = document.createElement(QStringLiteral("PenBtn1"));
        stray.setAttribute(QStringLiteral("id"), 11);
        stray.setAttribute(QStringLiteral("Actid"), 12);
        stray.appendChild(document.createTextNode(QStringLiteral("2|stray|s|83:1")));
        thin.appendChild(stray);
        // A button text too long for its field.
        setText(thin.firstChildElement(QStringLiteral("PenBtn3")), QStringLiteral("2|") + QString(3000, QChar(0xE9)));
    });
    auto record = load(16);
    tagAppTabletConfigNode &common = record->pTabletData->CommonAppConfig;
    EXPECT_EQ(common.LargePen.PenBtn[2].Key.id, 0);
    EXPECT_EQ(common.LargePen.PenBtn[3].Key.id, -3);
    EXPECT_EQ(common.LargePen.PressHold, 1);
    EXPECT_EQ(common.LargePen.HoverClick, 0);
    EXPECT_EQ(common.ThinPen.PenBtn[1].Key.id, 0);
    EXPECT_STREQ(common.ThinPen.PenBtn[1].Key.data, "");
    // Cut at a character boundary: "2|" and 1278 two-byte characters.
    const char *cut = common.ThinPen.PenBtn[3].Key.data;
    // 2 + 1278 * 2 = 2558 bytes. One more two-byte character would make 2560 and leave no room for
    // the terminating zero.
    EXPECT_EQ(std::strlen(cut), 2558u);
    EXPECT_EQ(QString::fromUtf8(cut), QStringLiteral("2|") + QString(1278, QChar(0xE9)));

    // Changes of the pen page, then both savers.
    common.LargePen.Speed = 0.1234567f;
    common.LargePen.Distance = 1e-7f;
    // Changed in the record only, to prove that the saver leaves the stray element alone: its id
    // must still be 11 afterwards.
    common.ThinPen.PenBtn[1].Key.id = 5;
    std::strcpy(common.LargePen.PenBtn[1].Key.data, "2|Copy|Command+c|16777250:55+67:8");
    ASSERT_TRUE(store->SaveLargePenConfig(record.get(), 16));
    ASSERT_TRUE(store->SaveThinPenConfig(record.get(), 16));

    QDomDocument document = configDocument();
    QDomElement large = commonPen(document, QStringLiteral("LargePen"));
    QDomElement other = large.firstChildElement(QStringLiteral("OtherFeatures"));
    EXPECT_EQ(other.attribute(QStringLiteral("PressHold")), QStringLiteral("1"));
    EXPECT_EQ(other.attribute(QStringLiteral("HoverClick")), QStringLiteral("0"));
    EXPECT_EQ(other.attribute(QStringLiteral("Speed")), QStringLiteral("0.123457"));
    EXPECT_EQ(other.attribute(QStringLiteral("Distance")), QStringLiteral("1e-07"));
    EXPECT_EQ(large.firstChildElement(QStringLiteral("PenBtn3")).attribute(QStringLiteral("id")), QStringLiteral("-3"));
    // Saving writes what was loaded, so the unusable 40000 in the file is replaced by 0.
    EXPECT_EQ(large.firstChildElement(QStringLiteral("PenBtn2")).attribute(QStringLiteral("id")), QStringLiteral("0"));
    EXPECT_EQ(large.firstChildElement(QStringLiteral("PenBtn1")).text(), QStringLiteral("2|Copy|Command+c|16777250:55+67:8"));
    QDomElement stray = commonPen(document, QStringLiteral("ThinPen")).firstChildElement(QStringLiteral("PenBtn1"));
    EXPECT_EQ(stray.attribute(QStringLiteral("id")), QStringLiteral("11"));
    EXPECT_EQ(stray.text(), QStringLiteral("2|stray|s|83:1"));

    // A button whose data became empty loses its text at the next save.
    common.LargePen.PenBtn[1].Key.data[0] = 0;
    ASSERT_TRUE(store->SaveLargePenConfig(record.get(), 16));
    EXPECT_FALSE(commonPen(configDocument(), QStringLiteral("LargePen")).firstChildElement(QStringLiteral("PenBtn1")).hasChildNodes());
}

TEST_F(ProfileTest, PenSaversWriteOnlyElementsThatExistButAddOtherFeatures)
{
    prepareDevice(16, [](QDomDocument &document, QDomElement &tablet) {
        QDomElement common = nthChild(tablet, 4);
        // The common section loses its whole LargePen but keeps a ThinPen without two of its
        // children, which separates "no pen element" from "pen element with parts missing".
        common.removeChild(common.firstChildElement(QStringLiteral("LargePen")));
        QDomElement thin = common.firstChildElement(QStringLiteral("ThinPen"));
        thin.removeChild(thin.firstChildElement(QStringLiteral("OtherFeatures")));
        thin.removeChild(thin.firstChildElement(QStringLiteral("Erase")));

        QDomElement app = templateApp(document, QStringLiteral("TabletTemplate"), QStringLiteral("/usr/bin/krita"));
        // The application keeps both pen elements and loses only their OtherFeatures, so each
        // saver has one to add here.
        for (const char *pen : {"LargePen", "ThinPen"}) {
            QDomElement e = app.firstChildElement(QLatin1String(pen));
            e.removeChild(e.firstChildElement(QStringLiteral("OtherFeatures")));
        }
        nthChild(tablet, 5).appendChild(app);
    });
    setAppList({QStringLiteral("/usr/bin/krita")});
    auto record = load(16);
    record->pTabletData->CommonAppConfig.ThinPen.Duration = 2;
    // The map is keyed by the application's path and value() gives a null pointer for an unknown
    // key, so this line relies on load having read the App element added above.
    record->pTabletData->AppConfigs.value(QStringLiteral("/usr/bin/krita"))->ThinPen.Distance = 4;

    // Succeeds although the common section has no LargePen: a missing pen is skipped and is no
    // failure, and the application's pen is still written.
    ASSERT_TRUE(store->SaveLargePenConfig(record.get(), 16));
    ASSERT_TRUE(store->SaveThinPenConfig(record.get(), 16));
    QDomDocument document = configDocument();
    QDomElement tablet = tabletElement(document, QLatin1String(kTabletKey));
    EXPECT_TRUE(nthChild(tablet, 4).firstChildElement(QStringLiteral("LargePen")).isNull());
    QDomElement thin = nthChild(tablet, 4).firstChildElement(QStringLiteral("ThinPen"));
    EXPECT_TRUE(thin.firstChildElement(QStringLiteral("Erase")).isNull());
    // The new OtherFeatures goes behind the existing children, and it carries the Duration set in
    // the record.
    EXPECT_EQ(thin.lastChildElement().tagName(), QStringLiteral("OtherFeatures"));
    EXPECT_EQ(thin.lastChildElement().attribute(QStringLiteral("Duration")), QStringLiteral("2"));
    QDomElement app = nthChild(tablet, 5).firstChildElement();
    for (const char *pen : {"LargePen", "ThinPen"})
        EXPECT_FALSE(app.firstChildElement(QLatin1String(pen)).firstChildElement(QStringLiteral("OtherFeatures")).isNull()) << pen;
    EXPECT_EQ(app.firstChildElement(QStringLiteral("ThinPen")).firstChildElement(QStringLiteral("OtherFeatures"))
                  .attribute(QStringLiteral("Distance")), QStringLiteral("4"));
}
