// The mapping page with the real driver on a private session bus and a
// simulated pen tablet on two 1920 x 1080 screens: the commands the page
// sends, read off the bus by a monitor connection, and where the driver then
// puts the pointer, read from its event log.

#include "agent/devicelink/RealDriverFixture.h"
#include "agent/devicelink/TabletFixture.h"

#include "agent/devicelink/DataAction.h"
#include "agent/pages/display/PreferencesMapping.h"
#include "agent/pages/display/ScreenSettingDialog.h"
#include "agent/pages/display/ScreenSettingWidget.h"
#include "agent/pages/display/ScreenTables.h"
#include "agent/pages/display/WorkAreaSettingWidget.h"
#include "agent/pages/display/WorkareaSettingDlg.h"
#include "agent/store/DialogPos.h"
#include "platform/TestDisplays.h"
#include "quillmere_display_autogen/include/ui_PreferencesMapping.h"
#include "quillmere_display_autogen/include/ui_WorkAreaSettingWidget.h"
#include "quillmere_display_autogen/include/ui_WorkareaSettingDlg.h"
#include "support/Spin.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <atomic>

using namespace quill;
using namespace quill::test;

namespace {

const char kTwoScreens[] = "1920x1080+0+0,1920x1080+1920+0";

struct Window : devicelink::DeviceLinkReceiver
{
    std::atomic<int> packets{0};
    void ReceviceTabletHotKeyData(unsigned char *report, int length, int productId, const char *key) override
    {
        ++packets;
        DeviceLinkReceiver::ReceviceTabletHotKeyData(report, length, productId, key);
    }
};

// What a monitor connection sees of the agent's driver commands: every
// Apple Event's command code and payload, in order.
class BusMonitor
{
public:
    explicit BusMonitor(const QString &address)
    {
        m_process.start(QStringLiteral("dbus-monitor"),
                        {QStringLiteral("--address"), address,
                         QStringLiteral("type='method_call',interface='com.quillmere.AppleEvents'")});
    }
    ~BusMonitor()
    {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
    bool started() { return m_process.waitForStarted(5000); }
    // The payloads of every command `code` seen so far.
    QList<QByteArray> payloads(const char *code)
    {
        m_text += QString::fromLatin1(m_process.readAllStandardOutput());
        QList<QByteArray> out;
        const QByteArray wanted(code, 4);
        for (const QString &call : m_text.split(QStringLiteral("method call "))) {
            if (bytesAfter(call, QStringLiteral("\"tbCm\"")) == QByteArray(wanted.constData() + 0, 4))
                out << bytesAfter(call, QStringLiteral("\"tbCD\""));
        }
        return out;
    }

private:
    // The byte array that follows `key` in a printed message: hex digits or
    // a quoted text, as the monitor prints it. A command code travels as a
    // little-endian number, so its letters come reversed.
    static QByteArray bytesAfter(const QString &call, const QString &key)
    {
        const int at = call.indexOf(key);
        if (at < 0)
            return QByteArray();
        const int open = call.indexOf(QStringLiteral("array of bytes"), at);
        if (open < 0)
            return QByteArray();
        const QString rest = call.mid(open + 14).trimmed();
        QByteArray bytes;
        if (rest.startsWith(QLatin1Char('"'))) {
            bytes = rest.mid(1, rest.indexOf(QLatin1Char('"'), 1) - 1).toLatin1();
        } else {
            const QString body = rest.mid(1, rest.indexOf(QLatin1Char(']')) - 1);
            bytes = QByteArray::fromHex(body.simplified().remove(QLatin1Char(' ')).toLatin1());
        }
        if (key == QLatin1String("\"tbCm\""))
            std::reverse(bytes.begin(), bytes.end());
        return bytes;
    }

    QProcess m_process;
    QString m_text;
};

class MappingEndToEnd : public StoreTest
{
protected:
    PrivateBus bus;
    QTemporaryDir hidDir;
    QString logPath;
    std::unique_ptr<platform::DBusNotificationCenter> center;
    std::unique_ptr<platform::DBusAppleEventClient> client;
    std::unique_ptr<platform::TestDisplays> displays;
    Window window;
    devicelink::PacketWorker worker;
    QProcess driver;
    std::unique_ptr<platform::VirtualHidDevice> device;
    CTablet *pen = nullptr;
    std::unique_ptr<PreferencesMapping> page;

    void SetUp() override
    {
        StoreTest::SetUp();
        ASSERT_TRUE(bus.isRunning());
        CGlobalData::g_pxmlHelp = store.get();
        logPath = env.path() + QStringLiteral("/events.jsonl");
        center = std::make_unique<platform::DBusNotificationCenter>(bus.connect());
        client = std::make_unique<platform::DBusAppleEventClient>(bus.connect());
        platform::setNotificationCenter(center.get());
        platform::setAppleEventClient(client.get());
        displays = std::make_unique<platform::TestDisplays>(std::vector<platform::DisplayRecord>{
            platform::TestDisplays::display(1, 0, 0, 1920, 1080), platform::TestDisplays::display(2, 1920, 0, 1920, 1080)});
        platform::setDisplays(displays.get());
        EnumerateScreens(true, nullptr);
        devicelink::setDeviceLinkReceiver(&window);
        devicelink::MacDriverHandleClass::InitMacDriver();
        devicelink::MacDriverHandleClass().InitKeyEvent();
        worker = devicelink::StartPacketWorker(window);
    }

