// The application strip's side in the real window: the defaults names,
// adding with each starting profile, the limit, deleting; and the remote
// pages' requests of the window.

#include "WindowFixture.h"

#include "agent/pages/devices/AppNames.h"
#include "agent/pages/profiles/DialogEnumProcess.h"
#include "agent/pages/profiles/QAppItemWidget.h"
#include "agent/store/XMLValues.h"
#include "agent/widgets/RenameControllerDialog.h"


#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

using namespace quill;
using namespace quill::test;

namespace {

constexpr const char *kTablet = "M5c1028bd5201";
constexpr const char *kRemote = "M5c1028bd5202";

// Each test chooses its devices through openWithDevices, so there is no SetUp here. `tablet` is
// null until that has run, and settings() must not be called before it.
class AppList : public DeviceWindowTest
{
protected:
    CTablet *tablet = nullptr;

    void openWithDevices(bool remote = false)
    {
        driver->devices = {listedDevice(1, 0x5201, kTablet, "tablet", 0x12)};
        // The remote comes second in the list, so the tablet stays in slot 0 with or without it.
        if (remote)
            driver->devices << listedDevice(2, 0x5202, kRemote, "remote", 0x21);
        openWindow();
        QApplication::setActiveWindow(window.get());
        QTest::qWait(10);
        tablet = CGlobalData::TabletArray[0];
        ASSERT_NE(tablet, nullptr);
    }
    tagTablet_XMLData &settings() { return *tablet->GetTabletXMLData(); }
};

} // namespace

TEST(AppNames, BothDefaultsTablesAsOneTable)
{
    // Names are matched by a part of them, so years and makers drop out, and a name without a
    // match comes back as it is. The two functions differ for Photoshop Elements and CLIP STUDIO,
    // which keep their own name in the configuration but share another program's defaults.
    const struct
    {
        const char *name;
        const char *defaults; // GetDefaultAppName
        const char *config;   // ConvertAppNameToConfigName
    } rows[] = {
        {"CLIP STUDIO PAINT", "CLIPStudioPaint", "CLIPStudioPaint"},
        {"Adobe Illustrator 2024", "Illustrator", "Illustrator"},
        {"Photoshop Elements", "Photoshop", "Photoshop Elements"},
        {"Adobe Photoshop 2025", "Photoshop", "Photoshop"},
        {"CLIP STUDIO", "CLIPStudioPaint", "CLIP STUDIO"},
        {"Corel Painter 2023", "Painter", "Painter"},
        {"Autodesk SketchBook", "SketchBookPro", "SketchBookPro"},
        {"Maya", "Maya", "Maya"},
        {"Toon Boom Harmony", "HarmonyEssentials", "HarmonyEssentials"},
        {"Storyboard Pro", "StoryboardPro", "StoryboardPro"},
        {"Substance Painter", "Substance Painter", "Substance Painter"},
        {"ZBrush", "ZBrush", "ZBrush"},
        {"Rebelle 7", "Rebelle", "Rebelle"},
        {"photoshop", "photoshop", "photoshop"}, // case-sensitive
        {"Notes", "Notes", "Notes"},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(MainWindow::GetDefaultAppName(QLatin1String(r.name)), QLatin1String(r.defaults)) << r.name;
        EXPECT_EQ(MainWindow::ConvertAppNameToConfigName(QLatin1String(r.name)), QLatin1String(r.config)) << r.name;
    }
    // Only the final .app is taken off; the dot inside the name stays.
    EXPECT_EQ(pages::BundleBaseName(QStringLiteral("/Applications/Ink.Pro.app")), QStringLiteral("Ink.Pro"));
}

TEST_F(AppList, ChoicesGiveTheirStartingProfilesAndAListedPathChangesNothing)
{
    openWithDevices();
    // The three possible sources get different colour ids, so that each new profile shows where it
    // came from: 5 for the common profile, 2 for the default one and 6 for Paint.
    settings().CommonAppConfig.ColorId = 5;
    settings().DefaultAppConfig.ColorId = 2;
    auto paint = std::make_shared<tagAppTabletConfigNode>();
    paint->ColorId = 6;
    settings().AppConfigs.insert(QStringLiteral("/Applications/Paint.app"), paint);

    // Choice 1 starts from DefaultAppConfig, choice 2 from CommonAppConfig and choice 3 from the
    // profile of the application named last.
    ASSERT_TRUE(window->AddApplication(QStringLiteral("/Applications/One.app"), 1, QString()));
    ASSERT_TRUE(window->AddApplication(QStringLiteral("/Applications/Two.app"), 2, QString()));
    ASSERT_TRUE(window->AddApplication(QStringLiteral("/Applications/Three.app"), 3, QStringLiteral("/Applications/Paint.app")));
    // A copy from an application without a profile starts from the profile for all others.
    ASSERT_TRUE(window->AddApplication(QStringLiteral("/Applications/Four.app"), 3, QStringLiteral("/Applications/None.app")));
    EXPECT_EQ(settings().AppConfigs.value(QStringLiteral("/Applications/One.app"))->ColorId, 2);
    EXPECT_EQ(settings().AppConfigs.value(QStringLiteral("/Applications/Two.app"))->ColorId, 5);
    EXPECT_EQ(settings().AppConfigs.value(QStringLiteral("/Applications/Three.app"))->ColorId, 6);
    EXPECT_EQ(settings().AppConfigs.value(QStringLiteral("/Applications/Four.app"))->ColorId, 5);
    // A copied profile must carry its own application's path, not the path of the one it was
    // copied from.
    EXPECT_STREQ(settings().AppConfigs.value(QStringLiteral("/Applications/Three.app"))->path, "/Applications/Three.app");
    EXPECT_TRUE(config().contains("/Applications/Three.app"));
    EXPECT_TRUE(CGlobalData::g_Applist.contains(QStringLiteral("/Applications/Two.app")));

    const QByteArray before = config();
    const int listed = CGlobalData::g_Applist.size();
    // Two.app is listed already, so the call has to return false without saving. It asks for
    // choice 1 where the first call used 2, so a profile replaced by mistake would be a different
    // one.
    EXPECT_FALSE(window->AddApplication(QStringLiteral("/Applications/Two.app"), 1, QString()));
    EXPECT_EQ(config(), before);
    EXPECT_EQ(CGlobalData::g_Applist.size(), listed);

    // Deleting takes the profile away and saves at once.
    window->RemoveApplication(QStringLiteral("/Applications/Two.app"));
    EXPECT_FALSE(settings().AppConfigs.contains(QStringLiteral("/Applications/Two.app")));
    EXPECT_FALSE(CGlobalData::g_Applist.contains(QStringLiteral("/Applications/Two.app")));
}

