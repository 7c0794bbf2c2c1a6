// The window with the real driver on a private session bus and simulated
// devices: a tablet and a dongle at start, a product the agent has no row
// for, and the tablet unplugged.

#include "agent/pages/WindowDriverFixture.h"

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/MacDriverHandleClass.h"
#include "agent/pages/devices/HomePenInfoWidget.h"
#include "agent/pages/devices/PentabletWidget.h"
#include "agent/pages/remote/RemoteWidget.h"
#include "agent/shell/MainWindow.h"
#include "agent/widgets/QPrefenceItemWidget.h"
#include "common/DeviceTable.h"
#include "platform/DBusAppleEvents.h"
#include "platform/DBusNotificationCenter.h"
#include "platform/TestDisplays.h"
#include "platform/VirtualHidDevice.h"
#include "support/PrivateBus.h"
#include "support/Programs.h"
#include "support/SampleDevices.h"
#include "support/Spin.h"

#include "quillmere_shell_autogen/include/ui_MainWindow.h"

#include <QListWidget>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>

#include <map>
#include <memory>

using namespace quill;
using namespace quill::test;

namespace {

// Plugs simulated devices into the directory the real driver watches and keeps what the driver
// writes to them, so that a test can follow the way from the window through the driver to the
// device and back.
class DevicesEndToEnd : public WindowDriverTest
{
protected:
    // Owns the plugged devices by product id; a second plug() of the same product replaces the
    // first device.
    std::map<QString, std::unique_ptr<platform::VirtualHidDevice>> devices;
    // The reports each product got, in order of arrival. Unplugging does not empty it, so a check
    // sees everything since the test began.
    std::map<QString, QList<QByteArray>> written;

    // Returns void because ASSERT_TRUE can only be used in such a function. A device that fails to
    // plug in is destroyed here and not entered in the map.
    void plug(const char *productId)
    {
        const QString name = QLatin1String(productId);
        auto device = std::make_unique<platform::VirtualHidDevice>(sampleDevice(productId));
        // Connected before plugIn(), so that the first report the driver writes is noted too.
        QObject::connect(device.get(), &platform::VirtualHidDevice::outputReport,
                         [this, name](const QByteArray &r) { written[name] << r; });
        ASSERT_TRUE(device->plugIn(hidDir.path(), name));
        devices[name] = std::move(device);
    }

    // True when one of the reports begins with the given bytes: "02B801" matches any report
    // starting 02 B8 01. A product without reports gets an empty list from the map and the answer
    // is false.
    bool received(const char *productId, const char *hexStart)
    {
        for (const QByteArray &r : written[QLatin1String(productId)])
            if (r.startsWith(QByteArray::fromHex(hexStart)))
                return true;
        return false;
    }

    // Hidden tiles are left out, so an index counts visible tiles and not positions on the page.
    // Of an icon's path only the part after the last slash is kept.
    QStringList tiles() const
    {
        Ui::MainWindow *ui = window->form();
        QStringList out;
        for (HomePenInfoWidget *t : {ui->widget_home_1, ui->widget_home_2, ui->widget_home_3, ui->widget_home_4})
            if (!t->isHidden())
                out << t->icon().section(QLatin1Char('/'), -1);
        return out;
    }
};

} // namespace