    void TearDown() override
    {
        page.reset();
        if (driver.state() != QProcess::NotRunning) {
            driver.kill();
            driver.waitForFinished(3000);
        }
        devicelink::StopPacketWorker(worker);
        devicelink::setDeviceLinkReceiver(nullptr);
        platform::setDisplays(nullptr);
        CGlobalData::g_pxmlHelp = nullptr;
        CGlobalData::ScreenNum = 0;
        for (CTablet *&slot : CGlobalData::TabletArray)
            slot = nullptr;
        StoreTest::TearDown();
    }

    // The tablet plugged in, the driver started on two screens, the device
    // object made and its page shown.
    void start()
    {
        device = std::make_unique<platform::VirtualHidDevice>(sampleDevice("5201"));
        QObject::connect(device.get(), &platform::VirtualHidDevice::outputReport, [this](const QByteArray &r) {
            switchedOn |= r.startsWith(QByteArray::fromHex("02B004"));
        });
        ASSERT_TRUE(device->plugIn(hidDir.path(), QStringLiteral("5201")));
        ASSERT_TRUE(startDriver(driver, driverEnvironment(hidDir.path(), logPath, QLatin1String(kTwoScreens))));
        ASSERT_TRUE(spinUntil([&] {
            for (CTablet *t : CGlobalData::TabletArray)
                if (t && t->m_nPid == 0x5201 && t->GetTabletXMLData())
                    pen = t;
            return pen != nullptr;
        }, 20000));
        // The driver hears the pen once it has switched the tablet on.
        ASSERT_TRUE(spinUntil([&] { return switchedOn; }, 10000));
        page = std::make_unique<PreferencesMapping>();
        page->InitTablet(pen, false);
    }
    bool switchedOn = false;

