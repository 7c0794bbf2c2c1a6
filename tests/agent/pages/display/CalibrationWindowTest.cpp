// Where the calibration window opens: over the pen display's own output,
// whichever monitor is primary and on whichever side of the other it lies,
// in every orientation; full-screen there, as a window manager shows it, so
// a panel of the desktop on that monitor does not cover it; named there by a
// title of its own.

#include "PenDisplayWindowFixture.h"

#include "agent/pages/display/ScreenCalibrate.h"
#include "agent/shell/MainWindow.h"
#include "platform/GlobalHotKey.h"
#include "platform/TestDisplays.h"
#include "platform/Workspace.h"
#include "support/PlainXServer.h"
#include "support/Spin.h"
#include "tests/agent/widgets/WidgetFixture.h"

#include "quillmere_shell_autogen/include/ui_MainWindow.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <optional>

// Last: Xlib's macros (None, Status, Bool) would rename what comes after.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace quill;
using namespace quill::test;

namespace {

class CalibrationWindow : public PenDisplayWindowTest
{
protected:
    // The window's services are the test's: none keeps a connection to an X
    // server of a test past it.
    void SetUp() override
    {
        PenDisplayWindowTest::SetUp();
        platform::setWorkspace(&workspace);
    }

    void TearDown() override
    {
        PenDisplayWindowTest::TearDown();
        platform::setWorkspace(nullptr);
    }

    platform::TestHotKeys hotKeys;
    platform::TestWorkspace workspace;

    // The displays: the pen display (named as its record says) turned by
    // `degrees`, primary or not, left or right of a 1920 x 1080 monitor, the
    // primary one listed first as the display services list it. Upright the
    // pen display is `upright` large. Its output's rectangle.
    QRect setLayout(QSize upright, int degrees, bool penPrimary, bool penLeft)
    {
        const QSize pen = degrees % 180 == 0 ? upright : upright.transposed();
        const QRect penRect(penLeft ? 0 : 1920, 0, pen.width(), pen.height());
        const QRect otherRect(penLeft ? pen.width() : 0, 0, 1920, 1080);
        platform::DisplayRecord penDisplay = platform::TestDisplays::display(
            1, penRect.x(), penRect.y(), penRect.width(), penRect.height(), QString::fromUtf8(record().DisplayName),
            degrees);
        platform::DisplayRecord other = platform::TestDisplays::display(
            2, otherRect.x(), otherRect.y(), otherRect.width(), otherRect.height(), QStringLiteral("Office"));
        penDisplay.info.main = penPrimary;
        other.info.main = !penPrimary;
        displays.setLayout(penPrimary ? std::vector<platform::DisplayRecord>{penDisplay, other}
                                      : std::vector<platform::DisplayRecord>{other, penDisplay});
        followDisplays();
        return penRect;
    }

    // Recalibrate pressed on the page; the calibration window.
    ScreenCalibrate *recalibrate()
    {
        EXPECT_TRUE(window->form()->RecalibrateBtn->isEnabled());
        window->form()->RecalibrateBtn->click();
        return window->screenCalibrate();
    }
};

// Qt's screen of an offscreen run stands for the pen display's output where
// the pen display is as large: there the window is full-screen on it.
TEST_F(CalibrationWindow, CoversThePenDisplaysOutputInEveryLayoutAndOrientation)
{
    openWindow(2, 1);
    const QRect qtScreen = QGuiApplication::primaryScreen()->geometry();
    ASSERT_EQ(qtScreen.topLeft(), QPoint(0, 0));
    for (const bool penPrimary : {true, false}) {
        for (const bool penLeft : {true, false}) {
            for (const int degrees : {0, 90, 180, 270}) {
                SCOPED_TRACE(std::string(penPrimary ? "primary, " : "not primary, ") + (penLeft ? "left, " : "right, ")
                             + std::to_string(degrees) + " degrees");
                const QRect output = setLayout(qtScreen.size(), degrees, penPrimary, penLeft);
                ScreenCalibrate *calibration = recalibrate();
                ASSERT_NE(calibration, nullptr);
                ASSERT_TRUE(calibration->isVisible());
                EXPECT_EQ(calibration->geometry(), output);
                EXPECT_EQ(calibration->isFullScreen(), output == qtScreen);
                EXPECT_EQ(calibration->targets().last(), QPoint(output.width() / 2, output.height() / 2));
                calibration->close();
            }
        }
    }
}

// A panel the desktop keeps at the top of a monitor (as GNOME's top bar lies
// over the primary one): a dock window of the window manager's with its
// strut, in a colour of its own.
class TopPanel
{
public:
    static constexpr unsigned long kColour = 0xFF2020;
    static constexpr int kHeight = 32;

