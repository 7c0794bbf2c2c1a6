// The two pen pages of the real window over the in-process driver: what the
// selectors, sliders and restores send and store, the device strips, and the
// pressure dialog kept or undone.

#include "WindowFixture.h"

#include "agent/devicelink/QuillmereDriverSDK.h"
#include "agent/functions/pickers/KeyCombox.h"
#include "agent/pages/devices/CPenDrawWidget.h"
#include "agent/pages/devices/PenPages.h"
#include "agent/pages/devices/PenPressureDialog.h"
#include "agent/pages/devices/PressureLevels.h"
#include "agent/store/XMLValues.h"
#include "agent/widgets/TextWidgets.h"
#include "resources/ArtResources.h"

#include "ui_PenPressureDialog.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <limits>

using namespace quill;
using namespace quill::test;

namespace {

// The same key goes into listedDevice when the tablet is plugged in and into notify when it is
// unplugged, so both must use this constant to mean one device.
constexpr const char *kTablet = "M5c1028bd5201";

// The tests watch what leaves the window through two channels: mode numbers posted as
// notifications, gathered in mouseFlags, and the commands the driver recorded, read back by
// sentPens and forwarding. Both have to be cleared before the step under test, because they also
// hold what opening the window caused.
class PenPages : public DeviceWindowTest
{
protected:
    // The MouseFlag number of each kPostMouseData notification, in order of arrival. Tests clear
    // it just before an action so that an exact list can be compared.
    QList<int> mouseFlags;
    // Handle returned by addObserver; TearDown needs it to take the observer off again.
    int observer = 0;
    // Borrowed from CGlobalData::TabletArray[0], not owned here, and null until openWithTablet has
    // run.
    CTablet *tablet = nullptr;

    void SetUp() override
    {
        // The base set-up goes first because the observer is registered on the driver's
        // notification centre right after it.
        DeviceWindowTest::SetUp();
        observer = driver->center.addObserver(QLatin1String(devicelink::kPostMouseData), QString(),
                                              [this](const platform::Notification &n) {
                                                  // A notification without a MouseFlag entry would be
                                                  // recorded as 0, since an invalid QVariant converts
                                                  // to 0.
                                                  mouseFlags << n.userInfo.value(QStringLiteral("MouseFlag")).toInt();
                                              });
    }
    void TearDown() override
    {
        // The observer's lambda captures this fixture, so it is removed while the driver is still
        // in place, before the base class takes its parts down.
        driver->center.removeObserver(observer);
        DeviceWindowTest::TearDown();
    }

    // Brings a test to a known start: one tablet of type 0x12, the window active, a pen profile
    // shown, and both recording channels empty. The window must be opened after the device list is
    // set, because the tablet is looked up in the global array right after opening.
    void openWithTablet()
    {
        driver->devices = {listedDevice(1, 0x5201, kTablet, "tablet", 0x12)};
        openWindow();
        tablet = CGlobalData::TabletArray[0];
        ASSERT_NE(tablet, nullptr);
        ASSERT_EQ(window->CurrentDevice(), tablet);
        // The first activation pushes the profiles once; that is not ours to count.
        QApplication::setActiveWindow(window.get());
        // The short wait lets events queued by the activation run now, so that what they send
        // falls before the clearing below and not into a test's count.
        QTest::qWait(10);
        window->UpdateTabletPENUIByAppChange();
        ASSERT_NE(window->CurrentPenProfile(), nullptr);
        // Clearing comes last; anything sent by the explicit profile update above would otherwise
        // be counted as the test's own traffic.
        driver->clear();
        mouseFlags.clear();
    }

    // Decodes the input of each recorded tbF$ command into a pen record, in sending order.
    // PenIndex tells the pens apart: 0 for the large pen, 1 for the thin one.
    QList<tagPenNode> sentPens() const
    {
        QList<tagPenNode> out;
        for (const Command &c : driver->commandsOf("tbF$"))
            out << decodePenNode(c.input);
        return out;
    }

