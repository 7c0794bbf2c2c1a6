// The device picker row and the battery indicator.

#include "agent/widgets/BatteryWidget.h"
#include "agent/widgets/QPrefenceItemWidget.h"
#include "agent/widgets/TextWidgets.h"

#include "WidgetFixture.h"

#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quill;

namespace {

// The tests share one visible row and a spy on its selection signal. The row is shown first
// because isVisible() on a button is true only when its parent is visible too.
struct Row : ::testing::Test
{
    void SetUp() override { row.show(); }

    // Fills the row in the given order. ASSERT_TRUE leaves this helper alone, so after a refused
    // item the calling test still runs on with a shorter row.
    void add(std::initializer_list<int> types)
    {
        for (int t : types)
            ASSERT_TRUE(row.doAddItem(t));
    }

    // Turns each recorded signal into a pair of item class and button number. Button numbers count
    // from 1, whereas the positions given to doDeleteItem and setSelectAppItem count from 0.
    QList<QPair<int, int>> selections() const
    {
        QList<QPair<int, int>> out;
        for (const auto &args : spy)
            out << qMakePair(args[0].toInt(), args[1].toInt());
        return out;
    }

    // Must stay declared before the spy, which connects to it while the members are being
    // constructed.
    QPrefenceItemWidget row;
    QSignalSpy spy{&row, &QPrefenceItemWidget::onSelectItem};
};

} // namespace

TEST_F(Row, ShowsAtMostNineDevicesWithTheirModelPictures)
{
    // Nine items fill the row, so the tenth call below is refused and leaves the list at nine. 99
    // has no model name of its own here and gets the plain "Pen Tablet".
    add({16, 17, 18, 19, 20, 21, 48, 50, 99});
    EXPECT_FALSE(row.doAddItem(16));
    EXPECT_EQ(row.models().size(), 9);
    EXPECT_FALSE(row.button(10)->isVisible());

    const char *models[] = {"Pen Tablet", "Pen Tablet Brisk", "Pen Tablet Vale", "Pen Tablet", "Pen Tablet Brisk",
                            "Pen Tablet Vale", "Pen Display Ziruz", "Pen Display QZ", "Pen Tablet"};
    for (int n = 1; n <= 9; ++n) {
        SCOPED_TRACE(n);
        QTextIconButton *b = row.button(n);
        EXPECT_TRUE(b->isVisible());
        EXPECT_EQ(b->title, QLatin1String(models[n - 1]));
        EXPECT_EQ(b->toolTip(), QLatin1String(models[n - 1]));
        EXPECT_FALSE(b->icon().pixmap(70, 70).isNull());
        // Buttons are 70 wide at a pitch of 90, starting at 20: the first lies at x = 20, the
        // second at 110, the ninth at 740.
        EXPECT_EQ(b->geometry(), QRect(20 + 90 * (n - 1), 0, 70, 70));
    }
}

TEST_F(Row, RemovingTheFirstOfTabletAndDisplayClicksTheDisplay)
{
    add({17, 48});
    // Position 0 is the tablet. The display moves up to button 1, keeps its class 48 and is
    // reported as clicked there.
    row.doDeleteItem(0);
    EXPECT_EQ(row.button(1)->title, QStringLiteral("Pen Display Ziruz"));
    EXPECT_EQ(row.button(1)->itemClass, 48);
    EXPECT_FALSE(row.button(2)->isVisible());
    EXPECT_EQ(selections(), (QList<QPair<int, int>>{{48, 1}}));
    EXPECT_EQ(row.currentNumber(), 1);
    // The line starts one pixel left of the button and at y = 70, directly under the 70-pixel-high
    // picture.
    EXPECT_EQ(row.selectionLine()->geometry(), QRect(row.button(1)->x() - 1, 70, 70, 6));
}

TEST_F(Row, RemovingUnderASelectionBeyondTheRestClicksTheFirst)
{
    add({16, 20});
    // Position 1 is button 2; with false the selection moves without a signal, so the spy holds
    // nothing before the removal.
    row.setSelectAppItem(1, false);
    EXPECT_EQ(row.currentNumber(), 2);
    EXPECT_TRUE(spy.isEmpty());

    row.doDeleteItem(0);
    EXPECT_EQ(row.button(1)->title, QStringLiteral("Pen Tablet Brisk"));
    EXPECT_EQ(row.button(1)->itemClass, 0) << "pen tablets lose their own code when the row is rebuilt";
    EXPECT_FALSE(row.button(2)->isVisible());
    // Button 2 no longer exists after the removal, so the selection falls back to button 1. The
    // pair carries 0 because the rebuilt tablet button has lost its 20.
    EXPECT_EQ(selections(), (QList<QPair<int, int>>{{0, 1}}));
}

