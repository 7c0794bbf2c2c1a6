// Reports from devices played to the real driver, through its notifications,
// the packet entry, the ring and the worker, to the executor: the agent's
// whole input road, with a settings folder whose config.xml gives the front
// application a profile of its own on the tablet.

#include "RealDriverFixture.h"
#include "TabletFixture.h"

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/DataAction.h"
#include "agent/functions/CAction.h"
#include "agent/devicelink/PacketRing.h"
#include "agent/store/GlobalData.h"
#include "platform/Workspace.h"
#include "support/ProcessStateGuard.h"
#include "support/Spin.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>

using namespace quill;
using namespace quill::devicelink;
using quill::test::hex;
using quill::test::spinUntil;

namespace {

struct Window : DeviceLinkReceiver
{
    struct Multi
    {
        tagMultiDriverData data;
        bool onMainThread;
    };
    QList<Multi> multi;
    void ReceivMultiData(CTablet *, const MULTIDRDATA &d, bool, int, const QString &) override
    {
        multi << Multi{d, QThread::currentThread() == qApp->thread()};
    }
};

struct Sink : ActionSink
{
    struct Key
    {
        QString data;
        bool pressed;
        int16_t keyIndex;
    };
    // A lock the thread sanitizer sees whole, also when the worker and the
    // test wait for each other.
    mutable std::mutex lock;
    QList<Key> keys;
    QList<TabletDataEX> remoteKeys;

    void keyFunction(CAction &a, int16_t, int16_t, const char *data, bool pressed, bool) override
    {
        std::lock_guard<std::mutex> l(lock);
        keys << Key{QString::fromUtf8(data), pressed, a.m_MultiData.nKeyIndex};
    }
    void remoteKey(CAction &, const TabletDataEX &record, tagRemote_XMLData *) override
    {
        std::lock_guard<std::mutex> l(lock);
        remoteKeys << record;
    }
    template <typename T>
    T read(const T &field) const
    {
        std::lock_guard<std::mutex> l(lock);
        return field;
    }
};

class PacketEndToEnd : public test::RealDriverTest
{
protected:
    Window received;
    Sink sink;
    platform::TestWorkspace workspace;
    std::unique_ptr<XMLHelp> store;
    PacketWorker worker;
    // Last, so the process-wide state goes back before the members it names go.
    test::ProcessStateGuard processState;

    DeviceLinkReceiver &window() override { return received; }