TEST_F(DevicesEndToEnd, ATabletAndADongleAtStartThenTheTabletUnplugged)
{
    // All three are plugged before the driver starts, so the window finds them at start and not as
    // arrivals.
    plug("5201");
    plug("5211");
    plug("5205");
    // The driver serves all three, the unknown product included; it is the agent that leaves
    // 0x5205 out.
    ASSERT_NO_FATAL_FAILURE(startDriverServing(3, driverEnvironment(hidDir.path())));
    window = std::make_unique<MainWindow>();
    window->show();
    Ui::MainWindow *ui = window->form();

    // The slots are looked up by product id, because the order in which the real driver lists the
    // devices is not fixed here.
    int tabletSlot = -1, dongleSlot = -1, objects = 0;
    for (int slot = 0; slot < kUsedTabletSlots; ++slot) {
        if (CTablet *t = CGlobalData::TabletArray[slot]) {
            ++objects;
            if (t->m_nPid == 0x5201)
                tabletSlot = slot;
            if (t->m_nPid == 0x5211)
                dongleSlot = slot;
        }
    }
    EXPECT_EQ(objects, 2); // 0x5205 gets none
    ASSERT_GE(tabletSlot, 0);
    ASSERT_GE(dongleSlot, 0);
    CTablet *tablet = CGlobalData::TabletArray[tabletSlot];
    EXPECT_EQ(window->CurrentDevice(), tablet);
    ASSERT_EQ(window->devicePages().size(), 1);
    EXPECT_EQ(ui->tabWidget->widget(1), window->devicePages()[0]);
    EXPECT_EQ(window->pageOf(ui->listWidget_left->item(1)), window->devicePages()[0]);
    // value() answers an empty string when there are too few tiles, so a missing tile fails the
    // check instead of ending the program.
    EXPECT_EQ(tiles().value(1), QStringLiteral("Thin Pen.png"));
    EXPECT_EQ(tiles().value(2), QStringLiteral("Large Pen.png"));
    EXPECT_TRUE(tiles().value(0).startsWith(QStringLiteral("Home_PenTablet")));
    // The report passes through another process before it reaches the device, so it has to be
    // waited for.
    EXPECT_TRUE(spinUntil([&] { return received("5211", "02B801"); }, 10000));
    // Once the dongle has its report, this leaves time for one wrongly sent to 0x5205 to arrive
    // before its absence is checked.
    spinFor(100);
    EXPECT_TRUE(written[QStringLiteral("5205")].isEmpty() || !received("5205", "02B8"));

    devices[QStringLiteral("5201")]->unplug();
    // The agent hears of the unplugging from the driver, some time later. Only the page is waited
    // for: the slot, tiles, entry and picker must be cleared by the time it is gone.
    ASSERT_TRUE(spinUntil([&] { return window->devicePages().isEmpty(); }, 10000));
    EXPECT_EQ(CGlobalData::TabletArray[tabletSlot], nullptr);
    EXPECT_EQ(window->CurrentDevice(), nullptr);
    EXPECT_TRUE(tiles().isEmpty());
    EXPECT_EQ(ui->listWidget_left->currentItem(), window->homeItem());
    EXPECT_TRUE(ui->preference_items->models().isEmpty());
    // The pen's item itself survives; an item that is in no list answers null here.
    EXPECT_EQ(window->largePenItem()->listWidget(), nullptr);
}

// Each kind of device unplugged and plugged back again and again while the
// agent runs, its own page open before every unplug: it is served and
// listed after every return.
TEST_F(DevicesEndToEnd, EveryKindOfDeviceIsListedAfterEachOfManyPlugCycles)
{
    // The driver starts with no device, so each one in this test arrives while the agent runs.
    ASSERT_NO_FATAL_FAILURE(startDriverServing(0, driverEnvironment(hidDir.path())));
    window = std::make_unique<MainWindow>();
    window->show();
    Ui::MainWindow *ui = window->form();

    const struct
    {
        const char *name;
        const char *product;
        bool remote;
        bool withoutPenArea; // the driver then reports vendor id 0
    } kinds[] = {
        {"pen display", "520A", false, false},
        {"pen display seen without its pen area", "520C", false, true},
        {"pen tablet", "5201", false, false},
        {"remote", "5202", true, false},
    };
    // Four kinds with 20 cycles each make 80 arrivals and departures in one run of the agent and
    // driver.
    constexpr int kCycles = 20;
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.name);
        // A copy for this kind, so clearing the width below does not affect the next one.
        platform::VirtualDeviceIdentity identity = sampleDevice(kind.product);
        if (kind.withoutPenArea) {
            std::vector<uint8_t> &parameters = identity.strings[kDescriptorTabletParameters];
            // The highest index cleared below is 15, so 16 bytes must be there.
            ASSERT_GE(parameters.size(), 16u);
            for (size_t i : {2, 3, 14, 15}) // the width's four bytes
                parameters[i] = 0;
        }
        // The product id is written in hex: "520A" becomes 21002, the number m_nPid is compared
        // with.
        const int productId = QByteArray(kind.product).toInt(nullptr, 16);
        // The device's page, when it is listed.
        auto page = [&]() -> QWidget * {
            // Looked up on every call, since each return of the device makes a new object.
            CTablet *served = nullptr;
            for (CTablet *t : CGlobalData::TabletArray)
                if (t && t->m_nPid == productId)
                    served = t;
            if (!served)
                return nullptr;
            // Exactly one page is asked for, so a page left over from an earlier cycle makes the
            // answer null and the wait below fails.
            if (kind.remote)
                return window->remotePages().size() == 1 ? window->remotePages()[0] : nullptr;
            const QList<PentabletWidget *> &pages = window->devicePages();
            // The page must also belong to the object now in the slots, not to one from before the
            // last unplug.
            return pages.size() == 1 && pages[0]->GetWidgetTablet() == served ? pages[0] : nullptr;
        };
        for (int cycle = 0; cycle < kCycles; ++cycle) {
            auto device = std::make_unique<platform::VirtualHidDevice>(identity);
            ASSERT_TRUE(device->plugIn(hidDir.path(), QLatin1String(kind.product)));
            ASSERT_TRUE(spinUntil([&] { return page() != nullptr; }, 10000)) << "cycle " << cycle;
            // Searched for again in each cycle, because the entry goes away with the device.
            QListWidgetItem *entry = nullptr;
            for (int row = 0; row < ui->listWidget_left->count() && !entry; ++row)
                if (window->pageOf(ui->listWidget_left->item(row)) == page())
                    entry = ui->listWidget_left->item(row);
            ASSERT_NE(entry, nullptr) << "cycle " << cycle;
            // Opens the device's own page, so the unplug below removes the page that is on show.
            window->onTurnHomeClickedWidget(entry);
            EXPECT_EQ(ui->tabWidget->currentWidget(), page()) << "cycle " << cycle;
            if (!kind.remote) {
                EXPECT_FALSE(tiles().isEmpty()) << "cycle " << cycle;
            }

            device->unplug();
            // All slots must be empty before the next cycle, or page() could find this cycle's
            // object and take the device for returned too early.
            ASSERT_TRUE(spinUntil([&] {
                for (CTablet *t : CGlobalData::TabletArray)
                    if (t)
                        return false;
                return page() == nullptr;
            }, 10000)) << "cycle " << cycle;
        }
    }
}

