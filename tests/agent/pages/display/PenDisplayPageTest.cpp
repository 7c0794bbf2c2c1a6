// The pen-display page in the real window: a device object on the in-process
// driver is the window's current device, the page's controls are clicked,
// and what reaches the driver, the record and dialogpos.ini is checked.

#include "OrientationMenu.h"
#include "PenDisplayWindowFixture.h"

#include "agent/pages/display/CursorOffset.h"
#include "agent/pages/display/ModePreference.h"
#include "agent/pages/display/PenDisplayCommands.h"
#include "agent/pages/display/ScreenCalibrate.h"
#include "agent/shell/MainWindow.h"
#include "agent/store/DialogPos.h"
#include "agent/widgets/ExportSuccessMessageBox.h"
#include "agent/widgets/QPrefenceItemWidget.h"
#include "common/TabletConfig.h"
#include "platform/GlobalHotKey.h"
#include "platform/TestDisplays.h"
#include "support/CapturedLog.h"
#include "support/Spin.h"

#include "quillmere_shell_autogen/include/ui_MainWindow.h"
#include "ui_CursorOffset.h"
#include "ui_ModePreference.h"
#include "ui_ScreenCalibrate.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCursor>
#include <QDate>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

using namespace quill;
using namespace quill::test;
using namespace quill::pendisplay;

namespace {

// Presses the OK button of the box that is open. The button is found by object name, so this fits
// only boxes that have an ApplyAPP_ok.
void clickOk(QWidget *box)
{
    box->findChild<QPushButton *>(QStringLiteral("ApplyAPP_ok"))->click();
}

// Runs each test on an open window with three screens, the second being the pen display's. What
// opening the window sent is dropped in SetUp, so the commands and notifications a test counts are
// those of its own clicks.
class PenDisplayPage : public PenDisplayWindowTest
{
protected:
    void SetUp() override
    {
        PenDisplayWindowTest::SetUp();
        openWindow(3, 2);
        driver.clear();
        driver.center.posted.clear();
    }

    Ui::MainWindow *ui() { return window->form(); }

    // Asks isHidden() rather than isVisible(), so the answer also holds when the marker's tab is
    // not in front or the window itself is hidden. A marker that does not exist counts as not
    // shown.
    bool markerShown(int n)
    {
        QWidget *marker = window->findChild<QWidget *>(QStringLiteral("RgbAppliedBtnDis%1").arg(n));
        return marker && !marker->isHidden();
    }

    // Built with the fixture, so it is there before SetUp opens the window; press() then plays a
    // key typed anywhere on the desktop.
    platform::TestHotKeys hotKeys;
};

} // namespace

// A box's id in the group is its target: 0 for all displays, 1 to 3 for the screens. Object names
// differ from the ids for target 0, which with three screens is box 4, and the own screen's box
// stands first in the layout.
TEST_F(PenDisplayPage, ExclusionBoxes)
{
    window->RepaintPreferenceDisplayCheckBox();
    QButtonGroup *group = window->displaySwitchGroup();
    ASSERT_EQ(group->buttons().size(), 4);
    QAbstractButton *ownBox = group->button(2);
    EXPECT_EQ(ownBox->objectName(), QStringLiteral("DisplaySwitchCheckBox2"));
    EXPECT_EQ(group->button(0)->objectName(), QStringLiteral("DisplaySwitchCheckBox4"));
    EXPECT_EQ(qobject_cast<QVBoxLayout *>(ui()->scrollAreaWidgetContents->layout())->itemAt(0)->widget(), ownBox);

    // The own screen cannot be excluded: the click leaves its box ticked and the mask at 0. Box 0
    // then sets bit 0 when unticked and clears it when ticked again.
    ownBox->click();
    EXPECT_TRUE(ownBox->isChecked());
    EXPECT_EQ(record().TabletConfig.DisbleChangeScreen, 0);
    group->button(0)->click();
    EXPECT_EQ(record().TabletConfig.DisbleChangeScreen, 1);
    group->button(0)->click();
    EXPECT_EQ(record().TabletConfig.DisbleChangeScreen, 0);
}

