// A pen page is one device's: opened from the window's list, its highlighted
// tab, the values it shows and the settings its choices are written to all
// belong to the current device, whichever device the user chose before,
// also after the driver was killed and the agent started it again. The real
// window with the real driver on a private bus, the agent's own keeper of
// the driver, a simulated pen tablet and a simulated pen display; what a
// choice did is read from config.xml.

#include "agent/pages/WindowDriverFixture.h"

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/MacDriverHandleClass.h"
#include "agent/functions/FunctionMenus.h"
#include "agent/functions/pickers/KeyCombox.h"
#include "agent/pages/devices/CustomizeMenu.h"
#include "agent/pages/devices/PentabletWidget.h"
#include "agent/shell/DriverKeeper.h"
#include "agent/shell/MainWindow.h"
#include "agent/widgets/TextWidgets.h"
#include "platform/LoginSession.h"
#include "platform/ProgramPresence.h"
#include "platform/Processes.h"
#include "platform/VirtualHidDevice.h"
#include "support/Programs.h"
#include "support/SampleDevices.h"
#include "support/ScopedVariables.h"
#include "support/Spin.h"
#include "support/TestFiles.h"

#include "quillmere_shell_autogen/include/ui_MainWindow.h"

#include <QApplication>
#include <QDialog>
#include <QDomDocument>
#include <QListWidget>
#include <QMenu>
#include <QSet>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <map>
#include <memory>
#include <ostream>

using namespace quill;
using namespace quill::test;

namespace {

constexpr const char *kTablet = "5201";
constexpr const char *kPenDisplay = "520A";
constexpr short kEraser = 7; // the catalog's eraser: neither device's top button has it

struct PenPageCase
{
    const char *name;
    // The driver was killed and the agent started it again before the page
    // is opened.
    bool driverStartedAgain;
    // The device whose entry in the list the user clicked before opening the
    // pen page; none: the page is opened as the window came up.
    const char *chosenBefore;
    int pen; // 0 the 3-button pen, 1 the thin pen
};

std::ostream &operator<<(std::ostream &os, const PenPageCase &c)
{
    return os << c.name;
}

const PenPageCase kCases[] = {
    {"3-button pen, as the window came up", false, nullptr, 0},
    {"thin pen, as the window came up", false, nullptr, 1},
    {"3-button pen, the tablet chosen", false, kTablet, 0},
    {"thin pen, the tablet chosen", false, kTablet, 1},
    {"3-button pen, the pen display chosen", false, kPenDisplay, 0},
    {"thin pen, the pen display chosen", false, kPenDisplay, 1},
    {"3-button pen, the driver started again", true, nullptr, 0},
    {"thin pen, the driver started again", true, nullptr, 1},
    {"3-button pen, the driver started again, the tablet chosen", true, kTablet, 0},
    {"thin pen, the driver started again, the tablet chosen", true, kTablet, 1},
    {"3-button pen, the driver started again, the pen display chosen", true, kPenDisplay, 0},
    {"thin pen, the driver started again, the pen display chosen", true, kPenDisplay, 1},
};

// One device's record in the text of config.xml: the element named by its
// key under Devices, as the file holds it.
struct Record
{
    QByteArray key;
    int from = -1, to = -1; // byte range in the file
};

QList<Record> deviceRecords(const QByteArray &file)
{
    QDomDocument document;
    document.setContent(file);
    QList<Record> out;
    const QDomElement devices = document.documentElement().firstChildElement(QStringLiteral("Devices"));
    for (QDomElement e = devices.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        Record r;
        r.key = e.tagName().toLatin1();
        r.from = file.indexOf("<" + r.key + ">");
        const QByteArray end = "</" + r.key + ">";
        const int at = file.indexOf(end, r.from);
        r.to = at < 0 ? -1 : at + end.size();
        out << r;
    }
    return out;
}

// A device's record without the element at `path` (below the device's
// settings element, as "CommonConfig/LargePen"; none when empty), in a
// form two records can be compared in line by line.
QByteArray without(const QByteArray &record, const QString &path)
{
    QDomDocument document;
    document.setContent(record);
    QDomElement e = document.documentElement().firstChildElement();
    if (!path.isEmpty()) {
        for (const QString &step : path.split(QLatin1Char('/')))
            e = e.firstChildElement(step);
        e.parentNode().removeChild(e);
    }
    return document.toByteArray();
}

// The catalog entry `id` of a selector's open menu, as a user picks it.
void choose(KeyCombox *selector, short id)
{
    bool chosen = false;
    QTimer::singleShot(0, [&] {
        QWidget *menu = QApplication::activePopupWidget();
        ASSERT_NO_FATAL_FAILURE(chooseInFunctionMenu(menu, id));
        chosen = true;
        menu->close();
    });
    selector->ShowMenuListView();
    ASSERT_TRUE(chosen);
    // The menu hands its choice on once it has closed.
    QCoreApplication::sendPostedEvents();
}

// The real window and driver, the agent's keeper of the driver, a pen tablet
// and a pen display plugged in as the window comes up, and a pen page
// opened from the list, looked at and used as a user does.
class PenPageEndToEnd : public WindowDriverTest, public ::testing::WithParamInterface<PenPageCase>
{
protected:
    std::unique_ptr<platform::BusProgramPresence> presence;
    std::unique_ptr<platform::LogindSession> session;
    std::unique_ptr<ScopedVariables> driverVariables;
    std::unique_ptr<DriverKeeper> keeper;
    std::map<QString, std::unique_ptr<platform::VirtualHidDevice>> plugged;
    QSet<QString> switchedOn;