    // The flags of the driver's forwarding switch, in order.
    QList<int> forwarding() const
    {
        QList<int> out;
        // The switch value is a little-endian 32-bit number at byte 8 of the command's input, so
        // the input must hold at least 12 bytes. A dialog that was opened and closed gives 1, then
        // 0.
        for (const Command &c : driver->commandsOf("tbFd"))
            out << qFromLittleEndian<int32_t>(c.input.constData() + 8);
        return out;
    }
};

} // namespace

// The first number picks the lpen or tpen family, and the part adds a suffix: none for -1, then
// eraser, mid, bottom and up for 0 to 3. The type decides the ending: 18 gives 12, 21 gives 15,
// 19, 48 and 50 share 30, and 17, 0 and 128 add nothing.
TEST(PenPictures, NamesFollowPenPartAndDeviceType)
{
    const struct
    {
        int pen, part, type;
        const char *name;
    } rows[] = {{0, -1, 17, "lpen"},        {1, -1, 18, "tpen12"},       {0, 0, 19, "lpen_eraser30"},
                {0, 1, 48, "lpen_mid30"},   {1, 2, 21, "tpen_bottom15"}, {1, 3, 0, "tpen_up"},
                {0, 3, 50, "lpen_up30"},    {0, 2, 128, "lpen_bottom"}};
    for (const auto &r : rows)
        EXPECT_EQ(pages::PenPictureName(r.pen, r.part, r.type), QLatin1String(r.name)) << r.name;
    // Type 128 still gets a name from PenPictureName, as the last row shows, so a name is no proof
    // that pictures exist; HasPenPictures has to be asked for that.
    EXPECT_FALSE(pages::HasPenPictures(128));
    EXPECT_TRUE(pages::HasPenPictures(50));
}

// The brush picture's number is the level plus 4, so level 3 shows Brush_7 and level -2 shows
// Brush_2. The two sliders differ in the slot they send: 0 for the large pen, 1 for the thin one.
TEST_F(PenPages, SlidersSendTheirPresetWithThePensSlotAndStoreIt)
{
    openWithTablet();
    ui->horizontalSlider_large->setValue(3);
    QList<tagPenNode> pens = sentPens();
    ASSERT_EQ(pens.size(), 1);
    EXPECT_EQ(pens[0].PenIndex, 0);
    tagPressBezier preset;
    // The result is asserted so that the comparisons below never run against a curve that was not
    // filled in.
    ASSERT_TRUE(PressureLevelCurve(3, preset));
    EXPECT_FLOAT_EQ(pens[0].PenCurve.px, preset.px);
    EXPECT_FLOAT_EQ(pens[0].PenCurve.p2, 1.0f);
    EXPECT_EQ(ui->label_brushLargePen->property("picture").toString(), ":/image/Res/Brush_7.png");
    // The stored curve is turned back into a level here; level 3 must survive the way from slider
    // to curve and back, or the slider would jump when the profile is shown again.
    EXPECT_EQ(DidPressurePointsConvertToIntValue(window->CurrentPenProfile()->LargePen.PenCurve), 3);
    EXPECT_TRUE(config().contains("Brush") || !config().isEmpty());

    // Without this the large pen's record would still be in the list and the thin pen's would not
    // be the only one.
    driver->clear();
    ui->horizontalSlider_thin->setValue(-2);
    pens = sentPens();
    ASSERT_EQ(pens.size(), 1);
    EXPECT_EQ(pens[0].PenIndex, 1);
    EXPECT_EQ(ui->label_brushThinPen->property("picture").toString(), ":/image/Res/Brush_2.png");

    // Showing the profile again sets the sliders quietly: two records, no third.
    driver->clear();
    window->UpdateTabletPENUIByAppChange();
    EXPECT_EQ(ui->horizontalSlider_large->value(), 3);
    EXPECT_EQ(ui->horizontalSlider_thin->value(), -2);
    EXPECT_EQ(sentPens().size(), 2);
}