// Follows the key from the edit field into dialogpos.ini, back from there into the registered
// shortcut, and on to the record when it is pressed.
TEST_F(PenDisplayPage, TheShortcutIsStoredRegisteredAndToggles)
{
    EXPECT_FALSE(dialogpos::Exists());
    const QKeySequence key(QStringLiteral("Ctrl+Alt+S"));
    window->onDisplaySwitchlineEdit(key);
    EXPECT_TRUE(readFile(CTablet::DialogPosPath()).startsWith("[hotkey]"));
    EXPECT_EQ(loadDisplaySwitchKey(), key);

    // A stored key is active again after a refresh.
    window->displaySwitchHotKey()->setShortcut(QKeySequence(), true);
    // The active shortcut was emptied just before, so the key can only come back from the stored
    // file.
    window->UpdatePreferenceUI();
    EXPECT_EQ(window->displaySwitchHotKey()->shortcut(), key);
    EXPECT_EQ(ui()->DisplaySwitchlineEdit->keySequence(), key);

    EXPECT_FALSE(record().ScreenActive);
    EXPECT_EQ(hotKeys.press(key), 1);
    ASSERT_TRUE(spinUntil([&] { return record().ScreenActive; }, 30000));
    // The second press switches back to the own screen instead of moving on to a further target.
    EXPECT_EQ(hotKeys.press(key), 1);
    ASSERT_TRUE(spinUntil([&] { return !record().ScreenActive; }, 30000));
}

// Checks nextDisplaySwitch through the window: from its own screen 2 of 3 the display goes to 3,
// and the step reaches the record as well as the driver.
TEST_F(PenDisplayPage, ADisplaySwitchStepGoesToTheDriver)
{
    record().TabletConfig.ScreenId = 2;
    window->ChangeMappingScreen(tablet.get());
    EXPECT_EQ(record().TabletConfig.ScreenId, 3);
    EXPECT_TRUE(record().ScreenActive);
    // The overlay is repainted first, then the driver told.
    EXPECT_EQ(mouseCommands().value(mouseCommands().size() - 1), QStringLiteral("14:1"));

    // Cleared so that the check below speaks only of the step with one screen, which must lower
    // ScreenActive and send nothing.
    driver.center.posted.clear();
    setScreens(1, 1);
    window->ChangeMappingScreen(tablet.get());
    EXPECT_FALSE(record().ScreenActive);
    EXPECT_TRUE(mouseCommands().isEmpty());
}

TEST_F(PenDisplayPage, AFlippedDisplayTurnsByAHalf)
{
    // Marks the display as flipped, which adds a half turn both when its screen is read and when a
    // turn is sent.
    tablet->m_nStatus5_9 = 1;
    // Its screen is turned to portrait.
    std::vector<platform::DisplayRecord> layout = layoutOf(3, 2);
    layout[1].info.width = 1080;
    layout[1].info.height = 1920;
    layout[1].info.rotation = 90;
    // The turned middle screen is only 1080 wide, so the third one moves up to x = 3000 and the
    // screens still adjoin.
    layout[2].info.x = 1920 + 1080;
    displays.setLayout(layout);
    followDisplays();
    EXPECT_EQ(record().TabletConfig.Orientation, 3);
    EXPECT_EQ(ui()->comboBox_DisplaySwitch->currentText(), QStringLiteral("Portrait flipped (270\u00B0)"));

    // Entry 1 is sent as (1 + 2) * 90 = 270 degrees.
    window->on_DisplaySwitchIndexChanged(1);
    auto rotations = posted("OnSendTeskScreenRotate");
    ASSERT_EQ(rotations.size(), 1);
    EXPECT_EQ(rotations[0].userInfo.value(QStringLiteral("ScreenRotate")).toString(), QStringLiteral("270"));

    // With this display name a choice sends no rotation, so the count stays at the one from
    // before.
    putText(record().DisplayName, sizeof record().DisplayName, "PD");
    window->on_DisplaySwitchIndexChanged(2);
    EXPECT_EQ(posted("OnSendTeskScreenRotate").size(), 1);
}

