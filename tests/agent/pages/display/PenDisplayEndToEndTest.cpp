// The colour tab with the real driver on a private session bus and a
// simulated pen display: what APPLY writes to the display, and what the
// page does with the display's own report of another preset.

#include "agent/devicelink/RealDriverFixture.h"
#include "agent/pages/WindowDriverFixture.h"

#include "agent/devicelink/CTablet.h"
#include "agent/shell/MainWindow.h"
#include "platform/TestDisplays.h"
#include "support/Spin.h"

#include "quillmere_shell_autogen/include/ui_MainWindow.h"

#include <QApplication>
#include <QButtonGroup>
#include <QVBoxLayout>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

using namespace quill;
using namespace quill::test;

namespace {

class PenDisplayEndToEnd : public WindowDriverTest
{
protected:
    std::unique_ptr<platform::VirtualHidDevice> device;
    QList<QByteArray> written;

    // The pen display plugged in, the driver started, the window made; the
    // display is the window's current device once its settings are loaded.
    CTablet *start()
    {
        device = std::make_unique<platform::VirtualHidDevice>(sampleDevice("520A"));
        QObject::connect(device.get(), &platform::VirtualHidDevice::outputReport,
                         [this](const QByteArray &r) { written << r; });
        EXPECT_TRUE(device->plugIn(hidDir.path(), QStringLiteral("520A")));
        EXPECT_TRUE(startDriver(driver, driverEnvironment(hidDir.path())));
        window = std::make_unique<MainWindow>();
        CTablet *display = nullptr;
        spinUntil([&] {
            CTablet *current = window->CurrentDevice();
            if (current && current->m_nPid == 0x520A && current->GetTabletXMLData())
                display = current;
            return display != nullptr;
        }, 20000);
        // The driver hears the display once it has switched it on.
        spinUntil([&] {
            for (const QByteArray &r : written)
                if (r.startsWith(QByteArray::fromHex("02B004")))
                    return true;
            return false;
        }, 10000);
        return display;
    }

    QList<QByteArray> pictureCommands() const
    {
        QList<QByteArray> out;
        for (const QByteArray &r : written)
            if (r.startsWith(QByteArray::fromHex("02B5")) && r.size() >= 8)
                out << r.left(8);
        return out;
    }
};

} // namespace

TEST_F(PenDisplayEndToEnd, ApplyReachesTheDisplayAndItsOwnPresetOnlyMovesTheMarker)
{
    CTablet *display = start();
    ASSERT_NE(display, nullptr);
    Ui::MainWindow *ui = window->form();
    ui->PreferColorListView->setCurrentRow(6);

    // APPLY, and the confirmation closed by OK.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [] {
        if (QWidget *box = QApplication::activeModalWidget())
            if (auto *ok = box->findChild<QPushButton *>(QStringLiteral("ApplyAPP_ok")))
                ok->click();
    });
    poll.start(5);
    ui->RgbAppliedBtn7->click();
    poll.stop();
    ASSERT_TRUE(spinUntil([&] { return pictureCommands().contains(QByteArray::fromHex("02B5010101000900")); }, 10000));

    // The display reports sRGB chosen on its own buttons.
    const int before = written.size();
    QByteArray status = QByteArray::fromHex("02B500010100") + QByteArray(1, char(2));
    status.resize(64);
    ASSERT_GT(device->sendInputReport(status), 0);
    ASSERT_TRUE(spinUntil([&] { return display->m_nColorPreset == 2; }, 10000));
    ASSERT_TRUE(spinUntil([&] { return ui->PreferColorListView->currentRow() == 1; }, 5000));
    EXPECT_FALSE(window->findChild<QWidget *>(QStringLiteral("RgbAppliedBtnDis2"))->isHidden());
    EXPECT_TRUE(window->findChild<QWidget *>(QStringLiteral("RgbAppliedBtnDis7"))->isHidden());
    spinFor(200);
    EXPECT_EQ(written.size(), before) << "the page sends nothing back";
}

// A pen display the driver serves when the agent starts: the window's first
// view lists the screens in the display-switch boxes, with no change of the
// displays to fill them.
TEST_F(PenDisplayEndToEnd, TheDisplaySwitchBoxesAreFilledOnTheFirstView)
{
    device = std::make_unique<platform::VirtualHidDevice>(sampleDevice("520A"));
    ASSERT_TRUE(device->plugIn(hidDir.path(), QStringLiteral("520A")));
    ASSERT_NO_FATAL_FAILURE(startDriverServing(1, driverEnvironment(hidDir.path())));

    window = std::make_unique<MainWindow>();
    CTablet *current = window->CurrentDevice();
    ASSERT_TRUE(current && current->m_nPid == 0x520A) << "the window found no pen display as it started";
    QButtonGroup *group = window->displaySwitchGroup();
    ASSERT_EQ(group->buttons().size(), CGlobalData::ScreenNum + 1);
    EXPECT_EQ(group->button(1)->text(), QStringLiteral("Display 1"));
    EXPECT_EQ(group->button(0)->objectName(), QStringLiteral("DisplaySwitchCheckBox4"));
    EXPECT_EQ(window->displaySwitchLayout()->indexOf(group->button(0)), CGlobalData::ScreenNum);
}
