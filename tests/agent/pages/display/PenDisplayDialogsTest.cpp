// The pen-display page's dialogs and windows, driven offscreen: the user
// colour mode, the cursor offset, calibration and precision mode.

#include "agent/pages/display/CursorOffset.h"
#include "agent/pages/display/JingXiMode.h"
#include "agent/pages/display/ModePreference.h"
#include "agent/pages/display/ScreenCalibrate.h"
#include "agent/store/GlobalData.h"
#include "agent/widgets/MenuCombox.h"
#include "agent/widgets/TeskSettingQSlider.h"
#include "support/Spin.h"

#include "ui_CursorOffset.h"
#include "ui_ModePreference.h"
#include "ui_ScreenCalibrate.h"

#include <QCursor>
#include <QDate>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace quill {
namespace {

using Previews = QVector<QPair<int, int>>;

// Collects what a colour-mode dialog previews, as pairs of code and value in the order emitted.
// The connection appends to the caller's vector by reference, so that vector has to be read; the
// returned copy is taken before the dialog has emitted anything. The tests below work in the same
// way with the other windows: they load values, act through slots, clicks or keys, and compare the
// recorded signals with the state of the widgets.
Previews recordPreviews(ModePreference &dialog, Previews &out)
{
    QObject::connect(&dialog, &ModePreference::SetCustomRgb,
                     [&out](int code, int value) { out.append({code, value}); });
    return out;
}

TEST(ModePreferenceTest, GammaTypedIntoTheBox)
{
    ModePreference dialog(nullptr);
    Previews previews;
    recordPreviews(dialog, previews);
    QLineEdit *box = dialog.ui->PValue4;

    // The slot is called directly because setting a line edit's text from code does not emit
    // textEdited.
    dialog.on_PValue4_textEdited(QStringLiteral("1.0"));
    EXPECT_TRUE(previews.isEmpty());
    // The slider counts in tenths, so 22 is the gamma of 2.2 it had before. The typed 1.0 is
    // ignored: no preview, no move of the slider, and OK stays disabled.
    EXPECT_EQ(dialog.ui->PSlider3->value(), 22);
    EXPECT_FALSE(dialog.ui->btn_ok_black->isEnabled());

    dialog.on_PValue4_textEdited(QStringLiteral("2.3"));
    EXPECT_EQ(previews, (Previews{{200, 23}}));
    EXPECT_EQ(dialog.ui->PSlider3->value(), 23);
    EXPECT_TRUE(dialog.ui->btn_ok_black->isEnabled());

    previews.clear();
    dialog.on_PValue4_textEdited(QStringLiteral("3.5"));
    // A value that is too high is not ignored but limited: 3.5 becomes 30 tenths, and the box is
    // rewritten as 3.
    EXPECT_EQ(previews, (Previews{{200, 30}}));
    EXPECT_EQ(dialog.ui->PSlider3->value(), 30);
    EXPECT_EQ(box->text(), QStringLiteral("3"));
}

TEST(ModePreferenceTest, ChoosingAModePreviewsIt)
{
    ModePreference dialog(nullptr);
    dialog.LoadRGBAndBCG(10, 20, 30, 75, 50, 2.2f);
    dialog.LoadNotes(QString(), 4);
    EXPECT_EQ(dialog.ui->PValue4->text(), QStringLiteral("2.2"));
    Previews previews;
    // Recording starts after the loading, so the list holds only what the user's choices cause.
    recordPreviews(dialog, previews);
    EXPECT_FALSE(dialog.bSetColorValue());

    dialog.ui->EditRGBCMB->MenuSelectedAction(QStringLiteral("RGB"), 0);
    // Choosing RGB sends the mode first and then the loaded red, green and blue, each under its
    // own code.
    EXPECT_EQ(previews, (Previews{{130, 0}, {131, 10}, {132, 20}, {133, 30}}));
    EXPECT_TRUE(dialog.bSetColorValue());
    // The dialog is never shown, so isVisible would be false for all its children. isHidden tells
    // whether the group itself was hidden.
    EXPECT_FALSE(dialog.ui->RGBgroupBox->isHidden());

    previews.clear();
    dialog.ui->EditRGBCMB->MenuSelectedAction(QStringLiteral("Color Temperature"), 1);
    // The loaded temperature 4 goes out, and it goes out twice for one choice.
    EXPECT_EQ(previews, (Previews{{121, 4}, {121, 4}}));
    EXPECT_TRUE(dialog.ui->RGBgroupBox->isHidden());

    short r, g, b, br, co;
    float gamma;
    EXPECT_EQ(dialog.ReadRGBAndBCG(r, g, b, br, co, gamma), 0);
    // The RGB values survive the change to colour temperature, so going back to RGB would not lose
    // them.
    EXPECT_EQ(r, 10);
    EXPECT_EQ(br, 75);
    EXPECT_NEAR(gamma, 2.2f, 1e-5);
    QString notes;
    short temperature;
    dialog.ReadNotes(notes, temperature);
    EXPECT_EQ(temperature, 4);
    // The first change stamped the empty notes with the date, once.
    EXPECT_EQ(notes, QStringLiteral("Set on %1.").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    // The user may empty the notes again. The next change must not stamp them a second time.
    dialog.ui->PLabelTextEdit->clear();
    dialog.on_TeskBrightQSliderValueChanged(40);
    EXPECT_TRUE(dialog.ui->PLabelTextEdit->toPlainText().isEmpty());
}

TEST(ModePreferenceTest, LoadedNotesStayAndTheFormShrinks)
{
    ModePreference dialog(nullptr);
    dialog.LoadNotes(QStringLiteral("mine"), 3);
    // Loading alone does not count as a change, so there is nothing to confirm yet.
    EXPECT_FALSE(dialog.ui->btn_ok_black->isEnabled());
    dialog.on_TeskContrastQSliderValueChanged(40);
    // Only empty notes get the date; text that was loaded is left as it is.
    EXPECT_EQ(dialog.ui->PLabelTextEdit->toPlainText(), QStringLiteral("mine"));
    EXPECT_EQ(dialog.size(), QSize(770, 503));
    dialog.on_ModePreferenceMin_clicked();
    EXPECT_EQ(dialog.size(), QSize(534, 355));
    EXPECT_TRUE(dialog.ui->MaxWidget->isHidden());
    // With the upper part hidden, the colour widget moves up to the top edge. Enlarging has to put
    // it back at 54.
    EXPECT_EQ(dialog.ui->ModePreferenceColorWidget->pos(), QPoint(0, 0));
    dialog.on_ModePreferenceMax_clicked();
    EXPECT_FALSE(dialog.ui->MaxWidget->isHidden());
    EXPECT_EQ(dialog.ui->ModePreferenceColorWidget->pos(), QPoint(0, 54));
}

TEST(CursorOffsetTest, ThePlotPicksAndThePreviewFollows)
{
    CursorOffset dialog(nullptr);
    dialog.resize(820, 460);
    dialog.show();
    QWidget *plot = dialog.ui->CursorOffsetClisckWidget;
    // Starting from 1 shows that the dialog really writes the zeros.
    int x = 1, y = 1;
    // The plot's centre is at 45, 45, and offsets are counted from there in pixels.
    QTest::mouseClick(plot, Qt::LeftButton, {}, QPoint(45, 45));
    dialog.GetOffSetXYValue(x, y);
    EXPECT_EQ(QPoint(x, y), QPoint(0, 0));
    EXPECT_EQ(dialog.ui->RedPointlabel->pos(), QPoint(185, 137));
    QTest::mouseClick(plot, Qt::LeftButton, {}, QPoint(89, 45));
    dialog.GetOffSetXYValue(x, y);
    EXPECT_EQ(QPoint(x, y), QPoint(44, 0));
    QTest::mouseClick(plot, Qt::LeftButton, {}, QPoint(0, 45));
    dialog.GetOffSetXYValue(x, y);
    // This click would be 45 to the left, which is already outside the circle, so the offset of 44
    // from the click before remains.
    EXPECT_EQ(QPoint(x, y), QPoint(44, 0));

    // Outside the circle the value is taken, the dot stays.
    dialog.SetOffSetXYValue(60, 0);
    dialog.GetOffSetXYValue(x, y);
    EXPECT_EQ(x, 60);
    // The dot moved with the 44, from 185 to 229. An offset of 60 would put it at 245, outside the
    // circle, so it keeps its last place.
    EXPECT_EQ(dialog.ui->RedPointlabel->pos(), QPoint(229, 137));
}

TEST(ScreenCalibrateTest, TapsOnTheTargetsGiveNoCorrection)
{
    ScreenCalibrate window;
    window.GetPreferFKXY(0.9f, 1.1f, 1.0f, 1.0f);
    QVector<QVector<float>> stored, driver;
    QObject::connect(&window, &ScreenCalibrate::sign_ScreenCalibrate,
                     [&stored](float a, float b, float c, float d) { stored.append({a, b, c, d}); });
    QObject::connect(&window, &ScreenCalibrate::sign_DriverCalibrate,
                     [&driver](float a, float b, float c, float d) { driver.append({a, b, c, d}); });

    // The targets lie 170 from the edges. At a width of 340 the left and right ones would fall on
    // the same point, so the area is refused and the driver hears nothing.
    EXPECT_FALSE(window.SetScreenArea(QRect(0, 0, 340, 1080)));
    EXPECT_TRUE(driver.isEmpty());
    ASSERT_TRUE(window.SetScreenArea(QRect(0, 0, 1920, 1080)));
    // The driver gets neutral factors before the first tap. With 0.9 and 1.1 still in force, the
    // taps would be measured with the old correction in them.
    EXPECT_EQ(driver, (QVector<QVector<float>>{{1, 1, 1, 1}}));
    // Four corners and the centre: 1920 - 170 = 1750 and 1080 - 170 = 910. The order matters,
    // since a tap is compared with the next target only.
    EXPECT_EQ(window.targets(),
              (QVector<QPoint>{{170, 170}, {170, 910}, {1750, 910}, {1750, 170}, {960, 540}}));
    // The cross is 150 wide and centred on the first target: 170 - 75 = 95.
    EXPECT_EQ(window.crosshair()->geometry(), QRect(95, 95, 150, 150));

    // 61 px left of the first target is outside its square, 60 px inside.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(109, 170));
    EXPECT_EQ(window.nextTarget(), 0);
    for (const QPoint &t : window.targets())
        QTest::mouseClick(&window, Qt::LeftButton, {}, t);
    // The result comes once, after the fifth tap. Exact taps give factors of 1, whatever the
    // earlier ones were.
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0], (QVector<float>{1, 1, 1, 1}));
    EXPECT_FALSE(window.collecting());
    EXPECT_TRUE(window.ui->ScreenCalibrateOKBtn->isEnabled());
    window.ui->ScreenCalibrateOKBtn->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(driver.size(), 1);   // nothing resent after a result
}