TEST_F(PenDisplayPage, ATurnWithoutTheDisplaysScreenIsNotShown)
{
    // No screen is the pen display's (screen 1 stands in for the mapping):
    // the menu shows the orientation the display has, not the one chosen.
    setScreens(2, 0);
    ASSERT_EQ(tablet->m_nScreenIndex, 1);
    record().TabletConfig.Orientation = 0;
    {
        // Puts the menu on the chosen entry as a user would, but with its signal held back, so
        // that the handler runs just once, by the direct call below.
        const QSignalBlocker held(ui()->comboBox_DisplaySwitch);
        ui()->comboBox_DisplaySwitch->setCurrentIndex(1);
    }
    CapturedLog log;
    window->on_DisplaySwitchIndexChanged(1);
    // The request still goes out to the desktop; only the record and the menu keep to what is
    // known of the display.
    EXPECT_EQ(posted("OnSendTeskScreenRotate").size(), 1);
    EXPECT_EQ(record().TabletConfig.Orientation, 0);
    EXPECT_EQ(ui()->comboBox_DisplaySwitch->currentIndex(), 0);
    EXPECT_EQ(log.matching(QStringLiteral("no screen is Pen Display Ziruz's own")).size(), 1);

    // The stand-in screen turning says nothing of the pen display.
    std::vector<platform::DisplayRecord> layout = layoutOf(2, 0);
    layout[0].info.rotation = 90;
    displays.setLayout(layout);
    followDisplays();
    EXPECT_EQ(record().TabletConfig.Orientation, 0);
    EXPECT_EQ(ui()->comboBox_DisplaySwitch->currentIndex(), 0);
}

// A turn shows as the screen makes it: not at the request, at once when the
// screen has turned, and back when the desktop turns it back (as GNOME does
// when nobody keeps a turn).
TEST_F(PenDisplayPage, TheMenuAndTheOrientationFollowTheScreenNotTheRequest)
{
    // Turns only the second screen, the pen display's, and has the window take in the new layout,
    // as after a change made by the desktop.
    const auto screenTurned = [&](int degrees) {
        std::vector<platform::DisplayRecord> layout = layoutOf(3, 2);
        layout[1].info.rotation = degrees;
        displays.setLayout(layout);
        followDisplays();
    };
    CapturedLog log;
    ASSERT_NO_FATAL_FAILURE(chooseOrientation(*window, 1));
    const auto rotations = posted("OnSendTeskScreenRotate");
    ASSERT_EQ(rotations.size(), 1);
    EXPECT_EQ(rotations[0].userInfo.value(QStringLiteral("ScreenRotate")).toString(), QStringLiteral("90"));
    // The request for 90 degrees has been posted, but no screen has moved yet, so both still read
    // 0.
    EXPECT_EQ(record().TabletConfig.Orientation, 0);
    EXPECT_EQ(ui()->comboBox_DisplaySwitch->currentIndex(), 0);
    EXPECT_EQ(log.matching(QStringLiteral("asked to turn to 90 degrees; shown at 0 degrees")).size(), 1);

    struct Step
    {
        int screenDegrees, orientation;
    };
    // The display is not flipped here, so the orientation is simply degrees / 90. The middle step
    // plays the desktop taking the turn back.
    for (const Step &step : {Step{90, 1}, Step{0, 0}, Step{270, 3}}) {
        screenTurned(step.screenDegrees);
        EXPECT_EQ(record().TabletConfig.Orientation, step.orientation) << step.screenDegrees;
        EXPECT_EQ(ui()->comboBox_DisplaySwitch->currentIndex(), step.orientation) << step.screenDegrees;
    }
}

