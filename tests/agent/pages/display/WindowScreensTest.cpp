// The window's handling of the screens with the real window offscreen: the
// pen display's screen named by hand, the precision rectangle, and the
// settle after a change of the layout, with the main queue run by hand.

#include "MappingFixture.h"

#include "agent/pages/display/PreferencesMapping.h"
#include "agent/shell/MainWindow.h"
#include "agent/store/DialogPos.h"
#include "agent/widgets/MenuCombox.h"
#include "platform/Clock.h"
#include "platform/MainThread.h"
#include "quillmere_display_autogen/include/ui_PreferencesMapping.h"
#include "quillmere_shell_autogen/include/ui_MainWindow.h"

#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace quill;
using namespace quill::test;

namespace {

// Drives a real MainWindow over display layouts supplied by the test, and checks what it stores in
// the configuration, sends to the driver and shows in its widgets. The window finds the tablet
// both as its current device and through CGlobalData::TabletArray[0], so the fixture fills both
// and clears what that sent. A layout change goes through change(), which only queues work;
// settle() then runs it at a time the test chooses. Several tests also set the fields of screens()
// directly, to put the window in a given state or to see which path a settle took.
platform::DisplayRecord named(uint32_t id, int x, const char *name)
{
    return platform::TestDisplays::display(id, x, 0, 1920, 1080, QString::fromLatin1(name));
}

class WindowScreens : public MappingTest
{
protected:
    void SetUp() override
    {
        MappingTest::SetUp();
        clock.setMs(1000);
        // Clock and queue are in place before the window is constructed, so that work it posts or
        // times lands in the ones the test controls.
        platform::setClock(&clock);
        platform::setManualMainQueue(&queue);
        window = std::make_unique<MainWindow>();
        CGlobalData::TabletArray[0] = tablet.get();
        window->SetCurrentDevice(tablet.get());
        // Drops the commands caused by making the tablet current; the precision test expects an
        // empty list without clearing it itself.
        clearSent();
    }
    void TearDown() override
    {
        // The global pointer goes first, then the window while the test queue and clock are still
        // installed, and the base fixture last.
        CGlobalData::TabletArray[0] = nullptr;
        window.reset();
        platform::setManualMainQueue(nullptr);
        platform::setClock(nullptr);
        MappingTest::TearDown();
    }
    PreferencesMapping *page() { return window->form()->widget_mapping; }
    void change(std::vector<platform::DisplayRecord> layout)
    {
        // The new layout must be in place before the notice, since the handling that follows looks
        // at the displays.
        displays->setLayout(std::move(layout));
        window->ReceviceScreenChangeHandleNoti(0x5201);
    }
    // Runs what the main queue holds that is due `afterMs` from now.
    int settle(int afterMs = 0) { return queue.runDue(clock.monotonicMs() + afterMs); }

