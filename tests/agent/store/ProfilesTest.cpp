// Tablet application profiles: which profile each listed application gets at
// a load, the App elements the savers keep, add and remove, and records that
// survive a save and a load unchanged.

#include "ProfileFixture.h"

using namespace quill;
using namespace quill::test;
using namespace quill::xmlvalue;

namespace {

const QString kPhotoshop = QStringLiteral("/Applications/Adobe Photoshop 2024/Adobe Photoshop 2024.app");
const QString kKrita = QStringLiteral("/Applications/Krita.app");
const QString kMyPaint = QStringLiteral("/usr/bin/mypaint");

template <typename Key>
void setKey(Key &key, int16_t id, int16_t actid, const char *data)
{
    key.id = id;
    key.Actid = actid;
    putText(key.data, sizeof key.data, data);
}

} // namespace

TEST_F(ProfileTest, ListedApplicationsGetTheirProfileFromTheFileTheDefaultsOrTheCommonProfile)
{
    // A pen display whose file holds an App for Krita and one for an
    // application the list no longer has.
    prepareDevice(48, [](QDomDocument &document, QDomElement &tablet) {
        QDomElement apps = nthChild(tablet, 5);
        QDomElement krita = templateApp(document, QStringLiteral("DisplayTabletTemplate"), kKrita);
        krita.firstChildElement(QStringLiteral("color")).setAttribute(QStringLiteral("id"), 5);
        setText(krita.firstChildElement(QStringLiteral("TablePC")), QStringLiteral("1"));
        krita.firstChildElement(QStringLiteral("LargePen")).setAttribute(QStringLiteral("Tilt"), QStringLiteral("1.5"));
        apps.appendChild(krita);
        apps.appendChild(templateApp(document, QStringLiteral("DisplayTabletTemplate"), QStringLiteral("/Applications/Gone.app")));
    });
    setAppList({kKrita, kPhotoshop, kMyPaint});
    counting().commits = 0;

    auto record = load(48);
    const tagTablet_XMLData &tablet = *record->pTabletData;
    ASSERT_EQ(tablet.AppConfigs.size(), 3);

    // From its App element.
    const tagAppTabletConfigNode &krita = *tablet.AppConfigs.value(kKrita);
    EXPECT_STREQ(krita.path, kKrita.toUtf8().constData());
    EXPECT_EQ(krita.ColorId, 5);
    EXPECT_EQ(krita.TablePC, 1);
    EXPECT_FLOAT_EQ(krita.LargePen.Tilt, 1.5f);

    // From the pen-display section of the shipped Photoshop defaults.
    tagAppTabletConfigNode expected;
    ASSERT_TRUE(store->FindCopyDefaultTabeltConfig(QStringLiteral("Photoshop"), appsFolder(), &expected, true));
    putText(expected.path, sizeof expected.path, kPhotoshop.toUtf8().constData());
    const tagAppTabletConfigNode &photoshop = *tablet.AppConfigs.value(kPhotoshop);
    EXPECT_TRUE(sameBytes(photoshop, expected));
    EXPECT_STREQ(photoshop.Keys[0].data, "2|Undo|Command+z|16777250:55+90:6");
    EXPECT_EQ(photoshop.Keys[0].Motid, 1);
    EXPECT_EQ(photoshop.Keys[0].Show, 1);

    // A copy of the common profile with its own path.
    tagAppTabletConfigNode common;
    std::memcpy(static_cast<void *>(&common), &tablet.CommonAppConfig, sizeof common);
    putText(common.path, sizeof common.path, kMyPaint.toUtf8().constData());
    EXPECT_TRUE(sameBytes(*tablet.AppConfigs.value(kMyPaint), common));

    // The load stored the two new profiles in App elements cloned from the
    // pen display's template, and dropped the unlisted App: one write.
    EXPECT_EQ(counting().commits, 1);
    QDomDocument document = configDocument();
    QDomElement apps = nthChild(tabletElement(document, QLatin1String(kTabletKey)), 5);
    EXPECT_EQ(appPaths(apps), (QStringList{kKrita, kPhotoshop, kMyPaint}));

    QDomElement myPaintApp = apps.lastChildElement();
    QDomElement clone = templateApp(document, QStringLiteral("DisplayTabletTemplate"), kMyPaint);
    QString where;
    EXPECT_TRUE(sameElement(myPaintApp, clone, &where)) << where.toStdString();

    QDomElement photoshopApp = myPaintApp.previousSiblingElement();
    QDomElement firstKey = photoshopApp.firstChildElement(QStringLiteral("K")).firstChildElement();
    EXPECT_EQ(firstKey.text(), QStringLiteral("2|Undo|Command+z|16777250:55+90:6"));
    EXPECT_FALSE(firstKey.hasAttribute(QStringLiteral("Motid")));

    // A new load finds every profile in the file and writes nothing. App
    // elements carry no Show and Motid: those read as 0 from now on.
    counting().commits = 0;
    auto again = load(48);
    EXPECT_EQ(counting().commits, 0);
    for (tagKeyItemNode &key : expected.Keys)
        key.Show = key.Motid = 0;
    EXPECT_TRUE(sameBytes(*again->pTabletData->AppConfigs.value(kPhotoshop), expected));

    // Another program takes Photoshop's App out. The saver of one pen gives
    // the changed profile a new App written whole: a colour left at the
    // template's would come back at the next load in place of the user's.
    apps.removeChild(photoshopApp);
    setConfig(document.toByteArray(2));
    tagAppTabletConfigNode &changed = *again->pTabletData->AppConfigs.value(kPhotoshop);
    changed.ThinPen.Tilt = 1.5f;
    changed.ColorId = 3;
    EXPECT_TRUE(store->SaveThinPenConfig(again.get(), 48));
    EXPECT_EQ(appPaths(nthChild(tabletElement(configDocument(), QLatin1String(kTabletKey)), 5)),
              (QStringList{kKrita, kMyPaint, kPhotoshop}));
    EXPECT_TRUE(sameBytes(*load(48)->pTabletData->AppConfigs.value(kPhotoshop), changed));

    // Krita leaves the list: its App goes at the next save.
    setAppList({kPhotoshop, kMyPaint});
    auto afterRemoval = load(48);
    EXPECT_EQ(afterRemoval->pTabletData->AppConfigs.size(), 2);
    EXPECT_TRUE(store->SaveThinPenConfig(afterRemoval.get(), 48));
    EXPECT_EQ(appPaths(nthChild(tabletElement(configDocument(), QLatin1String(kTabletKey)), 5)),
              (QStringList{kMyPaint, kPhotoshop}));
}

