// "Disabled" and "Default" in the function menus, chosen by their words as a
// user reads them: on a pen button, a tablet key and a remote key, "Disabled"
// stores the function that runs nothing and the key then posts nothing;
// "Default" stores the key's factory function, which the key then posts
// again. The real window with the real driver on a private bus, a simulated
// pen tablet and remote; what is stored is read from config.xml, what a key
// posts from the event logs (the agent's keys, the driver's mouse buttons),
// what the remote shows from the reports to its screen.

#include "agent/pages/WindowDriverFixture.h"

#include "agent/devicelink/CTablet.h"
#include "agent/functions/ActionFixture.h"
#include "agent/functions/FunctionMenus.h"
#include "agent/functions/pickers/KeyCombox.h"
#include "agent/functions/pickers/NumberCombox.h"
#include "agent/pages/devices/PentabletWidget.h"
#include "agent/pages/remote/RemoteWidget.h"
#include "agent/shell/MainWindow.h"
#include "platform/SystemEventSink.h"
#include "platform/VirtualHidDevice.h"
#include "platform/Workspace.h"
#include "support/EventLogFile.h"
#include "support/Programs.h"
#include "support/SampleDevices.h"
#include "support/Spin.h"

#include "quillmere_shell_autogen/include/ui_MainWindow.h"

#include <QApplication>
#include <QDomDocument>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <ostream>

using namespace quill;
using namespace quill::test;

namespace {

constexpr const char *kTablet = "5201";
constexpr const char *kRemote = "5202";

// A pen report hovering with the barrel buttons `buttons` held (0x02,
// 0x04, 0x08).
QByteArray penHovering(uint8_t buttons)
{
    QByteArray r = QByteArray::fromHex("02A000402823000000000000");
    r[1] = char(0xA0 | buttons);
    return r;
}

// A key report of the remote, which names the remote in it.
QByteArray remoteKeys(uint8_t keys)
{
    QByteArray r = QByteArray::fromHex("02F0") + QByteArray(30, '\0');
    r[2] = char(keys);
    r.replace(12, 6, QByteArray::fromHex("5c1028bd5202"));
    return r;
}

class DisabledAndDefaultEndToEnd;

// One key: where its selector is, where config.xml keeps its function, the
// reports that press and let go of it, and another key of the same device
// whose function takes the same road (the agent's keys, or the mouse
// buttons the driver posts for it) to tell when the device's reports before
// it were played.
struct KeyCase
{
    const char *name;
    const char *product;
    // Shows the page with the selector and answers the selector.
    std::function<QWidget *(DisabledAndDefaultEndToEnd &)> selector;
    // Below the device's settings element in config.xml ("#n" the n-th of
    // those elements).
    const char *storedAt;
    QList<QByteArray> press, release;
    QList<QByteArray> otherPress, otherRelease;
    // The factory function: its id, its name as the selector shows it, and
    // what a press and release post.
    const char *factoryId;
    const char *factoryName;
    const char *factoryPlays;
    const char *otherPlays;
    // The key's number on the remote's screen; 0: the device has none.
    int screenKey;
};

std::ostream &operator<<(std::ostream &os, const KeyCase &c)
{
    return os << c.name;
}

class DisabledAndDefaultEndToEnd : public WindowDriverTest, public ::testing::WithParamInterface<KeyCase>
{
public:
    platform::TestWorkspace workspace;
    std::unique_ptr<platform::SystemEventSink> agentSink;
    QString agentLog, driverLog;
    std::map<QString, std::unique_ptr<platform::VirtualHidDevice>> plugged;
    QSet<QString> switchedOn;
    QList<QByteArray> remoteReceived;

    void SetUp() override
    {
        WindowDriverTest::SetUp();
        // The menus and the remote's screen in the words a user reads.
        useLanguageFile(sourcePath(QStringLiteral("resources/language/English.ini")));
        agentLog = env.path() + QStringLiteral("/agent-events.jsonl");
        driverLog = env.path() + QStringLiteral("/driver-events.jsonl");
        agentSink = timedAgentSink(agentLog);
        workspace.setFrontApplicationPath(QStringLiteral("/usr/bin/editor"));
        platform::setWorkspace(&workspace);
        for (const char *product : {kTablet, kRemote}) {
            auto device = plugNotingSwitchOn(hidDir.path(), product, switchedOn);
            ASSERT_TRUE(device);
            plugged[QLatin1String(product)] = std::move(device);
        }
        QObject::connect(plugged.at(QLatin1String(kRemote)).get(), &platform::VirtualHidDevice::outputReport,
                         [this](const QByteArray &r) { remoteReceived << r; });
        QProcessEnvironment environment = driverEnvironment(hidDir.path(), driverLog);
        environment.insert(QStringLiteral("QUILLMERE_EVENT_LOG_TIMES"), QStringLiteral("1"));
        ASSERT_NO_FATAL_FAILURE(startDriverServing(2, environment));
        window = std::make_unique<MainWindow>();
        window->show();
        // The remote is heard once the driver has switched its channel and
        // asked it for more: a key pressed before would be lost.
        const auto remoteHeard = [&] {
            const int i = remoteReceived.indexOf(QByteArray::fromHex("02B004") + QByteArray(29, '\0'));
            return i >= 0 && remoteReceived.size() > i + 1;
        };
        ASSERT_TRUE(spinUntil(
            [&] {
                return window->devicePages().size() == 1 && window->remotePages().size() == 1 &&
                       switchedOn.contains(QLatin1String(kTablet)) && remoteHeard();
            },
            60000));
    }