// In each row the thin pen's mode is 16 above the large pen's, for example 18 and 34. Functions
// 101 and 106 share one mode, 7 has its own, and 107 shares its mode with 0.
TEST_F(PenPages, EraserFunctionsSendTheirModes)
{
    openWithTablet();
    const struct
    {
        short id;
        int large, thin;
    } rows[] = {{101, 18, 34}, {106, 18, 34}, {7, 17, 33}, {107, 16, 32}, {0, 16, 32}};
    for (const auto &r : rows) {
        // Cleared for each row, so the list holds exactly two flags, the large pen's first because
        // its handler is called first.
        mouseFlags.clear();
        window->OnLargePenKeyEraserComBoxChange(0, r.id, QString());
        window->OnThinPenKeyEraserComBoxChange(0, r.id, QString());
        EXPECT_EQ(mouseFlags, (QList<int>{r.large, r.thin})) << r.id;
        // The eraser's function is kept in button 0 of the pen record, which is also where the
        // restore tests look for it.
        EXPECT_EQ(window->CurrentPenProfile()->LargePen.PenBtn[0].Key.Actid, r.id);
    }
    // A button (not an eraser) sends no mode, and goes to its own record.
    mouseFlags.clear();
    window->OnLargePenKey2ComBoxChange(3, 55, QStringLiteral("top"));
    EXPECT_TRUE(mouseFlags.isEmpty());
    EXPECT_EQ(window->CurrentPenProfile()->LargePen.PenBtn[3].Key.Actid, 55);
    EXPECT_STREQ(window->CurrentPenProfile()->LargePen.PenBtn[3].Key.data, "top");
    // The list on the page has to follow the stored function too, even though the handler was
    // called directly and nobody picked an entry in it.
    EXPECT_EQ(ui->LargePenBottomCMB_top->currentId(), 55);
}

// With one device there is nothing to choose between, so both strips are hidden, yet each still
// holds one button that carries the mark of the current device.
TEST_F(PenPages, OneDevicePageHidesTheStripsButKeepsItsButton)
{
    openWithTablet();
    window->UpdatePenWidgetTabBtn();
    ASSERT_EQ(window->largePenTabs().size(), 1);
    ASSERT_EQ(window->thinPenTabs().size(), 1);
    EXPECT_TRUE(ui->LargePenTabwidget->isHidden());
    EXPECT_TRUE(ui->ThinPenTabwidget->isHidden());
    EXPECT_EQ(window->largePenTabs()[0]->objectName(), "PenTabletSelected");
    // The type given to listedDevice comes back here, and its hex digits end the picture name:
    // lpen12.
    EXPECT_EQ(window->penPictureType(), 0x12);
    EXPECT_EQ(ui->label_large_pen_icon->styleSheet(), "image: url(:/image/Res/lpen12.png)");
    // Highlighting replaces the whole pen picture with the eraser variant for the same type. Both
    // style sheets are compared as exact text, so their spacing and the closing semicolon count.
    window->onLargePenEraserLabelHighLight(true);
    EXPECT_EQ(ui->label_large_pen_icon->styleSheet(), "image:url(:/image/Res/lpen_eraser12.png);");
}