TEST_F(ProfileTest, ChangedPensAndKeysSurviveASaveAndALoad)
{
    prepareDevice(17, [](QDomDocument &document, QDomElement &tablet) {
        nthChild(tablet, 5).appendChild(templateApp(document, QStringLiteral("PenTabletBriskTemplate"), kKrita));
    });
    setAppList({kKrita});
    auto record = load(17);
    tagTablet_XMLData &tablet = *record->pTabletData;
    tagAppTabletConfigNode &app = *tablet.AppConfigs.value(kKrita);

    // What the pen page and the tablet-key page change.
    tablet.CommonAppConfig.LargePen.PenCurve = {0.1f, 0.3f, 0.7f, 0.9f};
    tablet.CommonAppConfig.LargePen.Tilt = 1.75f;
    setKey(tablet.CommonAppConfig.LargePen.PenBtn[2].Key, 2, 2, "2|Copy|Command+c|16777250:55+67:8");
    setKey(tablet.CommonAppConfig.ThinPen.PenBtn[3].Key, 3, 3, "3|Command+shift|10+1");
    tablet.CommonAppConfig.ThinPen.PressHold = 1;
    tablet.CommonAppConfig.ThinPen.Speed = 7;
    tablet.CommonAppConfig.ColorId = 6;
    setKey(tablet.CommonAppConfig.Keys[2], 6, 601, "6|1|Notes|/usr/bin/notes");

    app.ThinPen.EraseCurve = {0.2f, 0.25f, 0.6f, 1.0f};
    app.ThinPen.Tilt = 1.25f;
    setKey(app.LargePen.PenBtn[1].Key, 1, 105, "");
    setKey(app.LargePen.PenBtn[0].Key, 2, 2, "2|Pinsel ü|b|66:11");
    setKey(app.Keys[7], 5, 514, "");
    app.TablePC = 1;
    app.ColorBright = 1;

    EXPECT_TRUE(store->SaveLargePenConfig(record.get(), 17));
    EXPECT_TRUE(store->SaveThinPenConfig(record.get(), 17));
    EXPECT_TRUE(store->SavePenTabletConfig(record.get(), 17));

    auto loaded = load(17);
    EXPECT_TRUE(sameBytes(loaded->pTabletData->CommonAppConfig, tablet.CommonAppConfig));
    EXPECT_TRUE(sameBytes(*loaded->pTabletData->AppConfigs.value(kKrita), app));
    EXPECT_TRUE(sameBytes(loaded->pTabletData->DefaultAppConfig, tablet.DefaultAppConfig));
}

