// What the pen-display page sends and stores, with a device object on the
// in-process driver.

#include "PenDisplayFixture.h"

#include "agent/pages/display/PenDisplayCommands.h"

using namespace quill;
using namespace quill::test;
using namespace quill::pendisplay;

namespace {

// Runs the pen-display page's command functions without the page itself. They work on the tablet's
// record and reach the driver in two ways: as reports, read back with sentReports, and as posted
// notifications, read back with posted. The tests compare both with the record, because some calls
// change only one of them. The class adds nothing to its base and only names the suite.
class PenDisplayCommands : public PenDisplayTest
{
};

} // namespace

TEST_F(PenDisplayCommands, PicturesGoOutAsStatusCommands)
{
    sendPictureCommands(tablet.get(), presetApplyCommands(9, nullptr));
    // The six values follow the two leading bytes 02 B5 in the report, so preset 9 ends up as its
    // seventh byte.
    EXPECT_EQ(pictureReports(), (QList<QByteArray>{cmd(1, 1, 1, 0, 9, 0)}));
    EXPECT_EQ(sentReports(driver).value(0).report.left(8), hex("02 B5 01 01 01 00 09 00"));
}

TEST_F(PenDisplayCommands, ThePenDisplaySwitchTellsTheDriver)
{
    // Of three screens the pen display is number 2 and is mapped to itself, so the next step leads
    // to screen 3.
    CGlobalData::ScreenNum = 3;
    tablet->m_nScreenIndex = 2;
    record().TabletConfig.ScreenId = 2;
    record().TabletConfig.PannelId = 1;
    const DisplaySwitchStep step = stepDisplaySwitch(tablet.get());
    EXPECT_EQ(step.kind, 3);
    EXPECT_TRUE(record().ScreenActive);
    EXPECT_EQ(record().TabletConfig.ScreenId, 3);
    EXPECT_GT(record().TabletConfig.TW, 0.0f);   // the work area on the target
    ASSERT_TRUE(step.send);
    // The step only changes the record and says whether a message is due. Sending it is left to
    // the caller, with the flag the step returned.
    sendScreenActive(tablet.get(), step.flag);
    EXPECT_EQ(mouseCommands(), QStringList{QStringLiteral("14:1")});

    // One screen: the flag goes, nothing is sent.
    driver.center.posted.clear();
    CGlobalData::ScreenNum = 1;
    tablet->m_nScreenIndex = 1;
    EXPECT_FALSE(stepDisplaySwitch(tablet.get()).send);
    // The first half left the flag set, so this shows that the step clears it even when there is
    // nowhere to switch to.
    EXPECT_FALSE(record().ScreenActive);
}

TEST_F(PenDisplayCommands, RotationOfAFlippedDisplayAndAShortName)
{
    // The screen of the pen display's name is its own.
    CGlobalData::ScreenNum = 1;
    putText(CGlobalData::DisplayContentArray[1].Name, sizeof CGlobalData::DisplayContentArray[1].Name, "Pen Display 24");
    // Binding compares screen names with the record's display name, and the entries count from 1.
    ASSERT_TRUE(tablet->BindScreenIDWithScreenDevice(0));
    tablet->m_nStatus5_9 = 1;
    // On the flipped display, position 1 is requested as 270 degrees.
    ASSERT_TRUE(rotatePenDisplay(tablet.get(), 1));
    const auto sent = posted("OnSendTeskScreenRotate");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].userInfo.value(QStringLiteral("ScreenRotate")).toString(), QStringLiteral("270"));
    // The record keeps the orientation the screen has until it has turned.
    EXPECT_EQ(record().TabletConfig.Orientation, 0);

    // No screen is the pen display's (screen 1 stands in for its mapping):
    // the driver is asked all the same (it may know one the agent does not
    // yet), but the orientation is kept.
    putText(CGlobalData::DisplayContentArray[1].Name, sizeof CGlobalData::DisplayContentArray[1].Name, "Office");
    EXPECT_FALSE(tablet->BindScreenIDWithScreenDevice(0));
    ASSERT_EQ(tablet->m_nScreenIndex, 1);
    EXPECT_FALSE(rotatePenDisplay(tablet.get(), 2));
    // The count grows from 1 to 2 although the call returned false: the result tells whether a
    // screen was matched, not whether a request was posted.
    EXPECT_EQ(posted("OnSendTeskScreenRotate").size(), 2);
    EXPECT_EQ(record().TabletConfig.Orientation, 0);

    putText(record().DisplayName, sizeof record().DisplayName, "PD");
    EXPECT_FALSE(rotatePenDisplay(tablet.get(), 2));
    // With a two-letter display name the call stops earlier and posts no request, so the count
    // stays at 2.
    EXPECT_EQ(posted("OnSendTeskScreenRotate").size(), 2);
}

