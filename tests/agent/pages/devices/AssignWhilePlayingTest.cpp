// The key page and the pen page of the real window assign a tablet's keys
// and pen buttons again and again while the packet worker plays that
// tablet's presses and releases: the worker copies an assignment only under
// the lock the pages write it under (a build with the thread sanitizer
// judges that), and every release lets go of the function its press played,
// not of the one assigned since.

#include "WindowFixture.h"

#include "agent/devicelink/PacketEntry.h"
#include "agent/devicelink/PacketRing.h"
#include "agent/functions/CAction.h"
#include "agent/functions/pickers/KeyCombox.h"
#include "support/Spin.h"

#include <QApplication>
#include <QTest>

#include <mutex>

using namespace quill;
using namespace quill::test;

namespace {

constexpr const char *kTablet = "M5c1028bd5201";
constexpr int kProductId = 0x5201;

// What the worker plays, in order: a lock the thread sanitizer sees whole.
struct PlayedSink : ActionSink
{
    mutable std::mutex lock;
    QList<QPair<QString, bool>> played;

    void keyFunction(CAction &, int16_t, int16_t, const char *data, bool pressed, bool) override
    {
        std::lock_guard<std::mutex> l(lock);
        played << qMakePair(QString::fromUtf8(data), pressed);
    }
    QList<QPair<QString, bool>> soFar() const
    {
        std::lock_guard<std::mutex> l(lock);
        return played;
    }
};

class AssignWhilePlaying : public DeviceWindowTest
{
protected:
    PlayedSink sink;

    void SetUp() override
    {
        DeviceWindowTest::SetUp();
        setActionSink(&sink);
    }
    void TearDown() override
    {
        DeviceWindowTest::TearDown();
        setActionSink(nullptr);
    }

    static void feed(const QByteArray &report)
    {
        QByteArray copy = report;
        devicelink::ReceviceTabletHotKeyData(reinterpret_cast<unsigned char *>(copy.data()), copy.size(), kProductId,
                                             kTablet);
    }
};

} // namespace

TEST_F(AssignWhilePlaying, EveryReleaseLetsGoOfWhatItsPressPlayed)
{
    // The pen's extent and pressure too, so that its reports are placed.
    FakeDevice tablet = listedDevice(1, kProductId, kTablet, "tablet", 0x12);
    tablet.fill = [listed = tablet.fill](tagDeviceAttributes &a) {
        listed(a);
        a.MaxX = 32767;
        a.MaxY = 18000;
        a.MaxPressure = 8191;
    };
    driver->devices = {tablet};
    openWindow();
    ASSERT_EQ(window->devicePages().size(), 1);
    // The selectors of key 1 and of the large pen's middle button, whose
    // picks the pages take.
    KeyCombox *keySelector = window->devicePages()[0]->findChild<KeyCombox *>(QStringLiteral("PenDisplayLeftCMB"));
    KeyCombox *buttonSelector = ui->LargePenBottomCMB_middle;
    ASSERT_NE(keySelector, nullptr);
    QApplication::setActiveWindow(window.get());
    QTest::qWait(10);
    window->UpdateTabletPENUIByAppChange();
    ASSERT_NE(window->CurrentPenProfile(), nullptr);

    // Key 1 and the large pen's middle button (report bit 2) go down and up
    // while the pages give each a new function between press and release.
    const QByteArray keyDown = hex("02 F0 01") + QByteArray(29, '\0');
    const QByteArray keyUp = hex("02 F0 00") + QByteArray(29, '\0');
    const QByteArray buttonDown = hex("02 A4 00 10 00 10 00 00 00 00");
    const QByteArray buttonUp = hex("02 A0 00 10 00 10 00 00 00 00");
    constexpr int kRounds = 200;
    for (int n = 0; n < kRounds; ++n) {
        const QString keyData = QStringLiteral("2|K%1|k|40:%1").arg(n);
        const QString buttonData = QStringLiteral("2|B%1|b|11:%1").arg(n);
        emit keySelector->KeyComBoxChange(2, 2, keyData);
        emit buttonSelector->KeyComBoxChange(2, 2, buttonData);
        feed(keyDown);
        feed(buttonDown);
        emit keySelector->KeyComBoxChange(2, 2, keyData + QStringLiteral(" anew"));
        emit buttonSelector->KeyComBoxChange(2, 2, buttonData + QStringLiteral(" anew"));
        feed(keyUp);
        feed(buttonUp);
        if (n % 20 == 0)
            QCoreApplication::processEvents();
    }
    ASSERT_TRUE(spinUntil([&] { return sink.soFar().size() >= 4 * kRounds && devicelink::PacketsAllTaken(); },
                          30000))
        << sink.soFar().size();

    // Each release lets go of a function held by its press (the worker takes
    // the assignment as it comes to the press, which may be before or after
    // the page assigned it anew), and nothing stays held.
    QStringList held;
    for (const auto &p : sink.soFar()) {
        if (p.second) {
            held << p.first;
        } else {
            EXPECT_TRUE(held.removeOne(p.first)) << "released without its press: " << p.first.toStdString();
        }
    }
    EXPECT_TRUE(held.isEmpty()) << held.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(sink.soFar().size(), 4 * kRounds);
}