// A pen display and a pen tablet, both there at start or the second plugged
// while the agent runs, in either order: the first opening of Preferences
// shows the current device, its page, its button chosen in the picker and,
// on a pen display's page, its name as the heading.
TEST_F(DevicesEndToEnd, PreferencesShowsTheCurrentDeviceUnderItsOwnName)
{
    const struct
    {
        const char *first, *second;
        bool secondWhileRunning;
    } cases[] = {
        {"520A", "5201", false},
        {"5201", "520A", false},
        {"520A", "5201", true},
        {"5201", "520A", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second + (c.secondWhileRunning ? " while running" : " at start"));
        plug(c.first);
        if (!c.secondWhileRunning)
            plug(c.second);
        // The number to wait for is that of the devices plugged so far: one when the second comes
        // later, otherwise two.
        ASSERT_NO_FATAL_FAILURE(startDriverServing(c.secondWhileRunning ? 1 : 2, driverEnvironment(hidDir.path())));
        window = std::make_unique<MainWindow>();
        window->show();
        if (c.secondWhileRunning) {
            // The first device must have its page before the second is plugged, or the order of
            // arrival would be left to chance.
            ASSERT_TRUE(spinUntil([&] { return window->devicePages().size() == 1; }, 20000));
            plug(c.second);
        }
        ASSERT_TRUE(spinUntil([&] { return window->devicePages().size() == 2; }, 20000));
        Ui::MainWindow *ui = window->form();

        window->onTurnHomeClickedWidget(window->preferencesItem());
        CTablet *shown = window->CurrentDevice();
        ASSERT_NE(shown, nullptr);
        // Finds the current device's place among the pages; -1 stays when no page belongs to it.
        int page = -1;
        for (int i = 0; i < window->devicePages().size(); ++i)
            if (window->devicePages()[i]->GetWidgetTablet() == shown)
                page = i;
        ASSERT_GE(page, 0);
        // The picker counts from 1 and the pages from 0, so the page at index 1 goes with button
        // 2.
        EXPECT_EQ(ui->preference_items->currentNumber(), page + 1) << "the picker names another device";
        const bool penDisplay = isPenDisplayClass(uint8_t(shown->m_DeviceAttributes.TabletType));
        // Index 1 of the stack is the pen display's page and 0 the pen tablet's.
        EXPECT_EQ(ui->stackedWidget->currentIndex(), penDisplay ? 1 : 0) << "another kind of device's page";
        if (penDisplay) {
            // The stored name goes through CustomNameText() first, so the heading is compared with
            // that result and not with the raw name.
            EXPECT_EQ(ui->DisplayNameLabel->text(),
                      CGlobalData::CustomNameText(QString::fromUtf8(shown->GetTabletXMLData()->Name)));
        }

        // The window goes first, because its pages point at the tablets deleted below. The driver
        // is ended and waited for before the devices go, so the next case starts its own with only
        // its own devices plugged.
        window.reset();
        driver.kill();
        driver.waitForFinished(3000);
        devices.clear();
        // Taken by reference, so that the null is written into the array itself and the next case
        // does not meet a deleted object.
        for (CTablet *&slot : CGlobalData::TabletArray) {
            delete slot;
            slot = nullptr;
        }
    }
}