    MainWindow &win() const { return *window; }

    // A click on the entry, where the list shows it.
    void click(QListWidgetItem *entry)
    {
        ASSERT_NE(entry, nullptr);
        QListWidget *list = window->form()->listWidget_left;
        list->scrollToItem(entry);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(entry).center());
        ASSERT_EQ(list->currentItem(), entry);
    }

    QListWidgetItem *entryOf(QWidget *page) const
    {
        QListWidget *list = window->form()->listWidget_left;
        for (int row = 0; row < list->count(); ++row)
            if (window->pageOf(list->item(row)) == page)
                return list->item(row);
        return nullptr;
    }

    // The selector's menu opened as a click opens it, and the entry that
    // reads `text` chosen there.
    void choose(QWidget *selector, const QString &text)
    {
        bool chosen = false;
        QTimer::singleShot(0, [&] {
            QWidget *menu = QApplication::activePopupWidget();
            ASSERT_NO_FATAL_FAILURE(chooseInFunctionMenu(menu, text));
            chosen = true;
            menu->close();
        });
        if (auto *key = qobject_cast<KeyCombox *>(selector))
            key->ShowMenuListView();
        else
            qobject_cast<NumberCombox *>(selector)->ShowMenuListView();
        ASSERT_TRUE(chosen);
        // The menu hands its choice on once it has closed.
        QCoreApplication::sendPostedEvents();
    }

    // The name the selector shows on its first line.
    static QString shownName(QWidget *selector)
    {
        const char *line = qobject_cast<KeyCombox *>(selector) ? "KeyComboxlabel1" : "NCMBLabel1";
        auto *label = selector->findChild<QLabel *>(QLatin1String(line));
        return label ? label->text() : QString();
    }

    // The function config.xml stores at `path` below the settings element of
    // the device `product`.
    QString storedFunction(const char *product, const QString &path) const
    {
        const QDomElement devices = configDocument().documentElement().firstChildElement(QStringLiteral("Devices"));
        QDomElement e;
        for (QDomElement d = devices.firstChildElement(); !d.isNull() && e.isNull(); d = d.nextSiblingElement())
            if (d.tagName().endsWith(QLatin1String(product), Qt::CaseInsensitive))
                e = d.firstChildElement();
        for (const QString &step : path.split(QLatin1Char('/'))) {
            const QStringList parts = step.split(QLatin1Char('#'));
            e = e.firstChildElement(parts[0]);
            for (int n = parts.value(1).toInt(); n > 0; --n)
                e = e.nextSiblingElement(parts[0]);
        }
        return e.isNull() ? QStringLiteral("(nothing at %1)").arg(path) : e.attribute(QStringLiteral("Actid"));
    }

    void send(const char *product, const QList<QByteArray> &reports)
    {
        for (const QByteArray &r : reports)
            plugged.at(QLatin1String(product))->sendInputReport(r);
    }

    // Every key and mouse button posted from `ns` on, as "key 55 down", in
    // the order they were posted.
    QStringList playedSince(qint64 ns) const
    {
        QStringList out;
        for (const Played &p : playedInEventLogs({agentLog, driverLog}))
            if (p.ns >= ns)
                out << p.what + (p.down ? QLatin1String(" down") : QLatin1String(" up"));
        return out;
    }

    // The label the remote's screen shows last for its key `key`.
    QString onScreen(int key) const
    {
        const QString mark = QStringLiteral("text 0 %1 '").arg(key);
        QString shown;
        for (const QString &line : describeRemoteReports(remoteReceived))
            if (line.startsWith(mark))
                shown = line.mid(mark.size()).chopped(1);
        return shown;
    }
};

// Now, on the clock the event logs stamp their lines with.
qint64 monotonicNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

QWidget *onPenPage(DisabledAndDefaultEndToEnd &t, KeyCombox *selector)
{
    t.click(t.win().largePenItem());
    return selector;
}

QWidget *onDevicePage(DisabledAndDefaultEndToEnd &t, const char *selector)
{
    PentabletWidget *page = t.win().devicePages().value(0);
    if (!page)
        return nullptr;
    t.click(t.entryOf(page));
    return page->findChild<KeyCombox *>(QLatin1String(selector));
}

QWidget *onRemotePage(DisabledAndDefaultEndToEnd &t, int key)
{
    RemoteWidget *page = t.win().remotePages().value(0);
    if (!page)
        return nullptr;
    t.click(t.entryOf(page));
    return page->KeyPicker(key);
}

