// The pressure dialog: its tabs, the values it loads and what it reports.

#include "agent/pages/devices/CPenDrawWidget.h"
#include "agent/pages/devices/PenPressureDialog.h"
#include "agent/widgets/ApplyToAllAPP.h"
#include "tests/agent/widgets/WidgetFixture.h"
#include "ui_PenPressureDialog.h"

#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

namespace quill {
namespace {

// The order of the members matters, because C++ constructs them as declared: the language file and
// the settings must be in place before the dialog is built and reads its texts.
class PressureDialogTest : public ::testing::Test
{
protected:
    test::LanguageFile language{test::englishIni()};
    test::UserSettings settings;
    PenPressureDialog dialog{nullptr};
    // Taken from the dialog, so it has to stay declared after it.
    Ui::PenPressureDialog *ui = dialog.form();
};

// Pins down the state right after construction, before a profile is loaded: pen 0, the tip tab,
// and the apply button hidden until it is asked for.
TEST_F(PressureDialogTest, BuiltOnThePenTipTabWithItsFixedParts)
{
    EXPECT_EQ(ui->PenPressDTabWidget->currentIndex(), 0);
    EXPECT_EQ(dialog.size(), QSize(771, 592));
    EXPECT_EQ(dialog.currentCanvas(), ui->widget_pen_tip);
    EXPECT_FALSE(dialog.isEraserTab());
    EXPECT_EQ(dialog.penIndex(), 0);
    EXPECT_TRUE(ui->PenPressHoldWidget->isHidden());
    EXPECT_EQ(ui->PenDoubleClickWidget->pos(), QPoint(30, 193));
    EXPECT_TRUE(ui->ApplySettingpushButton->isHidden());
    EXPECT_EQ(ui->PentoolButton->property("START").toString(), QStringLiteral("Up"));
    EXPECT_EQ(ui->widget_pen_tip->percentLabel()->geometry(), QRect(12, 169, 150, 14));
    EXPECT_EQ(ui->widget_eraser->percentLabel()->geometry(), QRect(12, 99, 150, 14));
    EXPECT_EQ(ui->widget_eraser->clearButton()->pos(), QPoint(268, 6));
    // The axis labels read from top to bottom: High, Output, Low.
    const QList<QGraphicsItem *> items = ui->graphicsView_3->scene()->items();
    ASSERT_EQ(items.size(), 1);
    // The cast is unchecked; it relies on the scene holding just the one text item asserted above.
    auto *text = static_cast<QGraphicsTextItem *>(items.first());
    EXPECT_EQ(text->toPlainText(), QStringLiteral("High"));
    EXPECT_EQ(text->rotation(), 270.0);
    // Texts from the language file, those with commas whole.
    EXPECT_TRUE(ui->PenPressuresTipsText3->toPlainText().endsWith(QStringLiteral("move the slider to the left.")));
    EXPECT_TRUE(ui->PenTiltTipsLabel->text().contains(
        QStringLiteral("href=\"https://quillmere.org/support/pen-tilt\">Learn more about using this feature.</a>")));
    EXPECT_TRUE(ui->PenTiltTipsLabel->openExternalLinks());
    EXPECT_EQ(ui->PenDoubleClickOffLabel->text(), QStringLiteral("Min"));
    // The button is placed 10 pixels after the measured end of its label, so a longer translation
    // moves it instead of running under it.
    EXPECT_EQ(ui->PenActionToolButton1->x(),
              ui->PenClickActionModeLabel->x() + ui->PenClickActionModeLabel->width() + 10);
}

// Tabs 0 and 2 use the full height of 592 and tab 1 the shorter 481. The apply button needs two
// things at once: it must have been asked for, and tab 0 must be showing.
TEST_F(PressureDialogTest, TabsSizeTheDialogAndRouteTheCanvas)
{
    dialog.SetApplyButtonVisable(true);
    EXPECT_FALSE(ui->ApplySettingpushButton->isHidden());
    ui->PenPressDTabWidget->setCurrentIndex(1);
    EXPECT_EQ(dialog.size(), QSize(771, 481));
    EXPECT_EQ(ui->PenPressureWidget->size(), QSize(751, 461));
    EXPECT_EQ(ui->PenPressDialogBtnWidget->pos(), QPoint(429, 394));
    EXPECT_EQ(dialog.currentCanvas(), ui->widget_eraser);
    EXPECT_TRUE(dialog.isEraserTab());
    EXPECT_TRUE(ui->ApplySettingpushButton->isHidden());
    EXPECT_TRUE(ui->PentoolButton->isHidden());
    ui->PenPressDTabWidget->setCurrentIndex(2);
    EXPECT_EQ(dialog.size(), QSize(771, 592));
    // Tab 2 has no canvas of its own, so the answer depends on the tab before it, here the eraser
    // tab.
    EXPECT_EQ(dialog.currentCanvas(), ui->widget_eraser) << "More keeps the canvas";
    EXPECT_TRUE(ui->ApplySettingpushButton->isHidden());
    ui->PenPressDTabWidget->setCurrentIndex(0);
    EXPECT_FALSE(ui->ApplySettingpushButton->isHidden());
    // On every tab the tabs and the buttons lie inside the panel, clear of
    // its bottom edge.
    for (int tab : {1, 0, 2}) {
        // The dialog stands on tab 0 here, so beginning with 1 makes each step a real change;
        // setting the index it already has would emit no signal and resize nothing.
        ui->PenPressDTabWidget->setCurrentIndex(tab);
        const QRect panel = ui->PenPressureWidget->rect().adjusted(0, 0, 0, -10);
        // Positions are relative to each widget's parent, so they are mapped into the panel's
        // coordinates before the comparison.
        for (const QWidget *part : {static_cast<QWidget *>(ui->PenPressDTabWidget), ui->PenPressDialogBtnWidget})
            EXPECT_TRUE(panel.contains(QRect(part->mapTo(ui->PenPressureWidget, QPoint(0, 0)), part->size())))
                << tab << " " << qPrintable(part->objectName());
    }
    // Returning to tab 0 must bring the button back only while it is wanted, so after withdrawing
    // it the test leaves the tab and comes back.
    dialog.SetApplyButtonVisable(false);
    ui->PenPressDTabWidget->setCurrentIndex(1);
    ui->PenPressDTabWidget->setCurrentIndex(0);
    EXPECT_TRUE(ui->ApplySettingpushButton->isHidden());
}

TEST_F(PressureDialogTest, HelpToggleShowsTheTipsUntilTheTabChanges)
{
    // isVisible() is false for the children of a hidden window whatever their own state, so the
    // dialog must really be shown.
    dialog.show();
    QTest::mouseClick(ui->PentoolButton, Qt::LeftButton);
    EXPECT_EQ(ui->PentoolButton->property("START").toString(), QStringLiteral("Down"));
    EXPECT_TRUE(ui->PenPressuresTipsText1->isVisible());
    EXPECT_TRUE(ui->PenPressuresTipsText3->isVisible());
    ui->PenPressDTabWidget->setCurrentIndex(2);
    EXPECT_EQ(ui->PentoolButton->property("START").toString(), QStringLiteral("Up"));
    EXPECT_FALSE(ui->PenPressuresTipsText1->isVisible());
    EXPECT_FALSE(ui->PenPressuresTipsText3->isVisible());
}

// A loaded curve is reported as the sliders hold it, in steps of 1/250: 0.05 x 250 is 12.5, cut to
// 12, and 12 / 250 gives 0.048. Several reports may come while loading, so only the last is
// compared.
TEST_F(PressureDialogTest, LoadingReportsTheCurveThroughTheSliders)
{
    QSignalSpy pen(&dialog, &PenPressureDialog::PenPressureChange);
    dialog.SetPenPoint({0.05f, 0.56f, 0.65f, 1}, 1);
    ASSERT_GE(pen.count(), 1);
    EXPECT_FLOAT_EQ(pen.last().at(0).value<PRESSBEZIER>().p0, 0.048f);
    EXPECT_EQ(ui->horizontalSlider_pen->value(), 1);
    EXPECT_EQ(ui->label_pressure_icon->property("picture").toInt(), 5);
    tagPressBezier shown;
    EXPECT_EQ(dialog.GetPenPressure(&shown), 1);
    EXPECT_FLOAT_EQ(shown.p0, 0.048f);

    // Slider and picture treat level 7 differently: the slider stops at 3, whose picture would be
    // 7, but the picture is chosen by the level as given and falls back to 1.
    dialog.SetPenPoint({0, 0.5f, 0.5f, 1}, 7);
    EXPECT_EQ(ui->horizontalSlider_pen->value(), 3) << "the slider limits the level";
    EXPECT_EQ(ui->label_pressure_icon->property("picture").toInt(), 1) << "an unknown level shows the first picture";

    QSignalSpy eraser(&dialog, &PenPressureDialog::EraserPressureChange);
    // No level is passed for the eraser, so position 2 has to be found from the curve itself. Its
    // start is cut to a step as well: 0.09 x 250 is 22.5, giving 22 / 250.
    dialog.SetEraserPoint({0.09f, 0.75f, 0.8f, 1});
    EXPECT_EQ(ui->horizontalSlider_eraser->value(), 2);
    ASSERT_GE(eraser.count(), 1);
    EXPECT_FLOAT_EQ(eraser.last().at(0).value<PRESSBEZIER>().p0, 22.0f / 250);
}

// Moving a level slider reports that level's preset curve, not a curve built from the old one.
// Level -2 shows picture 2, again the level plus 4.
TEST_F(PressureDialogTest, SlidersReportPresetCurves)
{
    QSignalSpy pen(&dialog, &PenPressureDialog::PenPressureChange);
    ui->horizontalSlider_pen->setValue(-2);
    ASSERT_GE(pen.count(), 1);
    const tagPressBezier c = pen.last().at(0).value<PRESSBEZIER>();
    EXPECT_FLOAT_EQ(c.px, 0.15f);
    EXPECT_FLOAT_EQ(c.py, 0.25f);
    EXPECT_EQ(ui->label_pressure_icon->property("picture").toInt(), 2);
    QSignalSpy eraser(&dialog, &PenPressureDialog::EraserPressureChange);
    ui->horizontalSlider_eraser->setValue(3);
    ASSERT_GE(eraser.count(), 1);
    EXPECT_FLOAT_EQ(eraser.last().at(0).value<PRESSBEZIER>().px, 0.93f);
}

TEST_F(PressureDialogTest, MoreTabValues)
{
    QSignalSpy tilt(&dialog, &PenPressureDialog::PenTiltChange);
    ui->SleepTimeSlider->setValue(3);
    ASSERT_EQ(tilt.count(), 1);
    EXPECT_FLOAT_EQ(tilt.at(0).at(0).toFloat(), 1.5f);
    // Drops the report of the move above, so that the count after the loop shows what loading
    // alone reports.
    tilt.clear();
    struct Case
    {
        float factor;
        int position;
    };
    const Case cases[] = {{1.0f, 1}, {1.25f, 2}, {1.6f, 3}, {2.0f, 5}, {2.5f, 1}, {0.5f, 1},
                          {std::numeric_limits<float>::quiet_NaN(), 1}};
    for (const Case &c : cases) {
        dialog.SetPenTiltValue(c.factor);
        EXPECT_EQ(ui->SleepTimeSlider->value(), c.position) << c.factor;
    }
    EXPECT_EQ(tilt.count(), 0) << "loading reports nothing";

    QSignalSpy click(&dialog, &PenPressureDialog::PenHoverClick);
    QSignalSpy distance(&dialog, &PenPressureDialog::PenDoubleClickDistance);
    QSignalSpy speed(&dialog, &PenPressureDialog::PenRightMouseSpeed);
    tagPressHold hold;
    hold.HoverClick = 1;
    hold.PressHold = 1;
    // Speed is held in whole steps, so 4.7 becomes 4. Because that differs from what was loaded,
    // the corrected value is reported so the owner can store it.
    hold.Speed = 4.7f;
    hold.Duration = 3;
    hold.Distance = 12;   // out of range: limited and reported back
    dialog.SetPenOtherFeatures(hold);
    EXPECT_TRUE(ui->PenTouchClickRadioButton->isChecked());
    // The radio button is set while loading without a report, unlike the limited speed and
    // distance.
    EXPECT_EQ(click.count(), 0);
    EXPECT_TRUE(ui->PressHoldCheckBox->isChecked());
    EXPECT_TRUE(ui->SpeedSlider->isEnabled());
    ASSERT_EQ(speed.count(), 1);
    EXPECT_FLOAT_EQ(speed.at(0).at(0).toFloat(), 4.0f);
    ASSERT_EQ(distance.count(), 1);
    EXPECT_FLOAT_EQ(distance.at(0).at(0).toFloat(), 5.0f);

    dialog.show();
    QTest::mouseClick(ui->PenTouchClickRadioButton, Qt::LeftButton);
    ASSERT_EQ(click.count(), 1) << "a click on the checked button reports again";
    EXPECT_EQ(click.at(0).at(0).toInt(), 1);
}

TEST_F(PressureDialogTest, DecliningApplyToAllRejectsTheDialog)
{
    dialog.SetApplyButtonVisable(true);
    QSignalSpy apply(&dialog, &PenPressureDialog::PenPressureApply);
    // The dialog runs its event loop while the action clicks the apply button. That click opens a
    // second, modal question and blocks, so the answer is queued with a timer before it.
    const int result = test::execWhile(dialog, [this] {
        QTimer::singleShot(0, [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<ApplyToAllAPP *>(w); box && box->isVisible())
                    QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("ApplyAPP_cancel")), Qt::LeftButton);
        });
        QTest::mouseClick(ui->ApplySettingpushButton, Qt::LeftButton);
    });
    // 0 is QDialog::Rejected: saying no to the question ends the pressure dialog as cancelled too,
    // instead of returning to it.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(apply.count(), 0);
}