    void SetUp() override
    {
        WindowDriverTest::SetUp();
        // The keeper watches the driver on this test's bus, in a session
        // that lasts as long as that bus.
        presence = std::make_unique<platform::BusProgramPresence>(bus.connect());
        platform::setProgramPresence(presence.get());
        session = std::make_unique<platform::LogindSession>(QDBusConnection::systemBus(), bus.connect());
        platform::setLoginSession(session.get());
        // The installation the agent starts its driver from, and what that
        // driver inherits from the agent: the devices and the one display.
        const QString bundle = env.root() + QStringLiteral("/Applications/Quillmere/Driver/QuillmereDriver.app/Contents/MacOS");
        ASSERT_TRUE(QDir().mkpath(bundle));
        ASSERT_TRUE(QFile::link(builtProgram(QStringLiteral("driver/QuillmereDriver")),
                                bundle + QStringLiteral("/QuillmereDriver")));
        driverVariables = std::make_unique<ScopedVariables>(
            QList<QPair<QByteArray, QByteArray>>{{"QUILLMERE_VIRTUAL_HID_DIR", hidDir.path().toLocal8Bit()},
                                                 {"QUILLMERE_DISPLAYS", "1920x1080+0+0"},
                                                 {"DISPLAY", ""}});
        // Both plugged at start, as the window comes up.
        ASSERT_NO_FATAL_FAILURE(plug(kTablet));
        ASSERT_NO_FATAL_FAILURE(plug(kPenDisplay));
        ASSERT_TRUE(startDriver(driver, driverEnvironment(hidDir.path())));
        // Both were plugged before it started: once it lists both, it goes on.
        ASSERT_TRUE(spinUntil([] { return devicelink::MacDriverHandleClass().InitBackstageDriver() == 2; }, 30000));
        devicelink::MacDriverHandleClass().InitKeyEvent();
        keeper = std::make_unique<DriverKeeper>();
        window = std::make_unique<MainWindow>();
        window->show();
        ASSERT_TRUE(spinUntil([&] { return served({kTablet, kPenDisplay}); }, 30000));
    }

    void TearDown() override
    {
        keeper.reset();
        window.reset();
        // The driver the agent started: this test's own session holds no other.
        for (const platform::ProcessInfo &p : platform::processes().findByName(QStringLiteral("QuillmereDriver")))
            if (p.pid != driver.processId())
                platform::processes().endBecause(p.pid, true, "the test ends");
        WindowDriverTest::TearDown();
        driverVariables.reset();
    }

    void plug(const char *product)
    {
        auto device = plugNotingSwitchOn(hidDir.path(), product, switchedOn);
        ASSERT_TRUE(device);
        plugged[QLatin1String(product)] = std::move(device);
    }

    // The pen device `product` as the window lists it.
    CTablet *device(const char *product) const
    {
        const int productId = QByteArray(product).toInt(nullptr, 16);
        for (PentabletWidget *page : window->devicePages())
            if (CTablet *t = page->GetWidgetTablet())
                if (t->m_nPid == productId && t->GetTabletXMLData())
                    return t;
        return nullptr;
    }

    // Each of `products` listed with its page and switched on by the driver,
    // and no other pen device listed.
    bool served(const QList<const char *> &products) const
    {
        for (const char *product : products)
            if (!device(product) || !switchedOn.contains(QLatin1String(product)))
                return false;
        return window->devicePages().size() == products.size();
    }

    QListWidgetItem *entryOf(CTablet *tablet) const
    {
        QListWidget *list = window->form()->listWidget_left;
        for (int row = 0; row < list->count(); ++row)
            for (PentabletWidget *page : window->devicePages())
                if (page->GetWidgetTablet() == tablet && window->pageOf(list->item(row)) == page)
                    return list->item(row);
        return nullptr;
    }

    // A click on the entry, where the list shows it.
    void click(QListWidgetItem *entry)
    {
        ASSERT_NE(entry, nullptr);
        QListWidget *list = window->form()->listWidget_left;
        ASSERT_TRUE(list->isEnabled());
        list->scrollToItem(entry);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(entry).center());
        ASSERT_EQ(list->currentItem(), entry);
    }

