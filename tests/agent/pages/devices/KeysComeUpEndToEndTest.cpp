// Nothing a tablet key or a pen button pressed stays down: the real window
// and its packet worker with the real driver on a private bus, a simulated
// pen tablet and a simulated pen display. Between a press and its release
// the window switches the express keys or the pen's buttons off, turns the
// pen display, another application comes to the front or the device is
// unplugged, or another device leaves, each the way the program itself does
// it; a finger slides from one key to the next within one report. What is
// held is read from the event logs: the agent's (the keys it posts) and the
// driver's (the mouse buttons of the functions it runs for the agent), each
// line stamped so both fall in one order, and the mouse functions the agent
// asks the driver for, noted as it posts them.

#include "agent/pages/WindowDriverFixture.h"

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/MacDriverHandleClass.h"
#include "agent/functions/pickers/KeyCombox.h"
#include "agent/pages/devices/PentabletWidget.h"
#include "agent/shell/MainWindow.h"
#include "agent/store/MappingFields.h"
#include "agent/widgets/MenuCombox.h"
#include "platform/SystemEventSink.h"
#include "platform/VirtualHidDevice.h"
#include "platform/Workspace.h"
#include "support/EventLogFile.h"
#include "support/Programs.h"
#include "support/SampleDevices.h"
#include "support/Spin.h"

#include "quillmere_shell_autogen/include/ui_MainWindow.h"

#include <QCheckBox>
#include <QMutex>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <vector>

using namespace quill;
using namespace quill::test;

namespace {

constexpr const char *kTablet = "5201";
constexpr const char *kPenDisplay = "520A";
constexpr const char *kRemote = "5202";
constexpr int kFirstModeCode = 13;
const QString kPainter = QStringLiteral("/usr/bin/painter");
const QString kEditor = QStringLiteral("/usr/bin/editor");

// A pen report with the status byte `status` (0xA0 hovering, bit 2 the
// large pen's lower barrel button) at `x` across the device.
QByteArray penReport(uint8_t status, uint16_t x = 0x4000)
{
    QByteArray r = QByteArray::fromHex("02A000402823000000000000");
    r[1] = char(status);
    r[2] = char(x & 0xFF);
    r[3] = char(x >> 8);
    return r;
}

// Now, on the clock the event logs stamp their lines with.
qint64 monotonicNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The session bus's centre, noting each mouse function the agent asks the
// driver for as it posts it: the worker posts it after the keys it played
// before it, so it falls in order with their stamped lines. The codes from
// 13 on switch the pen's modes, which no key holds: those go unnoted.
class NotingCenter final : public platform::NotificationCenter
{
public:
    explicit NotingCenter(platform::NotificationCenter &bus) : m_bus(bus) {}

    using platform::NotificationCenter::post;
    void post(const platform::Notification &n) override
    {
        const int code = n.userInfo.value(QStringLiteral("MouseFlag")).toString().toInt();
        if (n.name == QLatin1String("OnPostMouseDataToDriver") && code < kFirstModeCode) {
            const QMutexLocker locker(&m_lock);
            m_functions.push_back({monotonicNs(), QStringLiteral("function %1").arg(code),
                                   n.userInfo.value(QStringLiteral("MouseState")).toString() == QLatin1String("1")});
        }
        m_bus.post(n);
    }
    int addObserver(const QString &name, const QString &object, Observer observer) override
    {
        return m_bus.addObserver(name, object, std::move(observer));
    }
    void removeObserver(int id) override { m_bus.removeObserver(id); }

    std::vector<Played> functions() const
    {
        const QMutexLocker locker(&m_lock);
        return m_functions;
    }

private:
    platform::NotificationCenter &m_bus;
    mutable QMutex m_lock;
    std::vector<Played> m_functions;
};

class KeysComeUpEndToEnd;

// One sequence: the reports of the device that presses and what the press
// holds down, what happens between the press and the release, and the
// reports that release.
struct Sequence
{
    const char *name;
    const char *product;
    std::function<void(KeysComeUpEndToEnd &)> before;
    QList<QByteArray> press;
    const char *holds; // as held() has it, joined by spaces
    std::function<void(KeysComeUpEndToEnd &)> between;
    QList<QByteArray> release;
    // What else must hold once everything came up.
    std::function<void(KeysComeUpEndToEnd &)> after = [](KeysComeUpEndToEnd &) {};
};

std::ostream &operator<<(std::ostream &os, const Sequence &s)
{
    return os << s.name;
}

class KeysComeUpEndToEnd : public WindowDriverTest, public ::testing::WithParamInterface<Sequence>
{
public:
    platform::TestWorkspace workspace;
    std::unique_ptr<platform::SystemEventSink> agentSink;
    QString agentLog, driverLog;
    std::map<QString, std::unique_ptr<platform::VirtualHidDevice>> plugged;
    QSet<QString> switchedOn;
    std::unique_ptr<NotingCenter> noting;
    // When the press was sent.
    qint64 pressedAt = 0;