// List row 6, tab 6 and button 7 all belong to preset 9, the number that travels in the command's
// fifth byte. The test follows it from the click to the message, the marker and the device object.
TEST_F(PenDisplayPage, ApplyingPantoneConfirmsAndMarksItsRow)
{
    window->SetPreferColorLisetViewItemForDevice(0x30);
    ui()->PreferColorListView->setCurrentRow(6);
    EXPECT_EQ(ui()->PreferDisplayTabWidget2->currentIndex(), 6);
    QString shown;
    // The handler runs while the box is open and has to close it. The text is copied out there,
    // because the box may be gone afterwards. A failed ASSERT inside leaves only the lambda, not
    // the test.
    withModal([&] { ui()->RgbAppliedBtn7->click(); },
              [&](QWidget *box) {
                  auto *message = qobject_cast<ExportSuccessMessageBox *>(box);
                  ASSERT_NE(message, nullptr);
                  shown = message->findChild<QTextEdit *>(QStringLiteral("ExportSuccMessageBoxTextEdit"))->toPlainText();
                  message->accept();
              });
    EXPECT_EQ(pictureReports(), (QList<QByteArray>{cmd(1, 1, 1, 0, 9, 0)}));
    EXPECT_EQ(shown, QStringLiteral("The color setting is now Pantone® ."));
    EXPECT_TRUE(markerShown(7));
    EXPECT_EQ(ui()->PreferColorListView->currentRow(), 6);
    EXPECT_EQ(tablet->m_nColorPreset, 9);
}

// Goes through the same commands as presetApplyCommands(11, &record): temperature, gamma in tenths
// (2.2 gives 22), brightness, contrast and the closing command. The order is part of the check.
TEST_F(PenDisplayPage, TheUserModeGoesOutFromTheRecord)
{
    record().ColorMode = 0;
    record().Temperature = 3;
    record().Gamma = 2.2f;
    record().Brightness = 75;
    record().Contrast = 50;
    withModal([&] { ui()->RgbAppliedBtn11->click(); }, [](QWidget *box) { static_cast<QDialog *>(box)->accept(); });
    EXPECT_EQ(pictureReports(), (QList<QByteArray>{cmd(1, 1, 2, 0, 3, 0), cmd(1, 2, 0, 0, 22, 0),
                                                   cmd(1, 3, 0, 0, 75, 0), cmd(1, 4, 0, 0, 50, 0),
                                                   cmd(0, 240, 0, 0, 0, 0)}));
    EXPECT_TRUE(markerShown(11));
}