TEST_F(ProfileTest, AProfileRecordSurvivesALoadSaveLoadCycleByteForByte)
{
    // Values a user could have left in the file, chosen to stress the
    // conversions: negative ids, floats needing six digits, UTF-8 text.
    prepareDevice(16, [](QDomDocument &document, QDomElement &tablet) {
        QDomElement app = templateApp(document, QStringLiteral("TabletTemplate"), kKrita);
        QDomElement large = app.firstChildElement(QStringLiteral("LargePen"));
        large.setAttribute(QStringLiteral("Tilt"), QStringLiteral("1.33333"));
        QDomElement pen = large.firstChildElement(QStringLiteral("Pen"));
        pen.setAttribute(QStringLiteral("p0"), QStringLiteral("0.0123457"));
        pen.setAttribute(QStringLiteral("px"), QStringLiteral("0.333333"));
        pen.setAttribute(QStringLiteral("py"), QStringLiteral("1e-07"));
        QDomElement button = large.firstChildElement(QStringLiteral("PenBtn3"));
        button.setAttribute(QStringLiteral("id"), -3);
        setText(button, QStringLiteral("2|Ébauche ✓|Shift+Command+e|16777248:56+16777250:55+69:14"));
        QDomElement other = app.firstChildElement(QStringLiteral("ThinPen")).firstChildElement(QStringLiteral("OtherFeatures"));
        other.setAttribute(QStringLiteral("HoverClick"), 1);
        other.setAttribute(QStringLiteral("Distance"), QStringLiteral("4.5"));
        QDomElement key = app.firstChildElement(QStringLiteral("K")).firstChildElement();
        key.setAttribute(QStringLiteral("id"), 2);
        key.setAttribute(QStringLiteral("Actid"), 2);
        setText(key, QStringLiteral("2|長い名前|a|65:170"));
        app.firstChildElement(QStringLiteral("color")).setAttribute(QStringLiteral("colorbright"), -1);
        nthChild(tablet, 5).appendChild(app);
    });
    setAppList({kKrita});

    auto first = load(16);
    auto firstKrita = first->pTabletData->AppConfigs.value(kKrita);
    ASSERT_TRUE(firstKrita);
    ASSERT_EQ(sizeof *firstKrita, 79840u);
    EXPECT_FLOAT_EQ(firstKrita->LargePen.PenCurve.py, 1e-07f);
    EXPECT_EQ(firstKrita->LargePen.PenBtn[3].Key.id, -3);
    EXPECT_EQ(firstKrita->Next, nullptr);

    EXPECT_TRUE(store->SaveTabletConfig(first.get(), 16));
    auto second = load(16);
    ASSERT_TRUE(second->pTabletData->AppConfigs.value(kKrita));
    EXPECT_TRUE(sameBytes(*second->pTabletData->AppConfigs.value(kKrita), *firstKrita));
    EXPECT_TRUE(sameBytes(second->pTabletData->DefaultAppConfig, first->pTabletData->DefaultAppConfig));
    EXPECT_TRUE(sameBytes(second->pTabletData->CommonAppConfig, first->pTabletData->CommonAppConfig));
}

TEST_F(ProfileTest, SavingADeviceWithoutElementFailsAndWritesNothing)
{
    prepareDevice(16);
    setAppList({kKrita});
    auto record = load(16);
    const QByteArray before = config();
    counting().commits = 0;

    // The same settings for a device whose element is not in the file.
    std::strcpy(record->pTabletData->MacAddr, "M111111111111");
    EXPECT_FALSE(store->SavePenTabletConfig(record.get(), 16));
    EXPECT_FALSE(store->SaveLargePenConfig(record.get(), 16));
    EXPECT_FALSE(store->SaveThinPenConfig(record.get(), 16));
    // Type 50 looks for the key followed by "2", which is not there either.
    std::strcpy(record->pTabletData->MacAddr, kTabletKey);
    EXPECT_FALSE(store->SavePenTabletConfig(record.get(), 50));

    // No tablet part; no device at all in the container.
    tagDevicesXMLData empty;
    EXPECT_FALSE(store->SaveLargePenConfig(&empty, 16));
    EXPECT_FALSE(store->SavePenTabletConfig(nullptr, 16));
    EXPECT_EQ(counting().commits, 0);
    EXPECT_EQ(config(), before);

    setConfig("<QuillmereConfig><Devices/><AppList/></QuillmereConfig>");
    EXPECT_FALSE(store->SaveThinPenConfig(record.get(), 16));
    EXPECT_EQ(counting().commits, 0);
}