    QListWidgetItem *penEntry(int pen) const { return pen == 0 ? window->largePenItem() : window->thinPenItem(); }

    // The device whose tab the pen page's strip highlights; null unless
    // exactly one is.
    CTablet *highlighted(int pen) const
    {
        const QList<FixLengTextButton *> &strip = pen == 0 ? window->largePenTabs() : window->thinPenTabs();
        CTablet *found = nullptr;
        int marked = 0;
        for (int i = 0; i < strip.size(); ++i)
            if (strip[i]->objectName() == QLatin1String("PenTabletSelected")) {
                ++marked;
                found = window->devicePages().value(i) ? window->devicePages()[i]->GetWidgetTablet() : nullptr;
            }
        return marked == 1 ? found : nullptr;
    }

    KeyCombox *topButton(int pen) const { return pen == 0 ? window->form()->LargePenBottomCMB_top : window->form()->ThinPenTopCMB; }

    // The pen's element in the device's profile for all other applications.
    QDomElement storedPen(const QByteArray &file, CTablet *tablet, int pen) const
    {
        QDomDocument document;
        document.setContent(file);
        return document.documentElement()
            .firstChildElement(QStringLiteral("Devices"))
            .firstChildElement(QString::fromLatin1(keyOf(file, tablet)))
            .firstChildElement()
            .firstChildElement(QStringLiteral("CommonConfig"))
            .firstChildElement(penTag(pen));
    }

    static QString penTag(int pen) { return pen == 0 ? QStringLiteral("LargePen") : QStringLiteral("ThinPen"); }

    // The key of the device's record: its address, with a mark for some kinds.
    QByteArray keyOf(const QByteArray &file, CTablet *tablet) const
    {
        const QByteArray mac(tablet->GetTabletXMLData()->MacAddr);
        for (const Record &r : deviceRecords(file))
            if (r.key.startsWith(mac))
                return r.key;
        return {};
    }

    // Compares config.xml before and after a choice on `chosen`'s page:
    // outside `chosen`'s record nothing changed (every other device's record
    // byte for byte), and inside it only the element at `changes`, which
    // did change.
    void onlyChanged(const QByteArray &before, const QByteArray &after, CTablet *chosen, const QString &changes)
    {
        const QByteArray key = keyOf(after, chosen);
        ASSERT_FALSE(key.isEmpty());
        const QList<Record> was = deviceRecords(before), is = deviceRecords(after);
        ASSERT_EQ(was.size(), is.size());
        QByteArray restBefore = before, restAfter = after, mineBefore, mineAfter;
        for (int i = is.size() - 1; i >= 0; --i) {
            ASSERT_EQ(was[i].key, is[i].key);
            const QByteArray a = before.mid(was[i].from, was[i].to - was[i].from);
            const QByteArray b = after.mid(is[i].from, is[i].to - is[i].from);
            if (is[i].key == key) {
                mineBefore = a;
                mineAfter = b;
            } else {
                EXPECT_EQ(firstDifference(a, b), "") << "the record of " << is[i].key.constData() << " changed";
            }
            restBefore.remove(was[i].from, was[i].to - was[i].from);
            restAfter.remove(is[i].from, is[i].to - is[i].from);
        }
        EXPECT_EQ(firstDifference(restBefore, restAfter), "") << "what is no device's record changed";
        EXPECT_NE(firstDifference(without(mineBefore, QString()), without(mineAfter, QString())), "")
            << "the choice was not stored";
        EXPECT_EQ(firstDifference(without(mineBefore, changes), without(mineAfter, changes)), "")
            << "more than " << changes.toStdString() << " changed";
    }