TEST_F(AppList, AFullStripShowsTheLimitBoxAndNoPicker)
{
    openWithDevices();
    // The strip's own count ends the loop, not `i`, which only makes the paths differ; entries
    // already on the strip are thus counted too.
    for (int i = 0; ui->widget_apps->getAppCount() < QAppItemWidget::kMaxEntries; ++i)
        ASSERT_TRUE(ui->widget_apps->doAddItem(QStringLiteral("/Applications/App%1.app").arg(i)));
    QString title;
    bool picker = false;
    QObject::connect(window.get(), &MainWindow::applicationLimitOpened, [&](QWidget *box) {
        title = box->findChild<QLabel *>(QStringLiteral("ExportSuccMessageBoxTitle"))->text();
        // The box is turned away from a zero timer, which fires only when events are next handled,
        // after this handler has returned. With the box as its context, the timer is dropped if
        // the box goes first.
        QTimer::singleShot(0, box, [box] { static_cast<QDialog *>(box)->reject(); });
    });
    // No picker is expected. Should one open all the same, it is closed again, so the test fails
    // at the check below and does not wait for a user.
    QObject::connect(window.get(), &MainWindow::applicationPickerOpened, [&](DialogEnumProcess *p) {
        picker = true;
        QTimer::singleShot(0, p, [p] { p->reject(); });
    });
    ui->btn_addapp->click();
    EXPECT_EQ(title, QStringLiteral("Maximum 49 of Applications"));
    EXPECT_FALSE(picker);
}

TEST_F(AppList, RemoteRequestsRenameAndIgnoredCodes)
{
    openWithDevices(true);
    ASSERT_EQ(window->remotePages().size(), 1);
    RemoteWidget *page = window->remotePages()[0];
    tagRemote_XMLData *record = page->GetRemoteXmlData();
    ASSERT_NE(record, nullptr);
    // Codes 1000 and 500 are ignored, and the unchanged configuration shows it. Code 100, sent
    // further down with the same record, is the one that renames.
    const QByteArray before = config();
    window->onRemoteQStringAndIntSignal(QStringLiteral("x"), 1000, record);
    window->onRemoteQStringAndIntSignal(QStringLiteral("x"), 500, record);
    EXPECT_EQ(config(), before);

    // The remote's own form, not the one for its key sets: its title and
    // its longer name.
    QSettings texts(env.path() + QStringLiteral("/language.ini"), QSettings::IniFormat);
    texts.beginGroup(QStringLiteral("language"));
    texts.setValue(QStringLiteral("RenameDia.Title"), QStringLiteral("Rename Remote"));
    texts.setValue(QStringLiteral("RenameDia.Title2"), QStringLiteral("Rename Set"));
    // The window reads its texts through this global pointer. It is swapped for a local file with
    // a different title for each form, which tells them apart, and put back before `texts` goes
    // out of scope.
    QSettings *kept = CGlobalData::Language_Config;
    CGlobalData::Language_Config = &texts;
    QString title;
    int limit = 0;
    // The title and the length limit are read as soon as the form is announced. Typing and
    // pressing OK wait for a zero timer, so they happen once the form is handling events.
    QObject::connect(window.get(), &MainWindow::remoteRenameOpened, [&](QWidget *dialog) {
        title = dialog->findChild<QLabel *>(QStringLiteral("RenameDiaTitlelabel"))->text();
        limit = dialog->findChild<QLineEdit *>(QStringLiteral("RenameControllerlineEdit"))->maxLength();
        QTimer::singleShot(0, dialog, [dialog] {
            dialog->findChild<QLineEdit *>(QStringLiteral("RenameControllerlineEdit"))->setText(QStringLiteral("Keys"));
            dialog->findChild<QPushButton *>(QStringLiteral("RenameControllerOKBtn"))->click();
        });
    });
    // fromUtf8 makes a copy of the name, so the text passed in stays intact while the rename
    // overwrites the record's own.
    window->onRemoteQStringAndIntSignal(QString::fromUtf8(record->name), 100, record);
    CGlobalData::Language_Config = kept;
    EXPECT_EQ(title, QStringLiteral("Rename Remote"));
    EXPECT_EQ(limit, 20);
    // The new name has to reach both places, the record in memory and the saved configuration.
    EXPECT_STREQ(record->name, "Keys");
    EXPECT_TRUE(config().contains("Keys"));
}
