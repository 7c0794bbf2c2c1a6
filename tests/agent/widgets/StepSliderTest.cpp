// The step slider: values set by the page, by the buttons, by the slider and
// typed into its box, and what it reports for each.

#include "agent/widgets/TeskSettingQSlider.h"
#include "agent/widgets/TipsToolButton.h"
#include "agent/widgets/TipsWidget.h"

#include "WidgetFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QValidator>

#include <gtest/gtest.h>

using namespace quill;

namespace {

// Each test gets a fresh, visible slider and a spy on its value signal. Showing it matters for the
// checks on which labels and buttons are visible.
struct Slider : ::testing::Test
{
    void SetUp() override { slider.show(); }

    // Finds an inner part by object name. A renamed part comes back as null, and the tests use the
    // result unchecked.
    template <typename T>
    T *child(const char *name) { return slider.findChild<T *>(QLatin1String(name)); }

    // Lists the values since the spy was last cleared, so a test that does not clear it sees its
    // reports add up.
    QList<int> reported() const
    {
        QList<int> values;
        for (const auto &args : spy)
            values << args[0].toInt();
        return values;
    }

    // Declared before the spy, which connects to it during construction.
    TeskSettingQSlider slider;
    QSignalSpy spy{&slider, &TeskSettingQSlider::QSliderValueChanged};
};

} // namespace

TEST_F(Slider, ThePageSetsValuesInsideTheRangeWithOrWithoutReport)
{
    // The steps build on each other. 101 and -1 are refused and leave the initial 50, even when a
    // report is asked for. 100 is taken silently. 40 is reported once; setting it again adds
    // nothing, so the list still holds a single 40.
    const struct
    {
        int value;
        bool notify;
        int sliderAfter;
        QList<int> reports;
    } steps[] = {
        {101, false, 50, {}},
        {-1, true, 50, {}},
        {100, false, 100, {}},
        {40, true, 40, {40}},
        {40, true, 40, {40}},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.value);
        slider.setSliderValue(s.value, s.notify);
        EXPECT_EQ(slider.CurrentSliderValue(), s.sliderAfter);
        EXPECT_EQ(child<QLineEdit>("PreferBrightValue")->text(), QString::number(s.sliderAfter));
        EXPECT_EQ(reported(), s.reports);
    }
}