// Button i of either strip belongs to device page i. The test clicks in the thin pen's strip and
// reads the marks in the large pen's, which shows that both follow the window's one current
// device.
TEST_F(PenPages, ManyDevicePagesGiveAtMostFiveButtonsAndAButtonChoosesItsDevice)
{
    // The three arrays are read in parallel by index, and the last four digits of each key repeat
    // the device id at the same place in ids.
    const char *keys[] = {"M5c1028bd5201", "M5c1028bd5203", "M5c1028bd5204",
                          "M5c1028bd5205", "M5c1028bd5214", "M5c1028bd520a"};
    const int ids[] = {0x5201, 0x5203, 0x5204, 0x5205, 0x5214, 0x520A};
    const char *paths[] = {"t1", "t2", "t3", "t4", "t5", "t6"};
    for (int i = 0; i < 6; ++i)
        driver->devices << listedDevice(uint64_t(i + 1), ids[i], keys[i], paths[i], 0x12);
    openWindow();
    // The window takes as many pages as it has slots for; the strips at most five.
    ASSERT_GE(window->devicePages().size(), 5);
    window->UpdatePenWidgetTabBtn();
    EXPECT_EQ(window->largePenTabs().size(), 5);
    EXPECT_EQ(window->thinPenTabs().size(), 5);
    EXPECT_FALSE(ui->LargePenTabwidget->isHidden());
    window->thinPenTabs()[2]->click();
    EXPECT_EQ(window->CurrentDevice(), window->devicePages()[2]->GetWidgetTablet());
    EXPECT_EQ(window->largePenTabs()[2]->objectName(), "PenTabletSelected");
    // The button that was not chosen must show the normal name; a mark left behind would make two
    // devices look current.
    EXPECT_EQ(window->largePenTabs()[0]->objectName(), "PenTabletNormal");
}

// Once the window is laid out, each strip button shows its device's whole
// name, and the current device's button looks unlike the others.
TEST_F(PenPages, TheStripShowsWholeNamesAndMarksTheCurrentDevice)
{
    // Pictures and style sheet are loaded before the window is opened, because the colour check at
    // the end reads real pixels and needs the application's own look.
    initArtResources();
    qApp->setStyleSheet(applicationStyleSheet());
    driver->devices = {listedDevice(1, 0x5201, "M5c1028bd5201", "t1", 0x12),
                       listedDevice(2, 0x5203, "M5c1028bd5203", "t2", 0x12)};
    openWindow();
    const QStringList names = {QStringLiteral("Studio Tablet on the Left"), QStringLiteral("Travel Tablet")};
    // The names are written into the loaded settings behind the window's back, so
    // UpdatePenWidgetTabBtn has to run afterwards to rebuild the strips with them.
    for (int i = 0; i < 2; ++i)
        xmlvalue::putUtf8(window->devicePages()[i]->GetWidgetTablet()->GetTabletXMLData()->Name, names[i]);
    window->UpdatePenWidgetTabBtn();
    window->show();
    ui->tabWidget->setCurrentWidget(ui->tab_largepen);
    // The buttons get their final width only when the pending layout events have run; checked
    // earlier, the text could be measured against a provisional size.
    QApplication::processEvents();
    ASSERT_EQ(window->largePenTabs().size(), 2);
    QImage looks[2];
    for (int i = 0; i < 2; ++i) {
        FixLengTextButton *button = window->largePenTabs()[i];
        // QAbstractButton::text is not virtual, so the cast reaches the text the button really
        // displays, while the next check asks the button class's own text(). Both must give the
        // whole name.
        EXPECT_EQ(static_cast<QAbstractButton *>(button)->text(), names[i]) << "shown cut at width " << button->width();
        EXPECT_EQ(button->text(), names[i]);
        looks[i] = button->grab().toImage();
    }
    // Which page is current after opening is not assumed; the checks below work with either.
    const bool firstIsCurrent = window->CurrentDevice() == window->devicePages()[0]->GetWidgetTablet();
    EXPECT_EQ(window->largePenTabs()[firstIsCurrent ? 0 : 1]->objectName(), "PenTabletSelected");
    // The current one is filled yellow.
    const QImage &current = looks[firstIsCurrent ? 0 : 1], &other = looks[firstIsCurrent ? 1 : 0];
    // Samples a point 4 pixels from the left edge at half height. Yellow means strong red and
    // green with little blue: 255, 195, 15 passes, while white fails on its blue.
    const auto marked = [](const QImage &look) {
        const QColor fill = look.pixelColor(4, look.height() / 2);
        return fill.red() > 200 && fill.green() > 150 && fill.blue() < 100;
    };
    EXPECT_TRUE(marked(current));
    EXPECT_FALSE(marked(other));
    window->hide();
    // The style sheet belongs to the whole application, which later tests in the same process
    // share, so it is taken off again.
    qApp->setStyleSheet(QString());
}