    void SetUp() override
    {
        WindowDriverTest::SetUp();
        // The agent posts its keys itself; the driver its mouse buttons.
        agentLog = env.path() + QStringLiteral("/agent-events.jsonl");
        driverLog = env.path() + QStringLiteral("/driver-events.jsonl");
        agentSink = timedAgentSink(agentLog);
        noting = std::make_unique<NotingCenter>(*center);
        platform::setNotificationCenter(noting.get());
        workspace.setFrontApplicationPath(kEditor);
        platform::setWorkspace(&workspace);
        // The pen display has a screen of its own, which it turns.
        displays.setLayout({platform::TestDisplays::display(1, 0, 0, 1920, 1080, QStringLiteral("Main")),
                            platform::TestDisplays::display(2, 1920, 0, 1920, 1080, QStringLiteral("Pen DisplayZiruz"))});
        for (const char *product : {kTablet, kPenDisplay})
            ASSERT_NO_FATAL_FAILURE(plug(product));
        QProcessEnvironment environment = driverEnvironment(
            hidDir.path(), driverLog, QStringLiteral("1920x1080+0+0,1920x1080+1920+0:Pen DisplayZiruz"));
        environment.insert(QStringLiteral("QUILLMERE_EVENT_LOG_TIMES"), QStringLiteral("1"));
        ASSERT_NO_FATAL_FAILURE(startDriverServing(2, environment));
        window = std::make_unique<MainWindow>();
        window->show();
        ASSERT_TRUE(spinUntil(
            [&] {
                return device(kTablet) && device(kPenDisplay) && window->devicePages().size() == 2 &&
                       switchedOn.contains(QLatin1String(kTablet)) && switchedOn.contains(QLatin1String(kPenDisplay));
            },
            60000));
    }

    void plug(const char *product)
    {
        auto device = plugNotingSwitchOn(hidDir.path(), product, switchedOn);
        ASSERT_TRUE(device);
        plugged[QLatin1String(product)] = std::move(device);
    }

    // The device object of `product` in its slot, whatever its kind.
    bool served(const char *product) const
    {
        const int productId = QByteArray(product).toInt(nullptr, 16);
        return std::any_of(std::begin(CGlobalData::TabletArray), std::end(CGlobalData::TabletArray),
                           [&](const CTablet *t) { return t && t->m_nPid == productId; });
    }

    MainWindow &win() const { return *window; }

    // The desktop turns the pen display's screen as the page asked (the
    // driver here has fixed displays, which cannot turn), and the page
    // follows it.
    void screenTurns(int degrees)
    {
        const bool upright = degrees % 180 == 0;
        displays.setLayout({platform::TestDisplays::display(1, 0, 0, 1920, 1080, QStringLiteral("Main")),
                            platform::TestDisplays::display(2, 1920, 0, upright ? 1920 : 1080, upright ? 1080 : 1920,
                                                            QStringLiteral("Pen DisplayZiruz"), degrees)});
        EXPECT_TRUE(spinUntil([&] { return readMapping(record(kPenDisplay)).config.Orientation == degrees / 90; }, 10000));
    }

    CTablet *device(const char *product) const
    {
        const int productId = QByteArray(product).toInt(nullptr, 16);
        for (CTablet *t : CGlobalData::TabletArray)
            if (t && t->m_nPid == productId && t->GetTabletXMLData())
                return t;
        return nullptr;
    }
    tagTablet_XMLData &record(const char *product) const { return *device(product)->GetTabletXMLData(); }

    // The window shows `product` as its current device, as a click on its
    // button of the pen pages' device strip does.
    void choose(const char *product)
    {
        for (int i = 0; i < window->devicePages().size(); ++i)
            if (window->devicePages()[i]->GetWidgetTablet() == device(product))
                window->onSelectLPenTabWidget(i);
        ASSERT_EQ(window->CurrentDevice(), device(product));
    }

    void send(const char *product, const QByteArray &report) { plugged.at(QLatin1String(product))->sendInputReport(report); }

    // Every key and mouse button posted and every mouse function asked
    // for, in the order they came.
    std::vector<Played> played() const
    {
        std::vector<Played> out = noting->functions();
        const std::vector<Played> posted = playedInEventLogs({agentLog, driverLog});
        out.insert(out.end(), posted.begin(), posted.end());
        std::stable_sort(out.begin(), out.end(), [](const Played &a, const Played &b) { return a.ns < b.ns; });
        return out;
    }

    // What was played from `ns` on, as "key 55 down".
    QStringList playedSince(qint64 ns) const
    {
        QStringList out;
        for (const Played &p : played())
            if (p.ns >= ns)
                out << p.what + (p.down ? QLatin1String(" down") : QLatin1String(" up"));
        return out;
    }

