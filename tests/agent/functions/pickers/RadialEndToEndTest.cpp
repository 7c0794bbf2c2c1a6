// The radial menu with the real driver and a simulated pen tablet: while the
// driver passes pen reports on to the agent, the menu's close button ends
// that (the settings window's own count is its end-to-end test).

#include "tests/agent/devicelink/RealDriverFixture.h"

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/DataAction.h"
#include "agent/functions/pickers/RadialDialog.h"
#include "agent/devicelink/PacketRing.h"
#include "agent/store/GlobalData.h"
#include "agent/store/XMLHelp.h"
#include "platform/Workspace.h"
#include "tests/agent/devicelink/TabletFixture.h"
#include "support/ProcessStateGuard.h"
#include "support/SampleDevices.h"
#include "support/Spin.h"

#include <QDir>
#include <QPushButton>

using namespace quill;
using namespace quill::devicelink;
using quill::test::spinUntil;

namespace {

struct Window : DeviceLinkReceiver
{
    int pen = 0;
    int keys = 0;
    void ReceivMultiData(CTablet *, const MULTIDRDATA &d, bool, int, const QString &) override
    {
        if (d.wFlags & 0x01)
            ++pen;
        if (d.wFlags & 0x02)
            ++keys;
    }
};

class RadialEndToEnd : public test::RealDriverTest
{
protected:
    Window received;
    platform::TestWorkspace workspace;
    std::unique_ptr<XMLHelp> store;
    PacketWorker worker;
    tagRadialSetNode set;
    // Last, so the process-wide state goes back before the members it names go.
    test::ProcessStateGuard processState;

    DeviceLinkReceiver &window() override { return received; }

    void SetUp() override
    {
        const QString folder = env.home() + QStringLiteral("/.Quillmere");
        QDir().mkpath(folder + QStringLiteral("/apps"));
        for (const QString &name : {QStringLiteral("config.xml"), QStringLiteral("Template.xml")}) {
            QFile::copy(test::sourcePath(QStringLiteral("resources/") + name), folder + QLatin1Char('/') + name);
            QFile::setPermissions(folder + QLatin1Char('/') + name, QFile::ReadOwner | QFile::WriteOwner);
        }
        store = std::make_unique<XMLHelp>(folder + QStringLiteral("/config.xml"), folder + QStringLiteral("/Template.xml"),
                                          folder + QStringLiteral("/apps/"));
        CGlobalData::g_pxmlHelp = store.get();
        store->LoadApplist();
        platform::setWorkspace(&workspace);
        RealDriverTest::SetUp();
        worker = StartPacketWorker(received);
    }

    void TearDown() override
    {
        EXPECT_TRUE(StopPacketWorker(worker));
        RealDriverTest::TearDown();
        for (int slot = 0; slot < kUsedTabletSlots; ++slot) {
            delete CGlobalData::TabletArray[slot];
            CGlobalData::TabletArray[slot] = nullptr;
        }
    }

    int slotOf(int productId) const
    {
        for (int slot = 0; slot < kUsedTabletSlots; ++slot)
            if (CTablet *t = CGlobalData::TabletArray[slot]; t && t->m_DeviceAttributes.vend_pid == productId)
                return slot;
        return -1;
    }

    int penReportsThrough()
    {
        return test::penReportsPassedOn(*tablet, [this] { return received.pen; }, [this] { return received.keys; });
    }

    void closeWithTheButton(int slot)
    {
        RadialDialog menu;
        menu.SetTabletId(slot);
        menu.Init(&set);
        menu.findChild<QPushButton *>(QStringLiteral("BtnClose"))->click();
        EXPECT_FALSE(menu.isVisible());
        MacDriverHandleClass().InitBackstageDriver(); // a round trip: the driver has what was sent
    }
};

TEST_F(RadialEndToEnd, TheCloseButtonEndsTheForwardingOfPenReports)
{
    tablet = plug("5201");
    MacDriverHandleClass().InitKeyEvent();
    startDriver();
    // Served by the agent and heard by the driver, in either order.
    ASSERT_TRUE(spinUntil([&] { return slotOf(0x5201) >= 0 && isHeard(tablet); }, 60000));
    const int slot = slotOf(0x5201);

    EXPECT_EQ(penReportsThrough(), 0); // nothing asked for them yet

    MacDriverHandleClass facade;
    facade.sendOpenRadioMenu(true, 0x5201);
    facade.InitBackstageDriver();
    EXPECT_EQ(penReportsThrough(), 3);

    // Without the settings window the close tells the driver at once.
    closeWithTheButton(slot);
    EXPECT_EQ(penReportsThrough(), 0);
}

} // namespace