    // The pen page opened by its entry in the list is `expected`'s (the
    // current device's when null): its tab is the one highlighted, it shows
    // that device's buttons, and a button's function, a step of the
    // pressure slider and mouse mode chosen on it change that device's
    // settings in config.xml and nothing else. Answers the device shown.
    CTablet *choicesGoToTheDeviceShown(int pen, CTablet *expected)
    {
        Ui::MainWindow *ui = window->form();
        click(penEntry(pen));
        if (::testing::Test::HasFatalFailure())
            return nullptr;
        EXPECT_EQ(ui->tabWidget->currentWidget(), window->pageOf(penEntry(pen)));
        CTablet *shown = highlighted(pen);
        EXPECT_NE(shown, nullptr) << "no tab, or more than one, is highlighted";
        if (!shown)
            return nullptr;
        if (expected) {
            EXPECT_EQ(shown, expected) << "the highlighted tab is not the device chosen before";
        }
        EXPECT_EQ(window->CurrentDevice(), shown);

        // The page shows what the highlighted device holds.
        KeyCombox *top = topButton(pen);
        KeyCombox *eraser = pen == 0 ? ui->LargePenBottomCMB_eraser : ui->ThinPenEraserCMB;
        const QDomElement stored = storedPen(config(), shown, pen);
        EXPECT_FALSE(stored.isNull());
        EXPECT_EQ(QString::number(top->currentId()),
                  stored.firstChildElement(QStringLiteral("PenBtn3")).attribute(QStringLiteral("Actid")));
        EXPECT_EQ(QString::number(eraser->currentId()),
                  stored.firstChildElement(QStringLiteral("PenBtn0")).attribute(QStringLiteral("Actid")));
        EXPECT_NE(top->currentId(), kEraser);

        // A function chosen for the top button.
        QByteArray before = config();
        choose(top, kEraser);
        QByteArray after = config();
        const QString profilePen = QStringLiteral("CommonConfig/") + penTag(pen);
        onlyChanged(before, after, shown, profilePen);
        EXPECT_EQ(storedPen(after, shown, pen).firstChildElement(QStringLiteral("PenBtn3")).attribute(QStringLiteral("Actid")),
                  QString::number(kEraser));
        EXPECT_EQ(top->currentId(), kEraser) << "the menu shows another choice than the one stored";

        // The pressure slider moved a step.
        QSlider *slider = pen == 0 ? ui->horizontalSlider_large : ui->horizontalSlider_thin;
        before = after;
        slider->triggerAction(slider->value() < slider->maximum() ? QAbstractSlider::SliderSingleStepAdd
                                                                  : QAbstractSlider::SliderSingleStepSub);
        after = config();
        onlyChanged(before, after, shown, profilePen);

        // Mouse mode switched on in the pen's customize menu, at the speed it
        // asks for.
        before = after;
        pen == 0 ? window->on_LPenCustomMenuBtn_clicked() : window->on_TPenCustomMenuBtn_clicked();
        CustomizeMenu *menu = window->customizeMenu(pen);
        EXPECT_NE(menu, nullptr);
        if (!menu)
            return shown;
        QObject::connect(menu, &CustomizeMenu::speedDialogOpened, menu,
                         [](MouseModeSpeed *asked) { QTimer::singleShot(0, asked, &QDialog::accept); });
        EXPECT_FALSE(menu->row(3)->checkBox()->isChecked());
        menu->row(3)->checkBox()->click();
        after = config();
        onlyChanged(before, after, shown, QStringLiteral("Preferences"));
        menu->close();
        return shown;
    }

    // Killed; the agent starts it again and its devices are listed again.
    void driverKilledAndStartedAgainByTheAgent()
    {
        const QPointer<CTablet> tablet(device(kTablet)), penDisplay(device(kPenDisplay));
        driver.kill();
        driver.waitForFinished(-1);
        switchedOn.clear();
        // The old objects go with the driver that served them; new ones come
        // with the driver the agent started.
        ASSERT_TRUE(spinUntil([&] { return tablet.isNull() && penDisplay.isNull() && served({kTablet, kPenDisplay}); },
                              90000))
            << window->devicePages().size() << " devices listed";
    }
};

} // namespace

TEST_P(PenPageEndToEnd, AChoiceOnAPenPageOpenedFromTheListGoesToTheDeviceItsTabShows)
{
    const PenPageCase &c = GetParam();
    if (c.driverStartedAgain) {
        ASSERT_NO_FATAL_FAILURE(driverKilledAndStartedAgainByTheAgent());
    }
    CTablet *chosen = c.chosenBefore ? device(c.chosenBefore) : nullptr;
    if (chosen) {
        ASSERT_NO_FATAL_FAILURE(click(entryOf(chosen)));
        EXPECT_EQ(window->form()->tabWidget->currentWidget(), window->pageOf(entryOf(chosen)));
    }
    CTablet *shown = choicesGoToTheDeviceShown(c.pen, chosen);
    ASSERT_NE(shown, nullptr);

    // The other device's pen page, opened the same way, shows the other
    // device's button, which the choice left as it was.
    CTablet *other = shown == device(kTablet) ? device(kPenDisplay) : device(kTablet);
    ASSERT_NO_FATAL_FAILURE(click(entryOf(other)));
    ASSERT_NO_FATAL_FAILURE(click(penEntry(c.pen)));
    EXPECT_EQ(highlighted(c.pen), other);
    EXPECT_EQ(window->CurrentDevice(), other);
    const QString otherTop =
        storedPen(config(), other, c.pen).firstChildElement(QStringLiteral("PenBtn3")).attribute(QStringLiteral("Actid"));
    EXPECT_NE(otherTop, QString::number(kEraser));
    EXPECT_EQ(QString::number(topButton(c.pen)->currentId()), otherTop);
}

INSTANTIATE_TEST_SUITE_P(Cases, PenPageEndToEnd, ::testing::ValuesIn(kCases));