TEST_F(PenDisplayPage, AReportedPresetOnlyMovesTheMarker)
{
    // Hidden first, so that the check further down can tell whether selecting a row brings the
    // window back.
    window->hide();
    // The last argument false means the preset came from the device. The marker, the row and the
    // date note follow it, but nothing is sent back and no message box opens.
    window->RgbAppliedBtnFunction(tablet.get(), 8, false);
    EXPECT_TRUE(markerShown(10));
    EXPECT_EQ(ui()->PreferColorListView->currentRow(), 8);
    EXPECT_EQ(ui()->RgbLabelCustomtextEdit10->toPlainText(),
              QStringLiteral("Set on %1.").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    EXPECT_TRUE(driver.commands().isEmpty());
    EXPECT_FALSE(window->isVisible()) << "a selection by code leaves the window where it is";

    // Preset 12 has no entry in the marker table, so all markers go out while the list keeps its
    // row.
    window->RgbAppliedBtnFunction(tablet.get(), 12, false);
    for (int n : markerNumbers())
        EXPECT_FALSE(markerShown(n)) << n;
    EXPECT_EQ(ui()->PreferColorListView->currentRow(), 8);

    // The gap row keeps the row before it.
    ui()->PreferColorListView->setCurrentRow(kGapRow);
    EXPECT_EQ(ui()->PreferColorListView->currentRow(), 8);
}

// Choosing RGB in the dialog sends the channel mode and the three stored channels, all as previews
// starting with 2. Cancel ends them with its own command, 18, and no applied command starting with
// 1 may appear.
TEST_F(PenDisplayPage, CancellingTheUserModeDiscardsThePreview)
{
    record().ColorR = 10;
    record().ColorG = 20;
    record().ColorB = 30;
    record().ColorMode = 1;
    withModal([&] { ui()->RgbAppliedCustBtn11->click(); },
              [](QWidget *box) {
                  auto *dialog = qobject_cast<ModePreference *>(box);
                  ASSERT_NE(dialog, nullptr);
                  dialog->ui->EditRGBCMB->MenuSelectedAction(QStringLiteral("RGB"), 0);
                  dialog->ui->btn_cancel_gray->click();
              });
    EXPECT_EQ(pictureReports(), (QList<QByteArray>{cmd(2, 1, 3, 255, 255, 0), cmd(2, 1, 3, 1, 1, 10),
                                                   cmd(2, 1, 3, 1, 2, 20), cmd(2, 1, 3, 1, 3, 30),
                                                   cmd(2, 18, 0, 0, 0, 0)}));
    EXPECT_EQ(record().ColorMode, 1);
}

// Here only the brightness is moved and no colour mode is picked, so OK has to fall back on the
// stored mode 1 and its channels instead of writing an unset mode.
TEST_F(PenDisplayPage, AConfirmedDialogWithoutAModeKeepsTheStoredOne)
{
    record().ColorMode = 1;
    record().ColorR = 10;
    withModal([&] { ui()->RgbAppliedCustBtn11->click(); },
              [](QWidget *box) {
                  auto *dialog = qobject_cast<ModePreference *>(box);
                  ASSERT_NE(dialog, nullptr);
                  dialog->on_TeskBrightQSliderValueChanged(60);
                  dialog->ui->btn_ok_black->click();
              });
    EXPECT_EQ(record().ColorMode, 1);
    const QList<QByteArray> sent = pictureReports();
    // Brightness, three channels and the closing command make at least five. The closing one is 19
    // for OK, where cancelling sends 18.
    ASSERT_GE(sent.size(), 5);
    EXPECT_EQ(sent[0], cmd(2, 3, 0, 0, 60, 0));
    EXPECT_EQ(sent[1], cmd(2, 1, 3, 1, 1, 10));
    EXPECT_EQ(sent.last(), cmd(2, 19, 0, 0, 0, 0));
    EXPECT_TRUE(markerShown(11));
}

TEST_F(PenDisplayPage, PictureControlsAndSleepTime)
{
    // A check box signals only a change, so it is ticked first and that command is dropped;
    // otherwise unticking might send nothing.
    ui()->PreferWakeWithPenCheckBox->setChecked(true);
    driver.clear();
    ui()->PreferWakeWithPenCheckBox->setChecked(false);
    EXPECT_EQ(pictureReports(), (QList<QByteArray>{cmd(1, 5, 2, 0, 2, 0)}));

    // A pen tablet's sleep time.
    tablet->m_DeviceAttributes.TabletType = 0x12;
    own.DevType = 0x12;
    // Starts at a value other than 0, so that the 0 read from the record below must come from the
    // slider's position 5.
    record().SleepTime = 60;
    driver.clear();
    ui()->SleepTimeSlider->setValue(5);
    const QList<SentReport> sent = sentReports(driver);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].report.left(5), hex("02 B4 08 01 00"));
    EXPECT_EQ(record().SleepTime, 0);
    const struct { int minutes; int position; } reports[] = {{0, 5}, {45, 1}, {150, 4}};
    for (const auto &r : reports) {
        window->UpdatePentabletSleepTimeForUI(r.minutes);
        EXPECT_EQ(ui()->SleepTimeSlider->value(), r.position) << r.minutes;
    }
}

// Which settings are reset depends on the tab in front. On the first tab the contrast of 40 goes
// back to 50, while a brightness of 75 needs no command.
TEST_F(PenDisplayPage, ResettingTheGeneralAndColourTabs)
{
    ui()->TeskBrightSlider->setSliderValue(75, false);
    ui()->TeskContrastSlider->setSliderValue(40, false);
    ui()->PreferDisplayTabWidget->setCurrentIndex(0);
    withModal([&] { window->on_ResetDisplay_clicked(); }, clickOk);
    EXPECT_EQ(pictureReports(), (QList<QByteArray>{cmd(1, 4, 0, 0, 50, 0)}));

    driver.clear();
    tablet->m_nStatus5_9 = 1;
    ui()->PreferDisplayTabWidget->setCurrentIndex(1);
    // Two boxes open one after the other, so two handlers are needed, in that order.
    withModals([&] { window->on_ResetDisplay_clicked(); }, {clickOk, clickOk});
    // The confirmation of Adobe RGB follows the reset's own box.
    EXPECT_EQ(pictureReports().value(0), cmd(1, 7, 0, 0, 0, 0));
    EXPECT_EQ(pictureReports().value(1), cmd(1, 1, 1, 0, 1, 0));
    EXPECT_EQ(tablet->m_bDisplayResetFlag, 1);
    EXPECT_TRUE(markerShown(1));
}