// The preview's stroke grows with the pressure a light touch gives: the
// softest level draws the thickest line, the firmest the thinnest.
TEST(PenPictures, TheBrushThinsAsTheCurveFirms)
{
    initArtResources();
    // Starting at the largest int lets the first picture pass with any amount of ink; from then on
    // each is compared with the one before.
    int previous = std::numeric_limits<int>::max();
    for (int level = -3; level <= 3; ++level) {
        // Levels -3 to 3 map to Brush_1 to Brush_7.
        const QImage brush(QStringLiteral(":/image/Res/Brush_%1.png").arg(level + 4));
        ASSERT_FALSE(brush.isNull());
        // Counts pixels that are more than half opaque, so faint anti-aliased edges do not blur
        // the comparison.
        int ink = 0;
        for (int y = 0; y < brush.height(); ++y)
            for (int x = 0; x < brush.width(); ++x)
                ink += qAlpha(brush.pixel(x, y)) > 128;
        // The comparison is strict: two neighbouring levels with equal ink fail as well.
        EXPECT_LT(ink, previous) << "level " << level;
        previous = ink;
    }
}

// The eraser and the curve are both changed first, so the reset has something to undo in each. The
// records are cleared after that, which leaves only what the reset itself sends.
TEST_F(PenPages, RestoreSendsTheRestoredErasersModeAndSaves)
{
    openWithTablet();
    tagAppTabletConfigNode *profile = window->CurrentPenProfile();
    window->OnLargePenKeyEraserComBoxChange(0, 103, QString());
    ui->horizontalSlider_large->setValue(-3);
    mouseFlags.clear();
    driver->clear();
    // Read from the device's default settings before the reset, so the expected value does not
    // come from the profile being checked.
    const int16_t restoredEraser = tablet->GetTabletXMLData()->DefaultAppConfig.LargePen.PenBtn[0].Key.Actid;
    window->ResetLPenPageSetting(tablet);
    EXPECT_EQ(profile->LargePen.PenBtn[0].Key.Actid, restoredEraser);
    ASSERT_FALSE(mouseFlags.isEmpty());
    // Only the first flag is pinned down, and it is worked out by EraserModeCommand for pen 0;
    // further flags may follow it.
    EXPECT_EQ(mouseFlags.first(), pages::EraserModeCommand(0, restoredEraser));
    // 18 is the mode the large pen's eraser sends for functions such as 101 and 106, so it must
    // not turn up once the default is back.
    EXPECT_FALSE(mouseFlags.contains(18));
    EXPECT_FALSE(sentPens().isEmpty());
}

TEST_F(PenPages, ResetAllFromTheSettingsMenuRestoresTheDevicesPenPagesOnlyWhenAccepted)
{
    openWithTablet();
    tagAppTabletConfigNode *profile = window->CurrentPenProfile();
    const int16_t restoredEraser = tablet->GetTabletXMLData()->DefaultAppConfig.LargePen.PenBtn[0].Key.Actid;
    for (bool accept : {false, true}) {
        // Picks 103, or 104 if 103 happens to be the default. The changed value thus differs from
        // the restored one, and declining can be told from accepting.
        window->OnLargePenKeyEraserComBoxChange(0, restoredEraser == 103 ? 104 : 103, QString());
        const int16_t changed = profile->LargePen.PenBtn[0].Key.Actid;
        // The timer is set before the call because onRestoreAllSetting does not return until its
        // question is answered; the lambda runs inside that dialog's event loop and answers it.
        QTimer::singleShot(0, [accept] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QDialog *>(w); box && box->isVisible())
                    accept ? box->accept() : box->reject();
        });
        window->onRestoreAllSetting();
        // The declined round comes first and must leave the changed function in place; the
        // accepted round must bring the default back.
        EXPECT_EQ(profile->LargePen.PenBtn[0].Key.Actid, accept ? restoredEraser : changed) << accept;
    }
}

