// A home tile: its picture click, its rename menu and its battery.

#include "agent/pages/devices/HomePenInfoWidget.h"

#include "agent/widgets/BatteryWidget.h"

#include <QAction>
#include <QLabel>
#include <QListWidgetItem>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quill;

// Runs a single tile without the home page, feeding it mouse events and reading its signals, its
// menu and its gauge. The tile knows its list entry only through setItem and hands that same
// pointer back in ItemClicked and ItemRenameClicked, which is how a listener tells tiles apart.
// The picture click is reported at once, whereas the rename request comes later through the event
// loop. The gauge depends on two separate calls, one allowing it and one bringing a level.
TEST(HomeTile, AClickOnThePictureOpensTheEntryAndADragOutDoesNot)
{
    HomePenInfoWidget tile;
    tile.resize(154, 175);
    tile.show();
    QListWidgetItem entry(QStringLiteral("Tablet"));
    tile.setItem(&entry);
    QList<QListWidgetItem *> clicked;
    QObject::connect(&tile, &HomePenInfoWidget::ItemClicked, [&](QListWidgetItem *item) { clicked << item; });

    QTest::mousePress(tile.iconLabel(), Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseRelease(tile.iconLabel(), Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked[0], &entry);

    QTest::mousePress(tile.iconLabel(), Qt::LeftButton, {}, QPoint(20, 20));
    // The tile is 154 pixels wide, so a release at x 300 lies outside the picture and the count
    // stays at 1.
    QTest::mouseRelease(tile.iconLabel(), Qt::LeftButton, {}, QPoint(300, 20));
    EXPECT_EQ(clicked.size(), 1);
}

TEST(HomeTile, EditDeviceNameAsksForTheRenameAfterTheMenuClosed)
{
    HomePenInfoWidget tile;
    tile.resize(154, 175);
    // Away from the screen's corner, a menu placed by the tile's own coordinates, (0, 175), would
    // not pass for one placed by global ones.
    tile.move(40, 30);
    tile.show();
    QListWidgetItem entry(QStringLiteral("Remote"));
    tile.setItem(&entry);
    tile.SetBCustomTabletName(true);
    EXPECT_FALSE(tile.renameButton()->isHidden());
    QList<QListWidgetItem *> rename;
    QObject::connect(&tile, &HomePenInfoWidget::ItemRenameClicked, [&](QListWidgetItem *item) { rename << item; });
    QObject::connect(&tile, &HomePenInfoWidget::menuOpened, [&](QWidget *menu) {
        // The zero timer lets the signal handler return first and fires from the next event loop.
        // With the menu as its context, it is dropped if the menu is destroyed before that.
        QTimer::singleShot(0, menu, [menu, &rename, &tile] {
            auto *m = static_cast<QMenu *>(menu);
            ASSERT_EQ(m->actions().size(), 1);
            EXPECT_EQ(m->actions()[0]->text(), QStringLiteral("Edit Device Name"));
            EXPECT_EQ(m->objectName(), QStringLiteral("HomeCustomizeMenu"));
            // It hangs under its own tile.
            EXPECT_EQ(m->pos(), tile.mapToGlobal(QPoint(0, tile.height())));
            m->actions()[0]->trigger();
            EXPECT_EQ(rename.size(), 0); // not inside the menu
            m->close();
        });
    });
    QTest::mouseClick(tile.renameButton(), Qt::LeftButton);
    // Processes events in steps of 10 ms, for about a second at most, since the request may arrive
    // after the click has returned.
    for (int i = 0; i < 100 && rename.isEmpty(); ++i)
        QTest::qWait(10);
    ASSERT_EQ(rename.size(), 1);
    EXPECT_EQ(rename[0], &entry);
}

TEST(HomeTile, TheGaugeShowsOnlyWhenAskedOnceALevelCameAndTakesTheLevel)
{
    HomePenInfoWidget tile;
    tile.show();
    EXPECT_TRUE(tile.battery()->isHidden());
    // A wireless device that has not reported yet shows no gauge: an empty
    // one would read as a flat battery.
    tile.SetIsShowBattery(true);
    EXPECT_TRUE(tile.battery()->isHidden());
    tile.SetBatteryValue(64, 1);
    EXPECT_FALSE(tile.battery()->isHidden());
    // Starts as false, so the true checked below can only come from the gauge, set by the 1 passed
    // with the level.
    bool charging = false;
    EXPECT_EQ(tile.battery()->GetBatteryValue(charging), 64);
    EXPECT_TRUE(charging);
    tile.SetIsShowBattery(false);
    EXPECT_TRUE(tile.battery()->isHidden());
    // A device without a battery shows none whatever it reports.
    tile.SetBatteryValue(30, 0);
    EXPECT_TRUE(tile.battery()->isHidden());
}