TEST(ScreenCalibrateTest, LeavingAfterTwoTapsKeepsTheEarlierFactors)
{
    ScreenCalibrate window;
    QVector<QVector<float>> stored, driver;
    QObject::connect(&window, &ScreenCalibrate::sign_ScreenCalibrate,
                     [&stored](float a, float b, float c, float d) { stored.append({a, b, c, d}); });
    QObject::connect(&window, &ScreenCalibrate::sign_DriverCalibrate,
                     [&driver](float a, float b, float c, float d) { driver.append({a, b, c, d}); });
    const QVector<float> earlier{0.9f, 1.1f, 1.0f, 0.95f};

    // Escape
    window.GetPreferFKXY(earlier[0], earlier[1], earlier[2], earlier[3]);
    ASSERT_TRUE(window.SetScreenArea(QRect(0, 0, 1920, 1080)));
    // Exactly 60 to the left of the target, the last position that still counts.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(110, 170));
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(170, 910));
    EXPECT_EQ(window.nextTarget(), 2);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(stored.isEmpty());
    // Escape stores nothing, but the driver was set to neutral at the start and so has to get the
    // earlier factors back.
    EXPECT_EQ(driver, (QVector<QVector<float>>{{1, 1, 1, 1}, earlier}));

    // CANCEL
    driver.clear();
    // The window is used again, and a new area starts again at the first target. The earlier
    // factors were given only once and serve all three rounds.
    ASSERT_TRUE(window.SetScreenArea(QRect(0, 0, 1920, 1080)));
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(170, 170));
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(170, 910));
    window.ui->ScreenCalibrateCancelBtn->click();
    // The cancel button takes the other way: the earlier factors go out through the signal for
    // storing, and the driver signal is not repeated.
    EXPECT_EQ(stored, (QVector<QVector<float>>{earlier}));
    EXPECT_EQ(driver, (QVector<QVector<float>>{{1, 1, 1, 1}}));

    // Closing by the owner (the device changed)
    driver.clear();
    ASSERT_TRUE(window.SetScreenArea(QRect(0, 0, 1920, 1080)));
    window.close();
    // Closing from outside ends like Escape, with the factors given back to the driver.
    EXPECT_EQ(driver, (QVector<QVector<float>>{{1, 1, 1, 1}, earlier}));
}