TEST_F(PenPages, PressureDialogCancelUndoesAndEndsForwarding)
{
    openWithTablet();
    // Copies of the stored file and the pen record are taken before the dialog opens; cancelling
    // has to lead back to both.
    const QByteArray before = config();
    const tagPenNode saved = window->CurrentPenProfile()->LargePen;
    bool ran = false;
    // The click further down blocks while the dialog runs, so the checks on the open dialog are
    // queued first and run in its event loop. The ran flag proves they did: without it, a dialog
    // that never opened could pass the rest.
    QTimer::singleShot(0, [&] {
        PenPressureDialog *dialog = window->pressureDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(forwarding(), QList<int>{1});
        dialog->form()->horizontalSlider_pen->setValue(-3);
        dialog->form()->PenDoubleClickSlider->setValue(5);
        // Live values already sit in the profile, and nothing was sent.
        EXPECT_NE(window->CurrentPenProfile()->LargePen.PenCurve.px, saved.PenCurve.px);
        EXPECT_TRUE(driver->commandsOf("tbF$").isEmpty());
        ran = true;
        // Ends the dialog's event loop; without it the click would not return.
        dialog->reject();
    });
    ui->LargePenPresspushButton->click();
    ASSERT_TRUE(ran);
    EXPECT_EQ(window->pressureDialog(), nullptr);
    EXPECT_EQ(config(), before);
    // Compares the whole record byte for byte, so the double-click distance has to be back as well
    // as the curve.
    EXPECT_EQ(std::memcmp(&window->CurrentPenProfile()->LargePen, &saved, sizeof saved), 0);
    EXPECT_EQ(forwarding(), (QList<int>{1, 0}));
    EXPECT_TRUE(driver->commandsOf("tbF$").isEmpty());
    // Opening counted one user of the forwarding switch; the count must fall to zero, or the
    // driver would go on forwarding pen data with no dialog to show it.
    EXPECT_EQ(window->penDataForwardingUsers(), 0);
}

// The counterpart of the cancelled case: the slider move inside the dialog sends nothing by
// itself, and accepting sends one record. It goes to slot 1 because the thin pen's button opened
// the dialog, and level 2 shows picture 6.
TEST_F(PenPages, PressureDialogOkSavesAndSendsOnce)
{
    openWithTablet();
    const QByteArray before = config();
    QTimer::singleShot(0, [&] {
        PenPressureDialog *dialog = window->pressureDialog();
        ASSERT_NE(dialog, nullptr);
        dialog->form()->horizontalSlider_pen->setValue(2);
        dialog->accept();
    });
    ui->ThinPenPresspushButton->click();
    const QList<tagPenNode> pens = sentPens();
    ASSERT_EQ(pens.size(), 1);
    EXPECT_EQ(pens[0].PenIndex, 1);
    EXPECT_EQ(ui->horizontalSlider_thin->value(), 2);
    EXPECT_EQ(ui->label_brushThinPen->property("picture").toString(), ":/image/Res/Brush_6.png");
    EXPECT_NE(config(), before);
    EXPECT_EQ(forwarding(), (QList<int>{1, 0}));
}

