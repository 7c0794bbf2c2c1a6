/*
 * Puts a fake driver, a recording sleeper and test displays in place of the process-wide services,
 * then runs a MainWindow on them. A test fills driver->devices first and calls openWindow() after
 * that; the devices then stand in CGlobalData::TabletArray, and the helpers read back list rows,
 * tiles and sent reports. The globals hold plain pointers to objects the fixture owns, so
 * TearDown() takes the window down first, then the devices, then the services and the store.
 */
#pragma once
// The real settings window offscreen over the in-process driver: devices
// the driver lists at start, arrivals and removals through the device
// link's own handler, and what reaches the devices.

#include "agent/devicelink/TabletFixture.h"

#include "agent/devicelink/DeviceArrival.h"
#include "agent/pages/devices/HomePenInfoWidget.h"
#include "agent/pages/devices/PentabletWidget.h"
#include "agent/pages/remote/RemoteWidget.h"
#include "agent/shell/MainWindow.h"
#include "common/DeviceKey.h"
#include "common/DeviceTable.h"
#include "platform/TestDisplays.h"

#include "quillmere_shell_autogen/include/ui_MainWindow.h"

#include <QListWidget>
#include <QSettings>
#include <QTabWidget>

#include <memory>

namespace quill::test {

class DeviceWindowTest : public StoreTest
{
protected:
    std::unique_ptr<FakeDriver> driver;
    RecordingSleeper pauses;
    platform::TestDisplays displays;
    std::unique_ptr<MainWindow> window;
    // Taken from window->form(), so it has to be set again whenever the window is replaced.
    Ui::MainWindow *ui = nullptr;

    void SetUp() override
    {
        StoreTest::SetUp();
        CGlobalData::g_pxmlHelp = store.get();
        driver = std::make_unique<FakeDriver>();
        pauses.driver = driver.get();
        devicelink::setSleeper(&pauses);
        platform::setDisplays(&displays);
    }

    void TearDown() override
    {
        window.reset();
        // Taken by reference, so the global slot itself becomes null and the next test finds no
        // stale device; deleting an empty slot does nothing.
        for (CTablet *&slot : CGlobalData::TabletArray) {
            delete slot;
            slot = nullptr;
        }
        platform::setDisplays(nullptr);
        devicelink::setSleeper(nullptr);
        driver.reset();
        CGlobalData::g_pxmlHelp = nullptr;
        StoreTest::TearDown();
    }

    void openWindow()
    {
        // The new window is constructed before the assignment destroys an old one. A test that
        // reopens calls window.reset() first, so that two never exist together.
        window = std::make_unique<MainWindow>();
        ui = window->form();
        window->show();
    }

    // The window on a dongle alone (`dongleKey`, slot 0), which then reports
    // the pen tablet paired to it (`tabletKey`, connected); that tablet's
    // summary.
    tagDeviceInfo openOnDongleWithPairedTablet(const char *dongleKey, const char *tabletKey)
    {
        driver->devices = {listedDevice(1, 0x5211, dongleKey, "dongle", 0x80)};
        openWindow();
        tagDeviceInfo paired = deviceInfo(tabletKey, 0x12);
        paired.bConnect = true;
        CTablet *dongle = CGlobalData::TabletArray[0];
        // An ASSERT cannot be used in a function that returns a value, hence EXPECT and the guard
        // below.
        EXPECT_NE(dongle, nullptr);
        if (dongle) {
            EXPECT_TRUE(dongle->AddDevice(paired));
        }
        return paired;
    }

    // The device link's own arrival (state 1) or removal (state 2).
    void notify(const char *path, int state, const char *key)
    {
        // The handler is given a writable buffer, so the path is copied into one that lives
        // through the call.
        QByteArray p(path);
        devicelink::ReceiveTabletAddRemoveDeviceNotification(*window, p.data(), state, key);
    }

    QStringList listTexts() const
    {
        QStringList out;
        for (int i = 0; i < ui->listWidget_left->count(); ++i) {
            QListWidgetItem *e = ui->listWidget_left->item(i);
            // The divider is tested first, so it reads "|" even when hidden; a hidden row "Pen"
            // reads "-Pen".
            out << (e == window->dividerItem() ? QStringLiteral("|") : e->isHidden() ? QStringLiteral("-") + e->text() : e->text());
        }
        return out;
    }

    QStringList tileIcons() const
    {
        QStringList out;
        for (HomePenInfoWidget *t : {ui->widget_home_1, ui->widget_home_2, ui->widget_home_3, ui->widget_home_4,
                                     ui->widget_home_5, ui->widget_home_6, ui->widget_home_7, ui->widget_home_8})
            if (!t->isHidden())
                out << t->icon().section(QLatin1Char('/'), -1);
        return out;
    }

    QList<SentReport> reportsTo(const char *key) const
    {
        QList<SentReport> out;
        for (const SentReport &r : sentReports(*driver))
            if (r.key == key)
                out << r;
        return out;
    }
};

} // namespace quill::test