TEST_F(ProfileTest, PruningAndRepeatedApps)
{
    prepareDevice(16, [](QDomDocument &document, QDomElement &tablet) {
        QDomElement apps = nthChild(tablet, 5);
        apps.appendChild(templateApp(document, QStringLiteral("TabletTemplate"), QStringLiteral("/old/One.app")));
        apps.appendChild(templateApp(document, QStringLiteral("TabletTemplate"), QStringLiteral("/old/Two.app")));
        QDomElement first = templateApp(document, QStringLiteral("TabletTemplate"), kKrita);
        first.firstChildElement(QStringLiteral("color")).setAttribute(QStringLiteral("id"), 1);
        apps.appendChild(first);
        QDomElement second = templateApp(document, QStringLiteral("TabletTemplate"), kKrita);
        second.firstChildElement(QStringLiteral("color")).setAttribute(QStringLiteral("id"), 2);
        apps.appendChild(second);
        // An App without path belongs to no application.
        QDomElement pathless = templateApp(document, QStringLiteral("TabletTemplate"), QString());
        pathless.removeChild(pathless.firstChildElement(QStringLiteral("path")));
        apps.appendChild(pathless);
    });
    setAppList({kKrita});

    // The later of two Apps with one path gives the profile.
    auto record = load(16);
    ASSERT_EQ(record->pTabletData->AppConfigs.size(), 1);
    EXPECT_EQ(record->pTabletData->AppConfigs.value(kKrita)->ColorId, 2);

    record->pTabletData->AppConfigs.value(kKrita)->ColorId = 7;
    EXPECT_TRUE(store->SavePenTabletConfig(record.get(), 16));
    QDomElement apps = nthChild(tabletElement(configDocument(), QLatin1String(kTabletKey)), 5);
    // Both neighbours and the pathless App go; of the pair only the first
    // is written, the other stays as it was.
    EXPECT_EQ(appPaths(apps), (QStringList{kKrita, kKrita}));
    EXPECT_EQ(apps.firstChildElement().firstChildElement(QStringLiteral("color")).attribute(QStringLiteral("id")), QStringLiteral("7"));
    EXPECT_EQ(apps.lastChildElement().firstChildElement(QStringLiteral("color")).attribute(QStringLiteral("id")), QStringLiteral("2"));
}

TEST_F(ProfileTest, ProfileElementReadingRules)
{
    prepareDevice(16, [](QDomDocument &document, QDomElement &tablet) {
        QDomElement common = nthChild(tablet, 4);
        setText(common.firstChildElement(QStringLiteral("TablePC")), QStringLiteral("2"));
        // Three items: the others keep what the load had.
        QDomElement k = document.createElement(QStringLiteral("K"));
        for (int i = 0; i < 3; ++i) {
            QDomElement item = document.createElement(QStringLiteral("Item"));
            item.setAttribute(QStringLiteral("id"), 2);
            item.setAttribute(QStringLiteral("Actid"), 2);
            item.setAttribute(QStringLiteral("Motid"), 30 + i);
            item.setAttribute(QStringLiteral("Show"), 7);
            item.appendChild(document.createTextNode(QStringLiteral("2|k%1|k|75:40").arg(i)));
            k.appendChild(item);
        }
        common.appendChild(k);

        QDomElement app = templateApp(document, QStringLiteral("TabletTemplate"), kKrita);
        setText(app.firstChildElement(QStringLiteral("TablePC")), QStringLiteral("2"));
        app.removeChild(app.firstChildElement(QStringLiteral("LargePen")));
        // Children before the path are not read.
        QDomElement early = document.createElement(QStringLiteral("color"));
        early.setAttribute(QStringLiteral("id"), 9);
        app.insertBefore(early, app.firstChild());
        // 25 items: the profile holds 20.
        QDomElement appK = app.firstChildElement(QStringLiteral("K"));
        for (int i = 0; i < 5; ++i) {
            QDomElement extra = document.createElement(QStringLiteral("Key"));
            extra.setAttribute(QStringLiteral("id"), 77);
            extra.appendChild(document.createTextNode(QStringLiteral("extra")));
            appK.appendChild(extra);
        }
        nthChild(tablet, 5).appendChild(app);
    });
    setAppList({kKrita});

    auto record = load(16);
    const tagAppTabletConfigNode &common = record->pTabletData->CommonAppConfig;
    EXPECT_EQ(common.TablePC, 1);
    EXPECT_EQ(common.Keys[2].Motid, 32);
    EXPECT_EQ(common.Keys[2].Show, 1);
    EXPECT_STREQ(common.Keys[2].data, "2|k2|k|75:40");
    EXPECT_EQ(common.Keys[3].Actid, 517);   // the template's first K, item 3
    EXPECT_EQ(common.Keys[3].Motid, 4);

    const tagAppTabletConfigNode &app = *record->pTabletData->AppConfigs.value(kKrita);
    EXPECT_EQ(app.TablePC, 0);
    EXPECT_EQ(app.ColorId, 0);
    EXPECT_EQ(app.LargePen.Tilt, 0.0f);
    EXPECT_EQ(app.Keys[0].Motid, 0);
    EXPECT_EQ(app.Keys[19].id, 9);

    // The savers write TablePC as 1 or 0, leave Motid and Show alone and do
    // not touch the items after the twentieth.
    ASSERT_TRUE(store->SaveTabletConfig(record.get(), 16));
    QDomDocument document = configDocument();
    QDomElement tablet = tabletElement(document, QLatin1String(kTabletKey));
    EXPECT_EQ(nthChild(tablet, 4).firstChildElement(QStringLiteral("TablePC")).text(), QStringLiteral("1"));
    QDomElement writtenK = nthChild(tablet, 4).lastChildElement(QStringLiteral("K"));
    EXPECT_EQ(writtenK.firstChildElement().attribute(QStringLiteral("Show")), QStringLiteral("7"));
    QDomElement appElement = nthChild(tablet, 5).firstChildElement();
    EXPECT_EQ(appElement.firstChildElement(QStringLiteral("TablePC")).text(), QStringLiteral("0"));
    EXPECT_EQ(appElement.firstChildElement(QStringLiteral("K")).lastChildElement().attribute(QStringLiteral("id")),
              QStringLiteral("77"));
    EXPECT_EQ(appElement.firstChildElement(QStringLiteral("K")).lastChildElement().text(), QStringLiteral("extra"));
}

