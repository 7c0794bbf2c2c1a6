// The pen display on the desktops people use: the real driver and the
// agent's display class on GNOME Shell and KWin with XWayland, and on a plain
// X server (Xephyr, whose RandR turns; Xvfb, whose does not), with the pen
// display played by the simulator. Its screen is found by the monitor name in its EDID (under
// Wayland a sysfs tree of the test's own for the connector: a virtual monitor
// has none; under X11 its output's property), turned as the settings page
// turns it, and a pen report at each corner of the panel lands where the
// desktop says its picture shows that corner. The desktop's answer is read,
// and its angle understood, by the tests' own reading (support/
// DesktopScreens), not through the programs' own tables.

#include "agent/devicelink/MacDriverHandleClass.h"
#include "common/DeviceTable.h"
#include "platform/DBusAppleEvents.h"
#include "platform/DBusNotificationCenter.h"
#include "platform/DisplayRotation.h"
#include "platform/DisplaysX11.h"
#include "support/Bounds.h"
#include "support/DesktopScreens.h"
#include "support/EventLogFile.h"
#include "support/Programs.h"
#include "support/RealDesktop.h"
#include "support/SampleDevices.h"
#include "support/ScopedVariables.h"
#include "support/Spin.h"
#include "support/Xvfb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

// Last: Xlib's macros (None, Status, Bool) would rename what comes after.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace quill;
using quill::test::addConnector;
using quill::test::DesktopScreen;
using quill::test::namedScreen;
using quill::test::RealDesktop;
using quill::test::screensOf;

namespace {

const char kPenDisplayName[] = "Pen DisplayZiruz";

// The point of the upright picture (as fractions of its width and height)
// that the panel shows at its own point (u, v) when the picture is turned
// counter-clockwise by `turns` quarter turns: each quarter turn undone
// (clockwise) takes (u, v) to (1 - v, u).
QPointF pictureAt(QPointF panel, int turns)
{
    for (int i = 0; i < turns; ++i)
        panel = QPointF(1 - panel.y(), panel.x());
    return panel;
}

// Under plain X11 the panel is a screen of its own (the window Xephyr paints
// its picture into): a marker at the picture's top-left corner shows at the
// panel's points whose picture point, by pictureAt(), is inside the marker,
// and at no other. So the test's own reading of the server's angle is held to
// the picture itself, not only to RandR's name for the angle.
class PictureMarker
{
public:
    static constexpr unsigned long kColour = 0xFF2020;
    static constexpr int kSize = 200; // pixels of the picture, from its top-left corner

    explicit PictureMarker(const QString &display) : m_dpy(XOpenDisplay(display.toLatin1().constData()))
    {
        if (!m_dpy)
            return;
        XSetWindowAttributes attributes{};
        attributes.background_pixel = kColour;
        attributes.override_redirect = True;
        m_window = XCreateWindow(m_dpy, DefaultRootWindow(m_dpy), 0, 0, kSize, kSize, 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWBackPixel | CWOverrideRedirect, &attributes);
        XMapRaised(m_dpy, m_window);
        XSync(m_dpy, False);
    }
    ~PictureMarker()
    {
        if (m_dpy) {
            XDestroyWindow(m_dpy, m_window);
            XCloseDisplay(m_dpy);
        }
    }
    PictureMarker(const PictureMarker &) = delete;
    PictureMarker &operator=(const PictureMarker &) = delete;
    bool shown() const { return m_dpy != nullptr; }

private:
    ::Display *m_dpy;
    Window m_window = 0;
};

// Whether the panel's point at `percent` (of its width and height) shows the
// marker's colour just now; nullopt when the panel cannot be read.
std::optional<bool> panelShowsMarker(const QString &panel, QPoint percent)
{
    ::Display *dpy = XOpenDisplay(panel.toLatin1().constData());
    if (!dpy)
        return std::nullopt;
    const int screen = DefaultScreen(dpy);
    const int x = DisplayWidth(dpy, screen) * percent.x() / 100, y = DisplayHeight(dpy, screen) * percent.y() / 100;
    std::optional<bool> marked;
    if (XImage *image = XGetImage(dpy, DefaultRootWindow(dpy), x, y, 1, 1, AllPlanes, ZPixmap)) {
        marked = (XGetPixel(image, 0, 0) & 0xFFFFFF) == PictureMarker::kColour;
        XDestroyImage(image);
    }
    XCloseDisplay(dpy);
    return marked;
}

// Where the pointer went last, by the event log.
QPointF lastMove(const QString &log, size_t *count)
{
    const std::vector<QJsonObject> events = test::readEventLog(log);
    *count = events.size();
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
        if ((*it)[QStringLiteral("kind")].toString() == QLatin1String("mouse"))
            return QPointF((*it)[QStringLiteral("x")].toDouble(), (*it)[QStringLiteral("y")].toDouble());
    }
    return QPointF(-1, -1);
}