    // Whatever the logs leave down: keys by code ("key 55"), mouse buttons
    // by number ("button 1"), each as often as it is down more than up;
    // with `unpressed`, what came up while it was not down (a release played
    // twice). The driver's buttons are what a function holds.
    QStringList held(QStringList *unpressed = nullptr) const
    {
        return stillHeld(playedInEventLogs({agentLog, driverLog}), unpressed);
    }

    void bringToFront(const QString &path)
    {
        workspace.setFrontApplicationPath(path);
        workspace.raiseEvent(platform::WorkspaceEvent::DidActivateApplication);
    }
};

// The large pen's lower barrel button copies (Command and C), as picked in
// its selector of the pen page. A mouse click there would be let go of by
// the driver itself.
void copyOnTheLowerButton(KeysComeUpEndToEnd &t)
{
    emit t.win().form()->LargePenBottomCMB_middle->KeyComBoxChange(
        2, 2, QStringLiteral("2|Copy|command+c|16777249:55+67:8"));
}

// The tablet's key 2 zooms in (Command and "="), its key 3 zooms out
// (Command and "-") and its key 4 pans: the factory settings.
const Sequence kSequences[] = {
    // Key 4's function is asked for only after key 3's keys came up: the
    // moment between the two holds nothing, so only the whole sequence,
    // once key 4's function was let go of, tells the slide was played.
    {"a finger slides from key 3 to key 4 within one report", kTablet, [](KeysComeUpEndToEnd &) {},
     {tabletKeysReport(0x04)}, "key 27 key 55", [](KeysComeUpEndToEnd &) {}, {tabletKeysReport(0x08), tabletKeysReport(0x00)},
     [](KeysComeUpEndToEnd &t) {
         const QString panned = QStringLiteral("function 12 up");
         EXPECT_TRUE(spinUntil([&] { return t.playedSince(t.pressedAt).contains(panned); }, 30000));
         EXPECT_EQ(t.playedSince(t.pressedAt).join(QLatin1String(", ")).toStdString(),
                   "key 55 down, key 27 down, key 27 up, key 55 up, function 12 down, function 12 up");
     }},
    {"the express keys switched off", kTablet, [](KeysComeUpEndToEnd &) {}, {tabletKeysReport(0x04)}, "key 27 key 55",
     [](KeysComeUpEndToEnd &t) {
         t.win().form()->DisableTabletBtn->setChecked(true);
         EXPECT_EQ(readMapping(t.record(kTablet)).config.DisableQuickKey, 1);
     },
     {tabletKeysReport(0x00)}},
    {"the pen's buttons switched off", kTablet, copyOnTheLowerButton, {penReport(0xA0), penReport(0xA4)},
     "key 55 key 8",
     [](KeysComeUpEndToEnd &t) {
         t.win().onPenCustomizeSelect(0, 2, 0);
         EXPECT_EQ(readMapping(t.record(kTablet)).config.LargePen_DisablePenButtons, 1);
     },
     {penReport(0xA0)}},
    // The pen display's key 2 zooms in; turned upside down, its release
    // would read as key 1's.
    {"the pen display turned", kPenDisplay, [](KeysComeUpEndToEnd &) {}, {tabletKeysReport(0x02)}, "key 24 key 55",
     [](KeysComeUpEndToEnd &t) {
         t.win().form()->comboBox_DisplaySwitch->MenuSelectedAction(QString(), 2);
         t.screenTurns(180);
     },
     {tabletKeysReport(0x00)}},
    {"the pen display turned with its keys locked while turned", kPenDisplay,
     [](KeysComeUpEndToEnd &t) { t.win().form()->DisplaySwitchControl->setChecked(true); }, {tabletKeysReport(0x02)},
     "key 24 key 55",
     [](KeysComeUpEndToEnd &t) {
         t.win().form()->comboBox_DisplaySwitch->MenuSelectedAction(QString(), 1);
         t.screenTurns(90);
         EXPECT_EQ(readMapping(t.record(kPenDisplay)).config.RotateDisableKey, 1);
     },
     {tabletKeysReport(0x00)}},
    {"another application came to the front", kTablet,
     [](KeysComeUpEndToEnd &t) {
         // The painter gets a profile of its own whose key 3 undoes.
         ASSERT_TRUE(t.win().AddApplication(kPainter, 2, QString()));
         t.win().onSelectAppItem(kPainter, 2);
         PentabletWidget *page = t.win().devicePages()[0]->GetWidgetTablet() == t.device(kTablet)
                                     ? t.win().devicePages()[0]
                                     : t.win().devicePages()[1];
         emit page->findChild<KeyCombox *>(QStringLiteral("PenDisplayRightCMB"))
             ->KeyComBoxChange(2, 2, QStringLiteral("2|Undo|command+z|16777249:55+90:6"));
         t.bringToFront(kPainter);
     },
     {tabletKeysReport(0x04)}, "key 55 key 6", [](KeysComeUpEndToEnd &t) { t.bringToFront(kEditor); }, {tabletKeysReport(0x00)}},
    // Keys 3 and 4 and the lower barrel button held as the tablet goes. Its
    // key 4 pans: while that function is held the driver scrolls with every
    // device's pen instead of moving the pointer, so the pen display's pen
    // moves the pointer again only once it is let go of.
    {"the device unplugged", kTablet, copyOnTheLowerButton, {tabletKeysReport(0x0C), penReport(0xA0), penReport(0xA4)},
     "key 27 key 55 key 55 key 8",
     [](KeysComeUpEndToEnd &t) {
         t.plugged.at(QLatin1String(kTablet))->unplug();
         ASSERT_TRUE(spinUntil([&] { return t.device(kTablet) == nullptr; }, 10000));
     },
     {},
     [](KeysComeUpEndToEnd &t) {
         // The pen display's pen hovers from place to place until the
         // pointer follows it (the release reaches the driver a moment
         // after the keys came up).
         const size_t before = readEventLog(t.driverLog).size();
         auto moved = [&] {
             const std::vector<QJsonObject> log = readEventLog(t.driverLog);
             for (size_t i = before; i < log.size(); ++i) {
                 const QString kind = log[i].value(QStringLiteral("kind")).toString();
                 if (kind == QLatin1String("mouse") || kind == QLatin1String("tablet"))
                     return true;
             }
             return false;
         };
         QTimer hover;
         uint16_t x = 0x1000;
         QObject::connect(&hover, &QTimer::timeout, [&] {
             t.send(kPenDisplay, penReport(0xA0, x));
             x = uint16_t(x + 0x400);
         });
         hover.start(50);
         EXPECT_TRUE(spinUntil(moved, 30000)) << "the pen scrolls instead of moving the pointer";
     }},
    // Key 2 held as a remote leaves: the remote held nothing, so nothing
    // comes up until key 2 is let go of, and then once.
    {"another device unplugged", kTablet,
     [](KeysComeUpEndToEnd &t) {
         ASSERT_NO_FATAL_FAILURE(t.plug(kRemote));
         ASSERT_TRUE(spinUntil([&] { return t.served(kRemote) && t.switchedOn.contains(QLatin1String(kRemote)); },
                               60000));
     },
     {tabletKeysReport(0x02)}, "key 24 key 55",
     [](KeysComeUpEndToEnd &t) {
         t.plugged.at(QLatin1String(kRemote))->unplug();
         ASSERT_TRUE(spinUntil([&] { return !t.served(kRemote); }, 30000));
         EXPECT_EQ(t.held().join(QLatin1Char(' ')).toStdString(), "key 24 key 55") << "let go of as the remote left";
     },
     {tabletKeysReport(0x00)}},
};

INSTANTIATE_TEST_SUITE_P(Sequences, KeysComeUpEndToEnd, ::testing::ValuesIn(kSequences));

TEST_P(KeysComeUpEndToEnd, NothingPressedStaysHeld)
{
    const Sequence &s = GetParam();
    choose(s.product);
    s.before(*this);
    ASSERT_TRUE(held().isEmpty()) << held().join(QLatin1Char(' ')).toStdString();
    pressedAt = monotonicNs();
    for (const QByteArray &report : s.press)
        send(s.product, report);
    // The press has played: all it holds is down (a part of it is down
    // while the rest is on its way).
    ASSERT_TRUE(spinUntil([&] { return held().join(QLatin1Char(' ')) == QLatin1String(s.holds); }, 30000))
        << "held: " << held().join(QLatin1Char(' ')).toStdString();
    const QStringList pressed = held();
    s.between(*this);
    const qint64 releasedAt = monotonicNs();
    for (const QByteArray &report : s.release)
        send(s.product, report);
    // The release has played (something came up after it was sent) and
    // nothing is held.
    const auto released = [&] { return s.release.isEmpty() || !playedSince(releasedAt).isEmpty(); };
    EXPECT_TRUE(spinUntil([&] { return held().isEmpty() && released(); }, 30000))
        << "pressed: " << pressed.join(QLatin1Char(' ')).toStdString()
        << "; still held: " << held().join(QLatin1Char(' ')).toStdString();
    QStringList unpressed;
    held(&unpressed);
    EXPECT_TRUE(unpressed.isEmpty()) << "came up again: " << unpressed.join(QLatin1Char(' ')).toStdString()
                                     << "; played since the press: "
                                     << playedSince(pressedAt).join(QLatin1String(", ")).toStdString();
    s.after(*this);
}

} // namespace