// Starts from values that differ from the defaults, so each one read back shows that the reset
// wrote it. The picture reset must be among the commands, and the record goes out exactly once.
TEST_F(PenDisplayPage, ThePreferencesResetOfACompactDisplay)
{
    tablet->m_DeviceAttributes.TabletType = 0x32;
    own.DevType = 0x32;
    record().TabletConfig.PannelId = 4;
    record().TabletConfig.RotateDisableKey = 1;
    window->ResetPreferenceSetting(tablet.get());
    EXPECT_EQ(record().TabletConfig.PannelId, 2);
    EXPECT_EQ(record().TabletConfig.RotateDisableKey, 0);
    EXPECT_TRUE(pictureReports().contains(cmd(1, 7, 0, 0, 0, 0)));
    EXPECT_EQ(driver.commandsOf("tbFH").size(), 1);
}

// Calibration must not touch the record until the last target has been tapped. One screen is used,
// so the window's coordinates are those of the targets for 1920 by 1080.
TEST_F(PenDisplayPage, CalibrationCancelledAfterTwoTapsKeepsTheFactors)
{
    setScreens(1, 1);
    record().TabletConfig.fKX = 0.9f;
    record().TabletConfig.fKY = 1.1f;
    record().TabletConfig.fXLC = 1.0f;
    record().TabletConfig.fYLC = 0.95f;
    window->on_RecalibrateBtn_clicked();
    ScreenCalibrate *calibrate = window->screenCalibrate();
    ASSERT_NE(calibrate, nullptr);
    ASSERT_TRUE(calibrate->isVisible());
    // While calibration runs the driver works with factors of 1, but the record still holds 0.9.
    // Cancelling depends on that, since it sends the record's factors back to the driver.
    EXPECT_FLOAT_EQ(decodeTabletConfig(driver.commandsOf("tbF`").last().input).fKX, 1.0f);
    EXPECT_FLOAT_EQ(record().TabletConfig.fKX, 0.9f);
    QTest::mouseClick(calibrate, Qt::LeftButton, {}, QPoint(170, 170));
    QTest::mouseClick(calibrate, Qt::LeftButton, {}, QPoint(170, 910));
    calibrate->ui->ScreenCalibrateCancelBtn->click();
    EXPECT_FALSE(calibrate->isVisible());
    EXPECT_FLOAT_EQ(record().TabletConfig.fKX, 0.9f);
    EXPECT_FLOAT_EQ(record().TabletConfig.fYLC, 0.95f);
    EXPECT_FLOAT_EQ(decodeTabletConfig(driver.commandsOf("tbF`").last().input).fKX, 0.9f);

    // Taps on every target store (1, 1, 1, 1).
    window->on_RecalibrateBtn_clicked();
    // The same window object is opened again, so the pointer taken above still serves. Each tap
    // hits its target exactly, so all ratios are 1 and replace the old 0.9 and 0.95.
    for (const QPoint &t : calibrate->targets())
        QTest::mouseClick(calibrate, Qt::LeftButton, {}, t);
    EXPECT_FLOAT_EQ(record().TabletConfig.fKX, 1.0f);
    EXPECT_FLOAT_EQ(record().TabletConfig.fYLC, 1.0f);
}