TEST_F(Slider, TheButtonsStepByOneAndStopAtTheBounds)
{
    const struct
    {
        int start;
        const char *button;
        int after;
        QList<int> reports;
    } cases[] = {
        {50, "PreferBrightSub", 49, {49}},
        {50, "PreferBrightAdd", 51, {51}},
        {0, "PreferBrightSub", 0, {}},
        {100, "PreferBrightAdd", 100, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        // Sets the start value without a report and then clears the spy, so what is counted comes
        // from the click alone. At 0 and 100 the click changes nothing and is not reported.
        slider.setSliderValue(c.start, false);
        spy.clear();
        QTest::mouseClick(child<QPushButton>(c.button), Qt::LeftButton);
        EXPECT_EQ(slider.CurrentSliderValue(), c.after);
        EXPECT_EQ(reported(), c.reports);
    }
}

TEST_F(Slider, ADragEndsWithItsValueReportedTwice)
{
    auto *bar = child<QSlider>("PreferBrightSlider");
    // setSliderDown stands in for the mouse: it makes Qt emit the pressed and released signals
    // around the change of value. Receivers must cope with getting the final 60 twice.
    bar->setSliderDown(true);
    bar->setValue(60);
    bar->setSliderDown(false);
    EXPECT_EQ(reported(), (QList<int>{60, 60}));
}

TEST_F(Slider, TypedValuesLoseALeadingZeroAndStayInRange)
{
    auto *edit = child<QLineEdit>("PreferBrightValue");
    // The box now reads "0", so a 7 typed at its end makes "07", which must be shown as "7" and
    // reported once as 7.
    slider.setSliderValue(0, false);
    edit->setFocus();
    edit->end(false);
    QTest::keyClicks(edit, QStringLiteral("7"));
    EXPECT_EQ(edit->text(), QStringLiteral("7"));
    EXPECT_EQ(slider.CurrentSliderValue(), 7);
    EXPECT_EQ(reported(), QList<int>{7});

    spy.clear();
    edit->selectAll();
    // An emptied box counts as 0 and is reported as such.
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(slider.CurrentSliderValue(), 0);
    EXPECT_EQ(reported(), QList<int>{0});

    // The validator lets "150" through while it is typed; what is reported
    // and shown is the slider's maximum.
    spy.clear();
    // Text set by code does not emit QLineEdit's textEdited signal, and the expected list holds no
    // 15. The typed "0" then makes "150", which is cut to 100 and reported once.
    edit->setText(QStringLiteral("15"));
    edit->end(false);
    QTest::keyClicks(edit, QStringLiteral("0"));
    EXPECT_EQ(reported(), QList<int>{100});
    EXPECT_EQ(slider.CurrentSliderValue(), 100);
    EXPECT_EQ(edit->text(), QStringLiteral("100"));
}

TEST_F(Slider, ANewMaximumReachesTheLabelTheBoxAndThePlusButton)
{
    slider.setSliderMaxValue(255);
    EXPECT_EQ(child<QLabel>("PreferBrightValue4")->text(), QStringLiteral("255"));
    // validate() takes its text and cursor position by reference, so both need to be variables.
    int pos = 0;
    QString typed = QStringLiteral("255");
    EXPECT_EQ(child<QLineEdit>("PreferBrightValue")->validator()->validate(typed, pos), QValidator::Acceptable);
    slider.setSliderValue(254, false);
    // The first click goes from 254 to 255; the second meets the new bound and is not reported.
    // With the old bound of 100 the start value itself would have been refused.
    QTest::mouseClick(child<QPushButton>("PreferBrightAdd"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>("PreferBrightAdd"), Qt::LeftButton);
    EXPECT_EQ(slider.CurrentSliderValue(), 255);
    EXPECT_EQ(reported(), QList<int>{255});

    slider.setHalfValueVisable(false);
    EXPECT_FALSE(child<QLabel>("PreferBrightValue2")->isVisible());
    EXPECT_FALSE(child<QLabel>("PreferBrightValue3")->isVisible());
    // The hidden label keeps its 75 although the maximum is now 255, so its text is not derived
    // from the maximum.
    EXPECT_EQ(child<QLabel>("PreferBrightValue3")->text(), QStringLiteral("75"));
}

TEST_F(Slider, ALongTitleIsCutTo160AndTheHelpButtonFollowsTheTitle)
{
    auto *title = child<QLabel>("PreferLabel1");
    auto *help = child<TipsToolButton>("PreferTipsButton1");
    // The help button stays hidden until a tip text is set further down.
    EXPECT_FALSE(help->isVisible());

    slider.setSliderTitleText(QStringLiteral("Brightness of the pen display's own screen"));
    // Guards the premise: in a very narrow font the title might fit into 160 pixels and the cut
    // would not be tested.
    ASSERT_GT(title->sizeHint().width(), 160);
    EXPECT_EQ(title->width(), 160);
    // The help button sits 10 pixels after the title: 160 + 10 = 170. A short title pulls it left
    // along with its own width.
    EXPECT_EQ(slider.GetTipsIconPos(), QPoint(170, 0));

    slider.setSliderTitleText(QStringLiteral("Red"));
    ASSERT_LT(title->sizeHint().width(), 160);
    EXPECT_EQ(title->width(), title->sizeHint().width());
    EXPECT_EQ(slider.GetTipsIconPos(), QPoint(title->width() + 10, 0));

    slider.setTipsText(QStringLiteral("How bright the screen is."), 220, 84);
    EXPECT_TRUE(help->isVisible());
    // The note is 20 pixels larger each way than the size passed in: 220 + 20 by 84 + 20.
    EXPECT_EQ(help->note()->size(), QSize(240, 104));
}