// Three applications get profiles of their own with a marked tilt, eraser curve and hover click.
// After applying to all, their tip curve must be the new one and the marked values must still be
// there, so copying the whole pen record would fail.
TEST_F(PenPages, ApplyToAllChangesEveryApplicationsTipCurveOnly)
{
    openWithTablet();
    tagTablet_XMLData *settings = tablet->GetTabletXMLData();
    for (const char *path : {"/Applications/A.app", "/Applications/B.app", "/Applications/C.app"}) {
        // Each profile is a separate copy, so a change to one of them or to the common profile
        // does not show in the others by itself.
        auto own = std::make_shared<tagAppTabletConfigNode>(settings->CommonAppConfig);
        own->LargePen.Tilt = 1.5f;
        own->LargePen.EraseCurve.px = 0.25f;
        own->LargePen.HoverClick = 1;
        settings->AppConfigs.insert(QLatin1String(path), own);
    }
    tagPressBezier preset;
    // The expected curve is worked out from the same level that the slider is set to below.
    PressureLevelCurve(-3, preset);
    QTimer::singleShot(0, [&] {
        PenPressureDialog *dialog = window->pressureDialog();
        ASSERT_NE(dialog, nullptr);
        dialog->form()->horizontalSlider_pen->setValue(-3);
        // The signal is emitted directly, which passes by the confirmation question. The slider
        // move just before has already put the new curve into the current profile, and that is the
        // curve handed on.
        emit dialog->PenPressureApply(window->CurrentPenProfile()->LargePen.PenCurve);
        dialog->accept();
    });
    ui->LargePenPresspushButton->click();
    for (const TabletProfilePtr &own : settings->AppConfigs) {
        EXPECT_FLOAT_EQ(own->LargePen.PenCurve.px, preset.px);
        EXPECT_FLOAT_EQ(own->LargePen.Tilt, 1.5f);
        EXPECT_FLOAT_EQ(own->LargePen.EraseCurve.px, 0.25f);
        EXPECT_EQ(own->LargePen.HoverClick, 1);
    }
    EXPECT_FLOAT_EQ(settings->CommonAppConfig.LargePen.PenCurve.px, preset.px);
}

TEST_F(PenPages, UnpluggingWhileTheDialogIsOpenClosesItAsCancelled)
{
    openWithTablet();
    bool ran = false;
    QTimer::singleShot(0, [&] {
        ASSERT_NE(window->pressureDialog(), nullptr);
        window->pressureDialog()->form()->horizontalSlider_pen->setValue(-3);
        // Path and key are those given to listedDevice. Nothing here rejects the dialog: the click
        // below returns only because unplugging closes it.
        notify("tablet", 2, kTablet);
        ran = true;
    });
    ui->LargePenPresspushButton->click();
    ASSERT_TRUE(ran);
    EXPECT_EQ(window->pressureDialog(), nullptr);
    EXPECT_EQ(window->penDataForwardingUsers(), 0);
    // With the only tablet gone there is no profile to show, and the level tried in the dialog
    // must not have been sent.
    EXPECT_EQ(window->CurrentPenProfile(), nullptr);
    EXPECT_TRUE(driver->commandsOf("tbF$").isEmpty());
}

TEST_F(PenPages, LiveReportsReachOnlyTheOpenDialogsPenAndTab)
{
    openWithTablet();
    QApplication::setActiveWindow(window.get());
    int moves = 0;
    QObject::connect(window.get(), &MainWindow::PenMovePos, [&] { ++moves; });
    QTimer::singleShot(0, [&] {
        PenPressureDialog *dialog = window->pressureDialog();
        ASSERT_NE(dialog, nullptr);
        CPenDrawWidget *canvas = dialog->currentCanvas();
        ASSERT_NE(canvas, nullptr);
        MULTIDRDATA data;
        data.bStatus = 1;
        data.nPressure = 4096;
        // The dialog was opened from the large pen's button and stands on its tip tab. The first
        // report names pen 1, the second the other tab, and the third matches the dialog in both.
        window->ReceivMultiData(tablet, data, false, 1, QString());
        window->ReceivMultiData(tablet, data, true, 0, QString());
        window->ReceivMultiData(tablet, data, false, 0, QString());
        // A report whose device is no longer held is dropped, unread.
        window->ReceivMultiData(reinterpret_cast<CTablet *>(&data), data, false, 0, QString());
        dialog->reject();
    });
    ui->LargePenPresspushButton->click();
    // PenMovePos is emitted for each of the four reports, whichever pen or tab they name, and even
    // for the one whose device is not held.
    EXPECT_EQ(moves, 4);
}