    explicit TopPanel(int width) : m_dpy(XOpenDisplay(nullptr))
    {
        if (!m_dpy)
            return;
        const ::Window root = DefaultRootWindow(m_dpy);
        m_window = XCreateSimpleWindow(m_dpy, root, 0, 0, unsigned(width), kHeight, 0, 0, kColour);
        const Atom dock = XInternAtom(m_dpy, "_NET_WM_WINDOW_TYPE_DOCK", False);
        XChangeProperty(m_dpy, m_window, XInternAtom(m_dpy, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char *>(&dock), 1);
        const long strut[12] = {0, 0, kHeight, 0, 0, 0, 0, 0, 0, width - 1, 0, 0};
        XChangeProperty(m_dpy, m_window, XInternAtom(m_dpy, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char *>(strut), 12);
        XChangeProperty(m_dpy, m_window, XInternAtom(m_dpy, "_NET_WM_STRUT", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char *>(strut), 4);
        XSizeHints place{};
        place.flags = USPosition | USSize;
        place.width = width;
        place.height = kHeight;
        XSetWMNormalHints(m_dpy, m_window, &place);
        XMapWindow(m_dpy, m_window);
        XSync(m_dpy, False);
    }
    ~TopPanel()
    {
        if (m_dpy) {
            XDestroyWindow(m_dpy, m_window);
            XCloseDisplay(m_dpy);
        }
    }
    TopPanel(const TopPanel &) = delete;
    TopPanel &operator=(const TopPanel &) = delete;

private:
    ::Display *m_dpy;
    ::Window m_window = 0;
};

// What the X server says of a window: where it shows it, how large, whether
// the window manager keeps it full-screen, whether the window's hints pin
// its size (GNOME makes no such window full-screen unless it is as large as
// all monitors together), and the title a task list shows.
struct OnServer
{
    QRect rect;
    bool fullScreen = false;
    bool sizePinned = false;
    QString title;
};

OnServer onServer(QWidget *window)
{
    OnServer out;
    ::Display *dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return out;
    const ::Window id = ::Window(window->winId());
    int x = 0, y = 0;
    ::Window child = 0;
    XWindowAttributes attributes{};
    if (XTranslateCoordinates(dpy, id, DefaultRootWindow(dpy), 0, 0, &x, &y, &child)
        && XGetWindowAttributes(dpy, id, &attributes))
        out.rect = QRect(x, y, attributes.width, attributes.height);
    const Atom fullScreen = XInternAtom(dpy, "_NET_WM_STATE_FULLSCREEN", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(dpy, id, XInternAtom(dpy, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type, &format,
                           &count, &after, &data) == Success
        && data && format == 32) {
        const auto *states = reinterpret_cast<const Atom *>(data);
        for (unsigned long i = 0; i < count; ++i)
            out.fullScreen = out.fullScreen || states[i] == fullScreen;
    }
    if (data)
        XFree(data);
    XSizeHints hints{};
    long supplied = 0;
    if (XGetWMNormalHints(dpy, id, &hints, &supplied))
        out.sizePinned = (hints.flags & PMinSize) && (hints.flags & PMaxSize) && hints.min_width == hints.max_width
            && hints.min_height == hints.max_height;
    data = nullptr;
    if (XGetWindowProperty(dpy, id, XInternAtom(dpy, "_NET_WM_NAME", False), 0, 256, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success
        && data && format == 8)
        out.title = QString::fromUtf8(reinterpret_cast<const char *>(data), int(count));
    if (data)
        XFree(data);
    XCloseDisplay(dpy);
    return out;
}

// The colour the screen shows at `at` now; nullopt where it cannot be read.
std::optional<unsigned long> screenColour(QPoint at)
{
    ::Display *dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return std::nullopt;
    std::optional<unsigned long> colour;
    if (XImage *image = XGetImage(dpy, DefaultRootWindow(dpy), at.x(), at.y(), 1, 1, AllPlanes, ZPixmap)) {
        colour = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
    }
    XCloseDisplay(dpy);
    return colour;
}

} // namespace

// On an X server with a window manager, the pen display the server's one
// output, a panel over its top: the window manager shows the calibration
// window full-screen over the whole output, the panel's strip too.
TEST_F(CalibrationWindow, AWindowManagerShowsItFullScreenOverThePanel)
{
    QUILL_RUN_ON_PLAIN_X_SERVER();
    useAgentLook();
    openWindow(2, 1);
    const QRect output = QGuiApplication::primaryScreen()->geometry();
    ASSERT_EQ(setLayout(output.size(), 0, true, true), output);
    TopPanel panel(output.width());
    const QPoint underThePanel(output.width() / 4, TopPanel::kHeight / 2);
    ASSERT_TRUE(spinUntil([&] { return screenColour(underThePanel) == TopPanel::kColour; }, 20000))
        << "the panel never showed: " << std::hex << screenColour(underThePanel).value_or(0);

    ScreenCalibrate *calibration = recalibrate();
    ASSERT_NE(calibration, nullptr);
    OnServer shown;
    EXPECT_TRUE(spinUntil([&] {
        shown = onServer(calibration);
        return shown.fullScreen && shown.rect == output && screenColour(underThePanel) != TopPanel::kColour;
    }, 20000)) << "shown at " << shown.rect.x() << "," << shown.rect.y() << " " << shown.rect.width() << " x "
               << shown.rect.height() << (shown.fullScreen ? ", full-screen" : ", not full-screen") << "; the panel "
               << (screenColour(underThePanel) == TopPanel::kColour ? "shows" : "is covered");
    EXPECT_FALSE(shown.sizePinned);
    EXPECT_EQ(shown.title.toStdString(), "Pen Calibration");
    calibration->close();
}