// The offset is stored even though its switch is off, and the switch stays off. The pass-through
// goes on with 13:1 when the dialog opens and must go off with 13:0 however it ends.
TEST_F(PenDisplayPage, CursorOffsetConfirmedWithTheSwitchOff)
{
    record().TabletConfig.PenOffSet = 0;
    withModal([&] { ui()->DisplayControlLabel3->click(); },
              [&](QWidget *box) {
                  auto *dialog = qobject_cast<CursorOffset *>(box);
                  ASSERT_NE(dialog, nullptr);
                  EXPECT_EQ(mouseCommands(), QStringList{QStringLiteral("13:1")});
                  // The plot's centre is (45, 45), so this point gives the offset (44, 0).
                  QTest::mouseClick(dialog->ui->CursorOffsetClisckWidget, Qt::LeftButton, {}, QPoint(89, 45));
                  // The preview follows the pen reports passed to the window.
                  QCursor::setPos(dialog->pos() + QPoint(600, 200));
                  window->ReceivMultiData(tablet.get(), MULTIDRDATA(), false, 0, QString());
                  // Some platforms do not let a program move the cursor; the preview is checked
                  // only where the move took effect.
                  if (QCursor::pos() == dialog->pos() + QPoint(600, 200)) {
                      EXPECT_FALSE(dialog->ui->MousePointlabel->isHidden());
                      // The point (600, 200) maps to (103, 81) without an offset, and the 44
                      // picked above moves it to x = 147.
                      EXPECT_EQ(dialog->ui->MousePointlabel->pos(), QPoint(147, 81));
                  }
                  dialog->ui->btn_ok_black->click();
              });
    EXPECT_EQ(record().TabletConfig.PenOffSet, 0);
    EXPECT_EQ(record().TabletConfig.PenOffSetX, 44);
    EXPECT_EQ(record().TabletConfig.PenOffSetY, 0);
    EXPECT_EQ(mouseCommands(), (QStringList{QStringLiteral("13:1"), QStringLiteral("13:0")}));

    // The device leaves while the dialog runs: nothing of it is written, the
    // pass-through still goes off.
    driver.center.posted.clear();
    withModal([&] { ui()->DisplayControlLabel3->click(); },
              [&](QWidget *box) {
                  // The window and the global slot must let go of the device before it is deleted.
                  // Its list is emptied first because the unit in it is a member of the fixture
                  // and not the object's to free.
                  window->SetCurrentDevice(nullptr);
                  CGlobalData::TabletArray[0] = nullptr;
                  tablet->m_DeviceList.clear();
                  tablet.reset();
                  static_cast<QDialog *>(box)->reject();
              });
    EXPECT_EQ(mouseCommands(), (QStringList{QStringLiteral("13:1"), QStringLiteral("13:0")}));
    // Gives the fixture a device object again in place of the one deleted inside the dialog.
    tablet = std::make_unique<CTablet>();
}

TEST_F(PenDisplayPage, TheOffsetSwitchSendsTheRecord)
{
    record().TabletConfig.PenOffSetX = 7;
    // Switched on first, because setting a box that is already off to off signals nothing. The
    // record sent last has the switch at 0 and still carries the stored offset of 7.
    ui()->PreferDisBtnCuriffset->setChecked(true);
    ui()->PreferDisBtnCuriffset->setChecked(false);
    const tagTabletConfig sent = decodeTabletConfig(driver.commandsOf("tbF`").last().input);
    EXPECT_EQ(sent.PenOffSet, 0);
    EXPECT_EQ(sent.PenOffSetX, 7);
}

// The same action message opens precision mode the first time and closes it the second; each time
// the driver gets one record.
TEST_F(PenDisplayPage, PrecisionModeSendsItsRectangleOnceAndClosesForEveryDevice)
{
    setScreens(1, 1);
    QCursor::setPos(1000, 500);
    if (QCursor::pos() != QPoint(1000, 500))
        GTEST_SKIP() << "the platform does not move the cursor";
    window->ReceivActionMsg(0, 401, 1);
    ASSERT_TRUE(spinUntil([&] { return !driver.commandsOf("tbFF").isEmpty(); }, 30000));
    // Waits on after the first record, so that a second one sent by mistake would arrive and be
    // counted.
    spinFor(50);
    ASSERT_EQ(driver.commandsOf("tbFF").size(), 1);
    const tagTabletConfig sent = lastConfig("tbFF");
    EXPECT_EQ(sent.PrecisionMode, 1);
    // From the cursor: 1000 - 160 = 840 and 500 - 112 + 15 = 403, at scale 1 on the single screen.
    EXPECT_EQ(QRect(sent.PrecisionRect[0], sent.PrecisionRect[1], sent.PrecisionRect[2], sent.PrecisionRect[3]),
              QRect(840, 403, 320, 210));

    window->ReceivActionMsg(0, 401, 1);
    EXPECT_EQ(record().TabletConfig.PrecisionMode, 0);
    ASSERT_EQ(driver.commandsOf("tbFF").size(), 2);
    EXPECT_EQ(lastConfig("tbFF").PrecisionMode, 0);
}