TEST_F(ProfileTest, AReloadTakesEmptyTextsAsEmptyData)
{
    prepareDevice(16);
    auto record = load(16);
    tagAppTabletConfigNode &common = record->pTabletData->CommonAppConfig;
    setKey(common.Keys[0], 2, 2, "2|Old|o|79:31");
    setKey(common.LargePen.PenBtn[2].Key, 2, 2, "2|Old|o|79:31");
    ASSERT_TRUE(store->SaveTabletConfig(record.get(), 16));

    // Another program (an import) changes both to functions without data;
    // reloading into the same record must not keep the old key strokes.
    QDomDocument document = configDocument();
    QDomElement commonElement = nthChild(tabletElement(document, QLatin1String(kTabletKey)), 4);
    QDomElement key = commonElement.firstChildElement(QStringLiteral("K")).firstChildElement();
    key.removeChild(key.firstChild());
    key.setAttribute(QStringLiteral("Actid"), 505);
    QDomElement button = commonElement.firstChildElement(QStringLiteral("LargePen")).firstChildElement(QStringLiteral("PenBtn2"));
    button.removeChild(button.firstChild());
    setConfig(document.toByteArray(2));

    ASSERT_TRUE(store->LoadConfig(record.get(), deviceInfo(kTabletKey, 16)));
    EXPECT_EQ(common.Keys[0].Actid, 505);
    EXPECT_STREQ(common.Keys[0].data, "");
    EXPECT_STREQ(common.LargePen.PenBtn[2].Key.data, "");
}

TEST_F(ProfileTest, TypeFiftyClonesFromItsOwnTemplate)
{
    prepareDevice(50);
    setAppList({kKrita});
    auto record = load(50);
    EXPECT_EQ(store->TemplateName(), QStringLiteral("DisplayNessaTemplate"));
    // A save sets the template of its type (even when the type's element is
    // missing); a remote type leaves it.
    EXPECT_FALSE(store->SaveLargePenConfig(record.get(), 16));
    EXPECT_EQ(store->TemplateName(), QStringLiteral("TabletTemplate"));
    EXPECT_FALSE(store->SaveLargePenConfig(record.get(), 33));
    EXPECT_EQ(store->TemplateName(), QStringLiteral("TabletTemplate"));

    QDomElement apps = nthChild(tabletElement(configDocument(), XMLHelp::DeviceElementName(kTabletKey, 50)), 5);
    EXPECT_EQ(appPaths(apps), QStringList{kKrita});
    QDomDocument document = configDocument();
    QString where;
    EXPECT_TRUE(sameElement(apps.firstChildElement(), templateApp(document, QStringLiteral("DisplayNessaTemplate"), kKrita), &where))
        << where.toStdString();
}