TEST_F(PressureDialogTest, ConfirmedApplyToAllReportsThePenCurveAndAccepts)
{
    dialog.SetApplyButtonVisable(true);
    // 0.3 is exactly 75 steps of 1/250, so the curve comes through the sliders unchanged and can
    // be compared directly at the end.
    dialog.SetPenPoint({0, 0.3f, 0.4f, 1}, -1);
    QSignalSpy apply(&dialog, &PenPressureDialog::PenPressureApply);
    const int result = test::execWhile(dialog, [this] {
        QTimer::singleShot(0, [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<ApplyToAllAPP *>(w); box && box->isVisible())
                    QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("ApplyAPP_ok")), Qt::LeftButton);
        });
        QTest::mouseClick(ui->ApplySettingpushButton, Qt::LeftButton);
    });
    // 1 is QDialog::Accepted. The signal must come once, carrying the curve now shown for the pen
    // tip.
    EXPECT_EQ(result, 1);
    ASSERT_EQ(apply.count(), 1);
    EXPECT_FLOAT_EQ(apply.at(0).at(0).value<PRESSBEZIER>().px, 0.3f);
}

// Closing does two things: it tells listeners through HideDialog, and it ends the event loop with
// 0, the same result as cancelling.
TEST_F(PressureDialogTest, CloseReportsHideDialogAndRejects)
{
    QSignalSpy hide(&dialog, &PenPressureDialog::HideDialog);
    const int result = test::execWhile(dialog, [this] { dialog.onCloseDialog(); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(hide.count(), 1);
}

} // namespace
} // namespace quill