// Hovers the pen at device point `at` until it lands within 2 points of
// `expected` (the driver follows a turn once the desktop has made it), at most
// `ms`; where it landed last.
QPointF hoverUntilAt(QProcess *simulator, const QString &log, QPoint at, QPointF expected, int ms)
{
    QElapsedTimer clock;
    clock.start();
    QPointF landed(-1, -1);
    do {
        size_t before = 0;
        lastMove(log, &before);
        simulator->write(QStringLiteral("hover %1 %2\n").arg(at.x()).arg(at.y()).toLatin1());
        size_t now = before;
        test::spinUntil([&] { landed = lastMove(log, &now); return now > before; }, 3000);
        if (std::abs(landed.x() - expected.x()) <= 2 && std::abs(landed.y() - expected.y()) <= 2)
            break;
        test::spinFor(100);
    } while (clock.elapsed() < test::scaledMs(ms));
    return landed;
}

void thePenLandsWhereThePictureIs(RealDesktop::Kind kind)
{
    const bool x11 = kind == RealDesktop::Kind::X11 || kind == RealDesktop::Kind::Xvfb;
    const bool serverTurns = kind != RealDesktop::Kind::Xvfb;
    const int monitors = x11 ? 1 : 2;
    RealDesktop desktop(kind, monitors);
    desktop.setXWayland(true);
    const QString gone = RealDesktop::missing(kind);
    if (!gone.isEmpty())
        GTEST_SKIP() << qPrintable(gone) << " not installed: this desktop is not tried";
    QString why;
    ASSERT_TRUE(desktop.start(&why)) << qPrintable(why);
    QTemporaryDir work;
    const QString sysfs = work.filePath(QStringLiteral("sys")), hid = work.filePath(QStringLiteral("hid")),
                  log = work.filePath(QStringLiteral("events.jsonl"));
    QDir().mkpath(hid);

    // Under GNOME and KWin the pen display is the right one of two: its
    // picture starts at x 1280. A plain X server has one output, the pen
    // display's.
    const QList<DesktopScreen> upright = screensOf(kind, desktop);
    ASSERT_EQ(upright.size(), monitors) << qPrintable(desktop.log());
    const QString penOutput = upright.last().name;
    if (x11) {
        ASSERT_TRUE(test::setOutputMonitorName(desktop.x11Display().toLatin1(), 0, kPenDisplayName));
    } else {
        for (const DesktopScreen &s : upright)
            ASSERT_TRUE(addConnector(sysfs, s.name, s.name == penOutput ? QByteArray(kPenDisplayName) : "Built-in"));
    }
    const test::ScopedVariables sysfsVariable({{"QUILLMERE_SYSFS", sysfs.toLocal8Bit()}});

    // The agent's display class finds it among the X server's outputs.
    std::unique_ptr<platform::Displays> displays = platform::createX11Displays();
    ASSERT_TRUE(displays);
    platform::setDisplays(displays.get());
    platform::DBusNotificationCenter center(desktop.connect());
    platform::setNotificationCenter(&center);
    struct Restore
    {
        ~Restore()
        {
            platform::setNotificationCenter(nullptr);
            platform::setDisplays(nullptr);
        }
    } restore;
    devicelink::MacDriverHandleClass facade;
    // A compositor busy starting may not have named the screens yet: the
    // display class asks it again, after a pause, until it answers.
    int rotation = 0;
    int index = -1;
    test::spinUntil([&] { return (index = facade.GetTabletScreenDisplayID(rotation)) >= 0; }, 120000);
    ASSERT_GE(index, 0) << "no screen is the pen display's";
    char name[128] = {};
    facade.GetTabletScreenName(index, name);
    EXPECT_STREQ(name, kPenDisplayName);
    EXPECT_EQ(facade.getAllScreenFrame(index + 1), upright.last().rect);

    // The driver, and the pen display played beside it.
    QProcessEnvironment env = desktop.environment(false);
    env.insert(QStringLiteral("QUILLMERE_VIRTUAL_HID_DIR"), hid);
    env.insert(QStringLiteral("QUILLMERE_EVENT_LOG"), log);
    env.insert(QStringLiteral("QUILLMERE_SYSFS"), sysfs);
    env.remove(QStringLiteral("QUILLMERE_DISPLAYS"));
    QProcess *driver = desktop.startProgram(test::builtProgram(QStringLiteral("driver/QuillmereDriver")), {}, env);
    ASSERT_NE(driver, nullptr);
    ASSERT_TRUE(test::waitForBusName(desktop.connect(), platform::AppleEventWire::busName(driver->processId())));
    QProcess *simulator = desktop.startProgram(
        QStringLiteral(QUILLMERE_SIMULATOR),
        {QStringLiteral("--product"), QStringLiteral("0x520A"), QStringLiteral("--dir"), hid, QStringLiteral("--script"),
         QStringLiteral("-")},
        env);
    ASSERT_NE(simulator, nullptr);
    QByteArray said;
    ASSERT_TRUE(test::spinUntil([&] {
        said += simulator->readAllStandardOutput();
        return said.toLower().replace(" ", "").contains("02b004"); // the driver switched it on
    }, 60000)) << said.constData() << driver->readAllStandardError().constData();
    const std::vector<uint8_t> parameters = test::sampleDevice("520A").strings.at(kDescriptorTabletParameters);
    const TabletParameters panel = decodeTabletParameters(parameters.data(), parameters.size());

    // Portrait, landscape flipped, portrait flipped and back, as the page
    // asks for them.
    for (int asked : {1, 2, 3, 0}) {
        SCOPED_TRACE(asked);
        facade.SetTeskScreenRotate(asked, false);
        DesktopScreen shown;
        if (serverTurns) {
            test::spinUntil([&] { return namedScreen(screensOf(kind, desktop), penOutput).turns == asked; }, 120000);
            shown = namedScreen(screensOf(kind, desktop), penOutput);
            ASSERT_EQ(shown.turns, asked) << "the desktop did not turn the picture counter-clockwise; the driver said:\n"
                                          << driver->readAllStandardError().constData();
        } else {
            // Xvfb's one output does not turn: the server refuses, and the
            // pen must stay with the upright picture.
            test::spinFor(500);
            shown = namedScreen(screensOf(kind, desktop), penOutput);
            EXPECT_EQ(shown.turns, 0);
        }
        if (!desktop.panelDisplay().isEmpty()) {
            const PictureMarker marker(desktop.x11Display());
            ASSERT_TRUE(marker.shown());
            for (const QPoint percent : {QPoint(5, 5), QPoint(95, 5), QPoint(95, 95), QPoint(5, 95)}) {
                const QPointF at = pictureAt(QPointF(percent) / 100, shown.turns);
                const bool inMarker = at.x() * shown.rect.width() < PictureMarker::kSize
                    && at.y() * shown.rect.height() < PictureMarker::kSize;
                std::optional<bool> marked;
                test::spinUntil([&] { return (marked = panelShowsMarker(desktop.panelDisplay(), percent)) == inMarker; }, 30000);
                EXPECT_EQ(marked, std::optional<bool>(inMarker))
                    << "the panel's point at " << percent.x() << " %, " << percent.y() << " %";
            }
        }
        // The first corner waits for the driver to follow the turn; the
        // others land at once, or as soon as a busy machine lets them.
        int waitMs = 60000;
        for (const QPoint percent : {QPoint(10, 10), QPoint(90, 10), QPoint(90, 90), QPoint(10, 90)}) {
            const QPointF at = pictureAt(QPointF(percent) / 100, shown.turns);
            const QPointF expected(shown.rect.x() + at.x() * shown.rect.width(), shown.rect.y() + at.y() * shown.rect.height());
            const QPoint device(int(percent.x() * panel.maxX / 100), int(percent.y() * panel.maxY / 100));
            const QPointF landed = hoverUntilAt(simulator, log, device, expected, waitMs);
            waitMs = 30000;
            EXPECT_NEAR(landed.x(), expected.x(), 2) << "the panel's point at " << percent.x() << " %, " << percent.y() << " %";
            EXPECT_NEAR(landed.y(), expected.y(), 2) << "the panel's point at " << percent.x() << " %, " << percent.y() << " %";
        }
    }
}

} // namespace

TEST(RealDesktop, GnomeWithXWaylandTurnsThePenDisplayAndItsPenLandsUnderThePicture)
{
    thePenLandsWhereThePictureIs(RealDesktop::Kind::Gnome);
}

TEST(RealDesktop, KWinWithXWaylandTurnsThePenDisplayAndItsPenLandsUnderThePicture)
{
    thePenLandsWhereThePictureIs(RealDesktop::Kind::KWin);
}

TEST(RealDesktop, X11TurnsThePenDisplayAndItsPenLandsUnderThePicture)
{
    thePenLandsWhereThePictureIs(RealDesktop::Kind::X11);
}

TEST(RealDesktop, X11ThePenDisplaysPenLandsUnderThePictureAsTheServerHasIt)
{
    thePenLandsWhereThePictureIs(RealDesktop::Kind::Xvfb);
}