    platform::TestClock clock;
    platform::ManualMainQueue queue;
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(WindowScreens, AnUnrecognisedPenDisplayIsNamedByHand)
{
    tablet->m_DeviceAttributes.TabletType = 0x30;
    displays->setLayout({named(1, 0, "Office Monitor"), named(2, 1920, "Studio 24")});
    QSignalSpy lost(window.get(), &MainWindow::TskDisConnect);
    window->EnumDisplay(false);
    EXPECT_GE(lost.count(), 1);
    EXPECT_FALSE(window->form()->DisplaySwitchLabelwidget->isHidden());

    // The user picks the second screen in the menu.
    setMapping(1, QRect(0, 0, 1920, 1080));
    window->show();
    MenuCombox *menu = window->form()->comboBox_mapping_display;
    ASSERT_EQ(menu->menuItems(), (QStringList{"Office Monitor", "Studio 24"}));
    bool picked = false;
    // Queued before the press because the press does not return while the menu is open; the timer
    // fires inside it. `picked` stays false if no popup was active.
    QTimer::singleShot(0, [&] {
        if (auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier,
                              popup->actionGeometry(popup->actions().value(1)).center());
            picked = true;
        }
    });
    QTest::mousePress(menu, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    ASSERT_TRUE(picked);
    // The driver gets the picked screen's rectangle, starting at x 1920, while the stored mapping
    // stays on the first screen as set above.
    const tagTabletConfig sent = lastRecord("tbFx");
    EXPECT_EQ(QRect(sent.SX, sent.SY, sent.SW, sent.SH), QRect(1920, 0, 1920, 1080));
    EXPECT_EQ(mapping(), QRect(0, 0, 1920, 1080));
    EXPECT_EQ(CGlobalData::DisplayContentArray[0].Binding, 2);
    EXPECT_EQ(CGlobalData::DisplayContentArray[0].Width, 1920);

    // Out of range: nothing.
    clearSent();
    // Two screens give menu indexes 0 and 1, so 2 is the first one past the end.
    window->on_mapping_display_IndexChanged(2);
    EXPECT_TRUE(driver.commands().isEmpty());

    // Forgets the earlier signals, so that the count of 0 below speaks for the new layout alone.
    lost.clear();
    displays->setLayout({named(1, 0, "Office Monitor"), named(2, 1920, "Quillmere Pen Display")});
    window->EnumDisplay(false);
    EXPECT_EQ(lost.count(), 0);
    EXPECT_TRUE(window->form()->DisplaySwitchLabelwidget->isHidden());
}

TEST_F(WindowScreens, ThePrecisionRectangleIsStoredInclusive)
{
    window->GetBERect(QRect(QPoint(100, 50), QPoint(1099, 849)));
    EXPECT_TRUE(driver.commands().isEmpty());  // no device in precision mode
    config().PrecisionMode = 1;
    window->GetBERect(QRect(QPoint(100, 50), QPoint(1099, 849)));
    // The four entries are x, y, width and height. Both corners belong to the rectangle, so the
    // width is 1099 - 100 + 1 = 1000 and the height 849 - 50 + 1 = 800.
    EXPECT_EQ(QRect(config().PrecisionRect[0], config().PrecisionRect[1], config().PrecisionRect[2],
                    config().PrecisionRect[3]),
              QRect(100, 50, 1000, 800));
    EXPECT_EQ(lastRecord("tbFF").PrecisionRect[2], 1000);
}

TEST_F(WindowScreens, ARearrangementKeepsTheMappingAndARemovedScreenResetsIt)
{
    displays->setLayout({platform::TestDisplays::display(1, 0, 0, 1920, 1080),
                         platform::TestDisplays::display(2, 1920, 0, 2560, 1440)});
    // Makes the two-screen layout the known one, against which the later changes are judged.
    window->EnumDisplay(true);
    setMapping(2, QRect(1920, 0, 2560, 1440));
    page()->InitTablet(tablet.get(), false);
    ASSERT_EQ(config().ScreenId, 2);

    // Same desktop size, screens swapped: re-initialised without reset.
    window->screens().m_mappingRechecked = false;
    // The desktop is 1920 + 2560 = 4480 wide and 1440 high before and after; only the order
    // differs.
    change({platform::TestDisplays::display(2, 0, 0, 2560, 1440), platform::TestDisplays::display(1, 2560, 0, 1920, 1080)});
    EXPECT_EQ(settle(), 1);
    EXPECT_TRUE(window->screens().m_mappingRechecked);
    EXPECT_EQ(config().ScreenId, 2);
    // ScreenId 2 follows the position in the list and not the display's id: the second entry is
    // now display 1, at x 2560, so the mapping moves there.
    EXPECT_EQ(mapping(), QRect(2560, 0, 1920, 1080));

    // The second screen removed, the first unchanged, nothing stored for one
    // screen: reset to all displays.
    window->screens().m_mappingRechecked = false;
    change({platform::TestDisplays::display(2, 0, 0, 2560, 1440)});
    EXPECT_EQ(settle(), 1);
    // Still false, which shows that the settle took the reset and not the recheck of the step
    // before.
    EXPECT_FALSE(window->screens().m_mappingRechecked);
    // ScreenId 0 stands for all displays, here the single remaining one.
    EXPECT_EQ(config().ScreenId, 0);
    EXPECT_EQ(mapping(), QRect(0, 0, 2560, 1440));
    EXPECT_EQ(page()->form()->comb_screen->count(), 3);
}

TEST_F(WindowScreens, OneAndTwoScreenMappingsAreKeptSideBySide)
{
    // Used with one screen, a portion; then with two, display 2.
    useScreens({QRect(0, 0, 1920, 1080)});
    window->EnumDisplay(true);
    // With one screen, ScreenId 2 lies past the only display and means a portion of it; with two
    // screens the same number means the second display.
    setMapping(2, QRect(100, 100, 800, 600));
    page()->InitTablet(tablet.get(), false);
    // Saved while one screen is present, so the portion is on record before the second screen
    // arrives.
    tablet->SavePreferencesConfig();
    change({platform::TestDisplays::display(1, 0, 0, 1920, 1080), platform::TestDisplays::display(2, 1920, 0, 1920, 1080)});
    settle();
    page()->SetComboxScreenSelect(2);
    const QString key = QString::fromLatin1(kKey);
    // The digit before DeskScreen is the number of screens, so each count has its own record and
    // choosing display 2 leaves the one-screen values alone.
    EXPECT_EQ(dialogpos::ReadInt(key, QStringLiteral("1DeskScreenN")), 2);
    EXPECT_EQ(dialogpos::ReadInt(key, QStringLiteral("1DeskScreenW")), 800);
    EXPECT_EQ(dialogpos::ReadInt(key, QStringLiteral("2DeskScreenN")), 2);
    EXPECT_EQ(dialogpos::ReadInt(key, QStringLiteral("2DeskScreenX")), 1920);

    // Back to one screen: the one-screen portion comes back.
    change({platform::TestDisplays::display(1, 0, 0, 1920, 1080)});
    settle();
    EXPECT_EQ(config().ScreenId, 2);
    EXPECT_EQ(mapping(), QRect(100, 100, 800, 600));
    EXPECT_EQ(page()->form()->comb_screen->currentIndex(), 2);
}

TEST_F(WindowScreens, AfterWakeTheFirstChangeIsIgnoredAndTheSettleWaitsTenSeconds)
{
    window->EnumDisplay(true);
    page()->InitTablet(tablet.get(), false);
    // Sets by hand the state that a sleep and wake would leave: the desktop as it was before, and
    // the wake flag.
    window->screens().m_unionBeforeSleep = CGlobalData::ScreenArray[0];
    window->screens().m_afterWake = true;
    change({platform::TestDisplays::display(1, 0, 0, 1920, 1080), platform::TestDisplays::display(2, 1920, 0, 1920, 1080)});
    EXPECT_EQ(queue.pending(), 0);
    window->ReceviceScreenChangeHandleNoti(0x5201);
    EXPECT_EQ(queue.pending(), 1);
    // With the clock at 1000 the entry is due at 11000, so running up to 10999 finds nothing.
    EXPECT_EQ(settle(9999), 0);
    EXPECT_EQ(settle(10000), 1);
    EXPECT_FALSE(window->screens().m_afterWake);
    // The counter is never reset: a later wake does not skip again.
    window->screens().m_afterWake = true;
    window->ReceviceScreenChangeHandleNoti(0x5201);
    EXPECT_EQ(queue.pending(), 1);
    // While the displays sleep the settle does nothing.
    window->screens().m_displaysAsleep = true;
    // The entry is still taken from the queue and counted, but m_afterWake stays set, whereas the
    // full settle above cleared it.
    EXPECT_EQ(settle(10000), 1);
    EXPECT_TRUE(window->screens().m_afterWake);
    // From the overlay's repaint (product id 0) the settle is at once.
    window->screens().m_displaysAsleep = false;
    window->ReceviceScreenChangeHandleNoti(0);
    // Runs without any added delay although m_afterWake is still set; the product id 0 outweighs
    // the ten-second wait.
    EXPECT_EQ(settle(), 1);
}