TEST(JingXiModeTest, TheRectangleGoesOutOnceWhenPlaced)
{
    // The screen list is global, so the entry is put back at the end for the tests that follow.
    const QRect saved1 = CGlobalData::ScreenArray[1];
    CGlobalData::ScreenArray[1] = QRect(0, 0, 1920, 1080);
    QCursor::setPos(1000, 500);
    if (QCursor::pos() != QPoint(1000, 500))
        GTEST_SKIP() << "the platform does not move the cursor";
    JingXiMode window(QRect(0, 0, 1920, 1080));
    QSignalSpy rects(&window, &JingXiMode::GetModeRect);
    // The frame is placed around the cursor: 1000 - 160 = 840 and 500 - 112 = 388.
    EXPECT_EQ(window.framePosition(), QPoint(840, 388));
    ASSERT_TRUE(test::spinUntil([&] { return rects.size() == 1; }, 30000));
    // The rectangle is the part below the frame's top 15 pixels, since 388 + 15 = 403. Its width
    // of 320 has the cursor in the middle.
    EXPECT_EQ(rects[0][0].toRect(), QRect(840, 403, 320, 210));
    // Another paint must not send the rectangle again, so the count is checked once more after a
    // short wait.
    window.repaint();
    test::spinFor(20);
    EXPECT_EQ(rects.size(), 1);
    QSignalSpy closes(&window, &JingXiMode::CloseJingxiMode);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(closes.size(), 1);
    CGlobalData::ScreenArray[1] = saved1;
}

} // namespace
} // namespace quill