    void SetUp() override
    {
        const QString folder = env.home() + QStringLiteral("/.Quillmere");
        QDir().mkpath(folder + QStringLiteral("/apps"));
        // The factory settings with one application profile for the tablet.
        QFile::copy(test::sourcePath(QStringLiteral("tests/agent/devicelink/data/config.xml")),
                    folder + QStringLiteral("/config.xml"));
        QFile::copy(test::sourcePath(QStringLiteral("resources/Template.xml")), folder + QStringLiteral("/Template.xml"));
        QFile::setPermissions(folder + QStringLiteral("/config.xml"), QFile::ReadOwner | QFile::WriteOwner);
        store = std::make_unique<XMLHelp>(folder + QStringLiteral("/config.xml"), folder + QStringLiteral("/Template.xml"),
                                          folder + QStringLiteral("/apps/"));
        CGlobalData::g_pxmlHelp = store.get();
        store->LoadApplist();
        workspace.setFrontApplicationPath(QStringLiteral("/usr/bin/krita"));
        platform::setWorkspace(&workspace);
        setActionSink(&sink);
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

    static CTablet *device(int productId)
    {
        for (int slot = 0; slot < kUsedTabletSlots; ++slot)
            if (CTablet *t = CGlobalData::TabletArray[slot]; t && t->m_DeviceAttributes.vend_pid == productId)
                return t;
        return nullptr;
    }
};

TEST_F(PacketEndToEnd, KeysPenAndRemoteReachTheExecutor)
{
    startWithTabletAndRemote();
    MacDriverHandleClass facade;
    ASSERT_TRUE(spinUntil([&] { return device(0x5201) && device(0x5202); }, 15000));
    ASSERT_TRUE(spinUntil([&] { return remoteIsHeard() && isHeard(tablet); }, 15000));

    // The front application has a profile of its own on the tablet.
    CTablet *pen = device(0x5201);
    tagTablet_XMLData *settings = pen->GetTabletXMLData();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(settings->AppConfigs.contains(QStringLiteral("/usr/bin/krita")));

    tablet->sendInputReport(hex("02 F0 01") + QByteArray(61, '\0'));
    tablet->sendInputReport(hex("02 F0 00") + QByteArray(61, '\0'));
    ASSERT_TRUE(spinUntil([&] { return sink.read(sink.keys).size() == 2; }, 10000));
    const QList<Sink::Key> keys = sink.read(sink.keys);
    EXPECT_EQ(keys[0].data, QStringLiteral("krita key 0"));
    EXPECT_TRUE(keys[0].pressed);
    EXPECT_EQ(keys[0].keyIndex, 0);
    EXPECT_EQ(keys[1].data, QStringLiteral("krita key 0"));
    EXPECT_FALSE(keys[1].pressed);
    EXPECT_EQ(keys[1].keyIndex, 0);

    // With the radial menu open the driver passes pen reports on; they are
    // mapped onto the screen table the test fills.
    {
        WorkerHold hold;
        CGlobalData::ScreenArray[0] = QRect(0, 0, 1920, 1080);
        CGlobalData::PrimaryID = 0;
        tagTabletConfig &c = settings->TabletConfig;
        c.ScreenId = 0;
        c.SX = c.SY = 0;
        c.SW = 1920;
        c.SH = 1080;
        c.TX = c.TY = 0;
        c.TW = pen->m_DeviceAttributes.Width;
        c.TH = pen->m_DeviceAttributes.Height;
        c.Orientation = 0;
    }
    facade.sendOpenRadioMenu(true, 0x5201);
    facade.InitBackstageDriver(); // a round trip: the driver has taken the command
    const int before = received.multi.size();
    const uint32_t maxX = pen->m_DeviceAttributes.MaxX, maxY = pen->m_DeviceAttributes.MaxY;
    const uint32_t xs[] = {maxX / 4, maxX / 2, maxX * 3 / 4};
    for (uint32_t x : xs) {
        QByteArray r = hex("02 A0") + QByteArray(62, '\0');
        r[2] = char(x & 0xFF);
        r[3] = char(x >> 8 & 0xFF);
        r[4] = char(maxY / 2 & 0xFF);
        r[5] = char(maxY / 2 >> 8 & 0xFF);
        tablet->sendInputReport(r);
    }
    // The key reports' records may still be on their way in: the pen's
    // follow them.
    auto penRecords = [&] {
        QList<Window::Multi> out;
        for (int i = before; i < received.multi.size(); ++i)
            if (received.multi[i].data.wFlags & 0x01)
                out << received.multi[i];
        return out;
    };
    ASSERT_TRUE(spinUntil([&] { return penRecords().size() >= 3; }, 10000));
    for (int i = 0; i < 3; ++i) {
        const Window::Multi m = penRecords()[i];
        EXPECT_TRUE(m.onMainThread);
        EXPECT_NEAR(m.data.fScreenX, 480.0 * (i + 1), 1.0);
        EXPECT_NEAR(m.data.fScreenY, 540.0, 1.0);
        EXPECT_EQ(m.data.nScreenWidth, 1920);
    }

    // A key of the remote: its own address and the remote's mark.
    const QByteArray remoteId = hex("5c 10 28 bd 52 02");
    remote->sendInputReport(hex("02 F0 01 00 00 00 00 00 00 00 00 00") + remoteId + QByteArray(14, '\0'));
    ASSERT_TRUE(spinUntil([&] { return !sink.read(sink.remoteKeys).isEmpty(); }, 10000));
    const TabletDataEX r = sink.read(sink.remoteKeys).first();
    EXPECT_STREQ(r.DevKey, "M5c1028bd5202");
    EXPECT_EQ(r.wFlags & 0x20, 0x20);
    EXPECT_EQ(r.wFlags & 0x02, 0x02);
    EXPECT_EQ(r.KeyData.CurKey[0], 1);
}

} // namespace