TEST_F(Row, SelectingByPositionAndOutOfRangeRemovals)
{
    add({16, 20, 48});
    // 12 lies far beyond the three entries and falls back to the first one, reported with its
    // class 16.
    row.setSelectAppItem(12, true);
    EXPECT_EQ(selections(), (QList<QPair<int, int>>{{16, 1}}));
    // 3 is one past the last position. Unlike 12 it neither moves the selection nor adds a report.
    row.setSelectAppItem(3, true);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(row.currentNumber(), 1);

    spy.clear();
    // A position beyond the count leaves both the list and the selection alone.
    row.doDeleteItem(5);
    EXPECT_EQ(row.models().size(), 3);
    EXPECT_TRUE(spy.isEmpty());

    // A position equal to the count also removes nothing, yet the first button is reported again,
    // now with class 0 instead of the 16 seen above.
    row.doDeleteItem(3);
    EXPECT_EQ(row.models().size(), 3);
    EXPECT_EQ(selections(), (QList<QPair<int, int>>{{0, 1}}));

    spy.clear();
    // The display still reports 48 here, so its class has outlived the call that turned the first
    // tablet's class into 0.
    QTest::mouseClick(row.button(3), Qt::LeftButton);
    EXPECT_EQ(selections(), (QList<QPair<int, int>>{{48, 3}}));

    row.cleanAppItem();
    // An emptied row has no current number, which reads as -1, but its first button stays visible.
    EXPECT_EQ(row.currentNumber(), -1);
    EXPECT_TRUE(row.models().isEmpty());
    EXPECT_TRUE(row.button(1)->isVisible());
    EXPECT_FALSE(row.button(2)->isVisible());
}

TEST(Battery, ShowsTheLevelTheBarAndTheChargingMark)
{
    // Levels are held to 0..100, so -5 is kept as 0 and 150 as 100. From level 1 up the bar values
    // fit 34 + level * 66 / 100 rounded down: 57 gives 34 + 37 = 71. Level 0 leaves the bar empty.
    // The percent sign is dropped at 0 and 100, and a charging value of 2 shows no mark.
    const struct
    {
        int level, charging;
        const char *text;
        int bar;
        const char *chunk;
        bool mark;
        int kept;
    } cases[] = {
        {-5, 0, "0", 0, "208,38,38", false, 0},
        {1, 0, "1%", 34, "208,38,38", false, 1},
        {29, 2, "29%", 53, "208,38,38", false, 29},
        {30, 1, "30%", 53, "181,230,29", true, 30},
        {57, 1, "57%", 71, "181,230,29", true, 57},
        {100, 1, "100", 100, "181,230,29", true, 100},
        {150, 1, "100", 100, "181,230,29", true, 100},
    };
    BatteryWidget battery;
    battery.show();
    // The parts are found by object name; after a rename findChild returns null and the loop below
    // would dereference it.
    auto *text = battery.findChild<QLabel *>("LabelBatteryShow");
    auto *bar = battery.findChild<QProgressBar *>("BatteryProgressBar");
    auto *mark = battery.findChild<QLabel *>("ChargingLabel");
    // One widget runs through all the cases, so each call must also replace what the previous
    // level left behind.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.level);
        battery.SetBatteryValue(c.level, c.charging);
        EXPECT_EQ(text->text(), QLatin1String(c.text));
        EXPECT_EQ(bar->value(), c.bar);
        EXPECT_TRUE(bar->styleSheet().contains(QLatin1String(c.chunk)));
        EXPECT_EQ(mark->isVisible(), c.mark);
        // Starts as the opposite of the expected answer, so the check passes only if
        // GetBatteryValue really writes to its argument.
        bool charging = !c.mark;
        EXPECT_EQ(battery.GetBatteryValue(charging), c.kept);
        EXPECT_EQ(charging, c.mark);
    }

    // The last case left the widget at 100 and charging, so the empty text, the hidden mark and
    // the level 0 all come from this reset.
    battery.SetBatteryInit();
    EXPECT_TRUE(text->text().isEmpty());
    EXPECT_TRUE(bar->styleSheet().contains(QLatin1String("margin:4px")));
    EXPECT_FALSE(mark->isVisible());
    bool charging = true;
    EXPECT_EQ(battery.GetBatteryValue(charging), 0);
    EXPECT_FALSE(charging);
}