    // A pen report: 0xA0 hovering, 0xA1 the tip down.
    void report(int code, uint32_t x, uint32_t y, int pressure = 0)
    {
        QByteArray r = QByteArray::fromHex("02") + QByteArray(1, char(code)) + QByteArray(62, '\0');
        r[2] = char(x & 0xFF);
        r[3] = char(x >> 8 & 0xFF);
        r[4] = char(y & 0xFF);
        r[5] = char(y >> 8 & 0xFF);
        r[6] = char(pressure & 0xFF);
        r[7] = char(pressure >> 8 & 0xFF);
        device->sendInputReport(r);
    }
    // Hovers over the tablet's corners and centre; the mouse moves of the
    // event log from then on, once the driver has posted the last.
    std::vector<QJsonObject> strokeMoves()
    {
        // A round trip: the driver has taken the mapping the window sent
        // before (seen on the bus is not yet taken, and the reports come on
        // another road).
        devicelink::MacDriverHandleClass().InitBackstageDriver();
        const size_t before = readEventLog(logPath).size();
        const uint32_t maxX = pen->m_DeviceAttributes.MaxX, maxY = pen->m_DeviceAttributes.MaxY;
        report(0xA0, 0, 0);
        report(0xA0, maxX / 2, maxY / 2);
        report(0xA0, maxX, maxY);
        report(0xA0, maxX, maxY);
        std::vector<QJsonObject> moves;
        spinUntil([&] {
            const std::vector<QJsonObject> log = readEventLog(logPath);
            moves.clear();
            for (size_t i = before; i < log.size(); ++i)
                if (log[i][QStringLiteral("kind")].toString() == QLatin1String("mouse"))
                    moves.push_back(log[i]);
            return moves.size() >= 4;
        }, 10000);
        return moves;
    }
};

} // namespace

TEST_F(MappingEndToEnd, TheChosenDisplayAndATypedPortionReachTheDriverAndThePen)
{
    BusMonitor monitor(bus.address());
    ASSERT_TRUE(monitor.started());
    start();
    ASSERT_NE(pen, nullptr);
    ASSERT_TRUE(spinUntil([&] { return !monitor.payloads("tbF ").isEmpty(); }, 10000));

    page->SetComboxScreenSelect(2);
    QList<QByteArray> sent;
    ASSERT_TRUE(spinUntil([&] {
        sent = monitor.payloads("tbFF");
        return !sent.isEmpty() && decodeTabletConfig(sent.last()).ScreenId == 2;
    }, 10000));
    ASSERT_EQ(sent.last().size(), 144);
    const tagTabletConfig two = decodeTabletConfig(sent.last());
    EXPECT_EQ(two.ScreenId, 2);
    EXPECT_EQ(QRect(two.SX, two.SY, two.SW, two.SH), QRect(1920, 0, 1920, 1080));

    std::vector<QJsonObject> moves = strokeMoves();
    ASSERT_GE(moves.size(), 4u);
    for (const QJsonObject &m : moves) {
        EXPECT_GE(m[QStringLiteral("x")].toDouble(), 1920.0);
        EXPECT_LE(m[QStringLiteral("x")].toDouble(), 3840.0);
    }

    // A typed portion: the stroke's corners land on its corners.
    QObject::connect(page.get(), &PreferencesMapping::editorOpened, page.get(), [](QWidget *dialog) {
        QTimer::singleShot(0, dialog, [dialog] {
            dialog->findChild<ScreenSettingWidget *>()->SetScreenValue(2000, 100, 800, 600);
            static_cast<ScreenSettingDialog *>(dialog)->accept();
        });
    });
    page->form()->comb_screen->setCurrentIndex(3);
    page->on_comb_screen_activated(3);
    ASSERT_TRUE(spinUntil([&] {
        const QList<QByteArray> all = monitor.payloads("tbFF");
        const tagTabletConfig c = all.isEmpty() ? tagTabletConfig() : decodeTabletConfig(all.last());
        return c.SX == 2000 && c.SW == 800 && c.ScreenId == 3;
    }, 10000));
    moves = strokeMoves();
    ASSERT_GE(moves.size(), 4u);
    bool topLeft = false, bottomRight = false;
    for (const QJsonObject &m : moves) {
        const double x = m[QStringLiteral("x")].toDouble(), y = m[QStringLiteral("y")].toDouble();
        EXPECT_GE(x, 2000.0);
        EXPECT_LE(x, 2800.0);
        EXPECT_GE(y, 100.0);
        EXPECT_LE(y, 700.0);
        topLeft |= std::abs(x - 2000) < 1 && std::abs(y - 100) < 1;
        bottomRight |= std::abs(x - 2800) <= 1 && std::abs(y - 700) <= 1;
    }
    EXPECT_TRUE(topLeft);
    EXPECT_TRUE(bottomRight);

    const QByteArray xml = readFile(env.home() + QStringLiteral("/.Quillmere/config.xml"));
    EXPECT_TRUE(xml.contains("SX=\"2000\"") || xml.contains("<SX>2000</SX>")) << "config.xml holds no SX of 2000";
    const QString key = QString::fromLatin1(pen->m_DeviceInfo.MacAddr);
    EXPECT_EQ(dialogpos::ReadInt(key, QStringLiteral("2DeskScreenX")), 2000);
    EXPECT_EQ(dialogpos::ReadInt(key, QStringLiteral("2DeskScreenW")), 800);
    EXPECT_EQ(dialogpos::ReadInt(key, QStringLiteral("2DeskScreenN")), 3);
}

TEST_F(MappingEndToEnd, TwoTapsSetTheWorkAreaWithoutMovingThePointer)
{
    start();
    ASSERT_NE(pen, nullptr);
    QRect shown;
    size_t logBefore = 0;
    std::vector<QJsonObject> tapped;
    bool area = false;
    QObject::connect(page.get(), &PreferencesMapping::editorOpened, page.get(), [&](QWidget *dialog) {
        QTimer::singleShot(0, dialog, [&, dialog] {
            auto *editor = static_cast<WorkareaSettingDlg *>(dialog);
            QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("btn_setworkarea")), Qt::LeftButton);
            // Once the driver passes the pen's reports to the agent, it has
            // taken the mode: the pointer stays where it is from here on.
            const uint32_t maxX = pen->m_DeviceAttributes.MaxX, maxY = pen->m_DeviceAttributes.MaxY;
            const int packets = window.packets;
            ASSERT_TRUE(spinUntil([&] {
                report(0xA0, maxX / 3, maxY / 3);
                return window.packets > packets;
            }, 10000));
            logBefore = readEventLog(logPath).size();
            report(0xA1, maxX / 4, maxY / 4, 3000);
            report(0xA0, maxX / 4, maxY / 4);
            report(0xA1, maxX * 3 / 4, maxY * 3 / 4, 3000);
            area = spinUntil([&] { return !editor->waitingForPen(); }, 10000);
            // What the driver posted for the taps: the second tap's report
            // reached the agent, so all before it is in the log. The pen
            // lifted after the area is taken moves the pointer again.
            tapped = readEventLog(logPath);
            report(0xA0, maxX * 3 / 4, maxY * 3 / 4);
            const Ui::WorkAreaSettingWidget *f = editor->findChild<WorkAreaSettingWidget *>()->form();
            shown = QRect(f->spinBox_TX->value(), f->spinBox_TY->value(), f->spinBox_TW->value(), f->spinBox_TH->value());
            editor->form()->btn_ok->click();
        });
    });
    page->form()->comb_tablet->setCurrentIndex(1);
    page->on_comb_tablet_activated(1);
    ASSERT_TRUE(area);
    const int W = pen->m_DeviceAttributes.Width, H = pen->m_DeviceAttributes.Height;
    EXPECT_NEAR(shown.x(), W / 4, 2);
    EXPECT_NEAR(shown.y(), H / 4, 2);
    EXPECT_NEAR(shown.width(), W / 2, 2);
    EXPECT_NEAR(shown.height(), H / 2, 2);
    for (size_t i = logBefore; i < tapped.size(); ++i)
        EXPECT_NE(tapped[i][QStringLiteral("kind")].toString(), QStringLiteral("mouse")) << i;
}