TEST_F(PenDisplayCommands, SleepGoesToTheOwnUnitOnly)
{
    putText(own.MacAddr, sizeof own.MacAddr, "M000000000001");
    // The address differs from the tablet's key, so the call is refused before anything is sent.
    EXPECT_FALSE(setSleepPosition(tablet.get(), 5));
    EXPECT_TRUE(driver.commands().isEmpty());

    putText(own.MacAddr, sizeof own.MacAddr, kKey);
    // Any value other than 0 will do here. It makes the 0 expected at the end visible as a write
    // by the call.
    record().SleepTime = 90;
    ASSERT_TRUE(setSleepPosition(tablet.get(), 5));
    const QList<SentReport> sent = sentReports(driver);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].code, QStringLiteral("tbFV"));
    EXPECT_EQ(sent[0].report.left(5), hex("02 B4 08 01 00"));
    EXPECT_EQ(sent[0].report.mid(10, 6), hex("11 22 33 44 55 66"));
    EXPECT_EQ(record().SleepTime, 0);
}

TEST_F(PenDisplayCommands, CalibrationForTheDriverLeavesTheRecord)
{
    record().TabletConfig.fKX = 0.9f;
    record().TabletConfig.fKY = 1.1f;
    record().TabletConfig.fXLC = 1.0f;
    record().TabletConfig.fYLC = 0.95f;
    // Neutral factors go to the driver alone. The record keeps 0.9, so the earlier calibration can
    // still be brought back.
    sendCalibrationToDriver(tablet.get(), {1, 1, 1, 1});
    EXPECT_FLOAT_EQ(lastConfig("tbF`").fKX, 1.0f);
    EXPECT_FLOAT_EQ(record().TabletConfig.fKX, 0.9f);

    // Each factor is checked by itself: 1.05 and 0.98 are kept, while the infinite and the
    // negative one become 1. The second factor was 1.1 before, which shows that a bad value is
    // replaced by 1 and does not leave the old one standing.
    storeCalibration(tablet.get(), {1.05f, std::numeric_limits<float>::infinity(), -1, 0.98f});
    EXPECT_FLOAT_EQ(record().TabletConfig.fKX, 1.05f);
    EXPECT_FLOAT_EQ(record().TabletConfig.fKY, 1.0f);
    EXPECT_FLOAT_EQ(record().TabletConfig.fXLC, 1.0f);
    EXPECT_FLOAT_EQ(lastConfig("tbF`").fYLC, 0.98f);
}

TEST_F(PenDisplayCommands, TheShortcutIsKeptInItsPortableForm)
{
    EXPECT_TRUE(loadDisplaySwitchKey().isEmpty());
    storeDisplaySwitchKey(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
    const QByteArray file = readFile(CTablet::DialogPosPath());
    EXPECT_TRUE(file.startsWith("[hotkey]")) << file.constData();
    // The portable form of a key sequence does not depend on the language of the system, so the
    // file can be read back under another one.
    EXPECT_TRUE(file.contains("CustomKey=Ctrl+Alt+S")) << file.constData();
    EXPECT_EQ(loadDisplaySwitchKey(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
}