TEST_F(PenDisplayPage, ARemoteDesktopDisablesThePictureControls)
{
    tablet->m_bRemoteDesktop = 1;
    window->UpdatePreferenceUI();
    // The element type of a braced list is deduced, so all entries must have the same pointer
    // type; the sliders are cast to QWidget for that.
    for (QWidget *w : {static_cast<QWidget *>(ui()->TeskBrightSlider), static_cast<QWidget *>(ui()->TeskContrastSlider),
                       ui()->PreferWakeWithPenLabelWidget, ui()->Tab2MainWidget, ui()->DisplayCtrolsWidget})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    for (QWidget *w : {ui()->PreferTipsButton4, ui()->PreferTipsButton5, ui()->PreferTipsButton6})
        EXPECT_FALSE(w->isHidden()) << w->objectName().toStdString();

    // The way back matters as much: a refresh after the session ends has to enable the controls
    // again and hide the tips.
    tablet->m_bRemoteDesktop = 0;
    window->UpdatePreferenceUI();
    EXPECT_TRUE(ui()->TeskBrightSlider->isEnabled());
    EXPECT_TRUE(ui()->PreferTipsButton4->isHidden());
    EXPECT_EQ(ui()->DisplayNameLabel->text(), QStringLiteral("Pen Display Ziruz"));
}

// The type alone picks the page, 1 for a pen display and 0 for a pen tablet. The signal is emitted
// directly with an index that belongs to no device page.
TEST_F(PenDisplayPage, TheDevicePickerChoosesThePage)
{
    emit ui()->preference_items->onSelectItem(0x30, 9);
    EXPECT_EQ(ui()->stackedWidget->currentIndex(), 1);
    EXPECT_EQ(window->CurrentDevice(), tablet.get()) << "an index without a device page keeps the device";
    emit ui()->preference_items->onSelectItem(0x12, 9);
    EXPECT_EQ(ui()->stackedWidget->currentIndex(), 0);
}

// The default view shows the current pen display's stored choices without
// running their handlers; the small display has no button or landscape
// switches.
TEST_F(PenDisplayPage, TheDefaultViewShowsTheStoredChoicesQuietly)
{
    for (const int type : {0x30, 0x32}) {
        tablet->m_DeviceAttributes.DeviceType[1] = uint8_t(type);
        record().TabletConfig.DisableQuickKey = 1;
        record().TabletConfig.RotateDisableKey = 0;
        record().ColorNotes = QStringLiteral("Studio, evening light");
        // Both boxes are first set against the record: the button box off although DisableQuickKey
        // is 1, the other on although RotateDisableKey is 0. A view that changed nothing would
        // therefore fail.
        for (QCheckBox *box : {ui()->PreferDisBtnCheckBox, ui()->DisplaySwitchControl}) {
            const QSignalBlocker quiet(box);
            box->setChecked(box == ui()->DisplaySwitchControl);
        }
        // The encoded record is compared as a whole afterwards, so a handler writing to any
        // encoded field shows up.
        const QByteArray stored = encodeTabletConfig(record().TabletConfig);
        driver.clear();
        window->UpdateDefaultUI();
        // For the small display the button box keeps the state set above, as its switch is hidden
        // there.
        EXPECT_EQ(ui()->PreferDisBtnCheckBox->isChecked(), type == 0x30) << type;
        EXPECT_FALSE(ui()->DisplaySwitchControl->isChecked()) << type;
        EXPECT_EQ(ui()->RgbLabelCustomtextEdit11->toPlainText(), QStringLiteral("Studio, evening light"));
        EXPECT_EQ(ui()->PrereferDisplayDisableBtnWidget->isHidden(), type == 0x32) << type;
        EXPECT_EQ(ui()->DisplaySwitchWidget->isHidden(), type == 0x32) << type;
        // No handler ran: the record and the driver saw nothing.
        EXPECT_EQ(encodeTabletConfig(record().TabletConfig), stored) << type;
        EXPECT_EQ(record().ColorNotes, QStringLiteral("Studio, evening light"));
    }
}