const KeyCase kKeys[] = {
    // The 3-button pen's middle barrel button clicks right; its top button,
    // which clicks in the middle, is the other key: both through the driver.
    {"a pen button", kTablet,
     [](DisabledAndDefaultEndToEnd &t) { return onPenPage(t, t.win().form()->LargePenBottomCMB_middle); },
     "CommonConfig/LargePen/PenBtn2", {penHovering(0), penHovering(0x04)}, {penHovering(0)},
     {penHovering(0), penHovering(0x08)}, {penHovering(0)}, "102", "Right Click", "button 1 down, button 1 up",
     "button 2 down, button 2 up", 0},
    // The tablet's key 2 zooms in (Command and "="), its key 3 zooms out.
    {"a tablet key", kTablet, [](DisabledAndDefaultEndToEnd &t) { return onDevicePage(t, "PenDisplayMidCMB"); },
     "CommonConfig/K/Key#1", {tabletKeysReport(0x02)}, {tabletKeysReport(0)}, {tabletKeysReport(0x04)}, {tabletKeysReport(0)}, "505",
     "Zoom In", "key 55 down, key 24 down, key 24 up, key 55 up", "key 55 down, key 27 down, key 27 up, key 55 up", 0},
    // The remote's key 2 zooms out, its key 1 zooms in.
    {"a remote key", kRemote, [](DisabledAndDefaultEndToEnd &t) { return onRemotePage(t, 2); },
     "CommonConfig/K/Set/Key#1", {remoteKeys(0x02)}, {remoteKeys(0)}, {remoteKeys(0x01)}, {remoteKeys(0)}, "506",
     "Zoom Out", "key 55 down, key 27 down, key 27 up, key 55 up", "key 55 down, key 24 down, key 24 up, key 55 up", 2},
};

INSTANTIATE_TEST_SUITE_P(Keys, DisabledAndDefaultEndToEnd, ::testing::ValuesIn(kKeys));

} // namespace

TEST_P(DisabledAndDefaultEndToEnd, DisabledRunsNothingAndDefaultBringsBackTheFactoryFunction)
{
    const KeyCase &c = GetParam();
    const QString at = QLatin1String(c.storedAt);
    ASSERT_EQ(storedFunction(c.product, at).toStdString(), c.factoryId) << "the factory settings changed";
    QWidget *selector = c.selector(*this);
    ASSERT_NE(selector, nullptr);
    ASSERT_EQ(shownName(selector).toStdString(), c.factoryName);
    if (c.screenKey) {
        ASSERT_TRUE(spinUntil([&] { return onScreen(c.screenKey) == QLatin1String(c.factoryName); }, 30000))
            << "the remote shows " << onScreen(c.screenKey).toStdString();
    }

    // "Disabled": the function that runs nothing is stored and shown.
    ASSERT_NO_FATAL_FAILURE(choose(selector, QStringLiteral("Disabled")));
    EXPECT_EQ(storedFunction(c.product, at).toStdString(), "9");
    EXPECT_EQ(shownName(selector).toStdString(), "Disabled");
    if (c.screenKey) {
        EXPECT_TRUE(spinUntil([&] { return onScreen(c.screenKey) == QLatin1String("Disabled"); }, 30000))
            << "the remote shows " << onScreen(c.screenKey).toStdString();
    }
    // The key pressed and let go of posts nothing: the other key, pressed
    // after it, posts its own function and nothing else is posted.
    qint64 from = monotonicNs();
    send(c.product, c.press);
    send(c.product, c.release);
    send(c.product, c.otherPress);
    send(c.product, c.otherRelease);
    const QString other = QLatin1String(c.otherPlays);
    EXPECT_TRUE(spinUntil([&] { return playedSince(from).join(QLatin1String(", ")).endsWith(other); }, 30000));
    EXPECT_EQ(playedSince(from).join(QLatin1String(", ")).toStdString(), c.otherPlays) << "the disabled key posted";

    // "Default": the key's factory function is stored, shown and posted.
    ASSERT_NO_FATAL_FAILURE(choose(selector, QStringLiteral("Default")));
    EXPECT_EQ(storedFunction(c.product, at).toStdString(), c.factoryId);
    EXPECT_EQ(shownName(selector).toStdString(), c.factoryName);
    if (c.screenKey) {
        EXPECT_TRUE(spinUntil([&] { return onScreen(c.screenKey) == QLatin1String(c.factoryName); }, 30000))
            << "the remote shows " << onScreen(c.screenKey).toStdString();
    }
    from = monotonicNs();
    send(c.product, c.press);
    send(c.product, c.release);
    const QString factory = QLatin1String(c.factoryPlays);
    EXPECT_TRUE(spinUntil([&] { return playedSince(from).join(QLatin1String(", ")) == factory; }, 30000))
        << "posted: " << playedSince(from).join(QLatin1String(", ")).toStdString();
}
