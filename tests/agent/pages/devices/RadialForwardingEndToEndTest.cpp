// The radial menu and the diagnostic window share the driver's forwarding of
// pen reports, with the real window and the real driver on a private bus: the
// menu's close leaves the forwarding to the diagnostic window, whose close
// then ends it.

#include "agent/pages/WindowDriverFixture.h"

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/MacDriverHandleClass.h"
#include "agent/functions/pickers/RadialDialog.h"
#include "agent/pages/devices/ActionMessages.h"
#include "agent/pages/profiles/DiagnosisFunction.h"
#include "agent/shell/MainWindow.h"
#include "platform/VirtualHidDevice.h"
#include "support/Programs.h"
#include "support/SampleDevices.h"
#include "support/Spin.h"

#include <QPushButton>
#include <QTimer>

#include <memory>

using namespace quill;
using namespace quill::test;

namespace {

// The real window, counting what it tells the driver about the forwarding
// and the pen records that reach it while the diagnostic window is open.
class CountingWindow : public MainWindow
{
public:
    QList<bool> forwarding;
    int penRecords = 0;
    int penToDiagnosis = 0;
    int keys = 0;

    void ReceivMultiData(CTablet *device, const MULTIDRDATA &record, bool eraser, int pen,
                         const QString &key) override
    {
        if (record.wFlags & 0x01) {
            ++penRecords;
            if (diagnosisWindow())
                ++penToDiagnosis;
        }
        if (record.wFlags & 0x02)
            ++keys;
        MainWindow::ReceivMultiData(device, record, eraser, pen, key);
    }

protected:
    void sendPenDataForwarding(bool on) override
    {
        forwarding << on;
        MainWindow::sendPenDataForwarding(on);
    }
};

class RadialForwardingEndToEnd : public WindowDriverTest
{
protected:
    int channelSwitches = 0; // outlives `tablet`, whose signal counts here
    std::unique_ptr<platform::VirtualHidDevice> tablet;
    CountingWindow *counting = nullptr;

    int penReportsThrough()
    {
        return penReportsPassedOn(*tablet, [this] { return counting->penRecords; }, [this] { return counting->keys; });
    }
};

} // namespace

TEST_F(RadialForwardingEndToEnd, TheMenusCloseLeavesTheForwardingToTheDiagnosticWindow)
{
    tablet = std::make_unique<platform::VirtualHidDevice>(sampleDevice("5201"));
    ASSERT_TRUE(tablet->plugIn(hidDir.path(), QStringLiteral("5201")));
    QObject::connect(tablet.get(), &platform::VirtualHidDevice::outputReport, [this](const QByteArray &report) {
        channelSwitches += report.startsWith(QByteArray::fromHex("02B004"));
    });
    ASSERT_NO_FATAL_FAILURE(startDriverServing(1, driverEnvironment(hidDir.path())));
    auto owned = std::make_unique<CountingWindow>();
    counting = owned.get();
    window = std::move(owned);
    window->show();
    CTablet *device = window->CurrentDevice();
    ASSERT_NE(device, nullptr);
    const int slot = device->m_nIndex;

    // Listed is not yet heard: the driver takes the tablet's reports only
    // from its channel switch on, some 0.8 s after the arrival; a burst
    // played before that is lost, not late.
    ASSERT_TRUE(spinUntil([this] { return channelSwitches > 0; }, 10000));

    bool ran = false;
    QTimer::singleShot(0, [&] {
        DiagnosisFunction *diagnosis = window->diagnosisWindow();
        ASSERT_NE(diagnosis, nullptr);
        const std::shared_ptr<void> closeAtTheEnd(nullptr, [diagnosis](void *) { diagnosis->accept(); });
        ran = true;
        devicelink::MacDriverHandleClass().InitBackstageDriver(); // a round trip: the driver has all that was sent
        EXPECT_EQ(counting->forwarding, QList<bool>{true});
        EXPECT_EQ(penReportsThrough(), 3);

        window->ReceivActionMsg(slot, pages::kMsgRadialMenu, 0);
        RadialDialog *menu = window->radialMenu();
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(menu->isVisible());
        menu->findChild<QPushButton *>(QStringLiteral("BtnClose"))->click();
        ASSERT_FALSE(menu->isVisible());
        devicelink::MacDriverHandleClass().InitBackstageDriver(); // a round trip: the driver has all that was sent
        EXPECT_EQ(counting->forwarding, QList<bool>{true});
        const int before = counting->penToDiagnosis;
        EXPECT_EQ(penReportsThrough(), 3); // still on for the diagnostic window
        EXPECT_EQ(counting->penToDiagnosis - before, 3);
    });
    window->onDiagnosisFun();
    ASSERT_TRUE(ran);
    EXPECT_EQ(counting->forwarding, (QList<bool>{true, false})); // 'tbFd' 0 once
    devicelink::MacDriverHandleClass().InitBackstageDriver();
    EXPECT_EQ(window->penDataForwardingUsers(), 0);
    EXPECT_EQ(penReportsThrough(), 0);
}
