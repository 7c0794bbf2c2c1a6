#include "ShotRegistry.h"

#include "TextFit.h"

#include "agent/widgets/TranslucentWindow.h"
#include "platform/Compositing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRegion>
#include <QEvent>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace quill::shots {

namespace {

// Notes that a window was shown, moved or drawn.
struct WindowActivity : QObject
{
    bool seen = false;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Expose:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::UpdateRequest:
            seen = true;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

bool isOneColour(const QImage &image)
{
    if (image.isNull())
        return true;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            if (image.pixel(x, y) != first)
                return false;
        }
    }
    return true;
}

// Around a window on a server with a compositing manager, the room its
// shadow takes on the picture.
constexpr int kShadowRoom = 40;

bool onXServer()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// A window's rectangle on the screen with the window manager's frame. While
// the window manager takes a window over, the frame Qt reads may be a pixel
// or lie off the window; the window's own rectangle stands in then.
QRect frameRect(const QWidget *w)
{
    const QRect frame = w->windowHandle() ? w->windowHandle()->frameGeometry() : w->frameGeometry();
    return frame.contains(w->geometry()) ? frame : w->geometry();
}

bool frameSettled(const QWidget *w)
{
    return w->windowHandle() && w->windowHandle()->frameGeometry().contains(w->geometry());
}

// Until the windows are mapped and drawn: the server answers a picture
// request only with what has reached it.
void settle(const QList<QWidget *> &windows)
{
    QElapsedTimer waited;
    waited.start();
    auto exposed = [&] {
        for (QWidget *w : windows) {
            if (!w->windowHandle() || !w->windowHandle()->isExposed() || !frameSettled(w))
                return false;
        }
        return true;
    };
    do {
        QApplication::processEvents();
        if (onXServer())
            QThread::msleep(20);
    } while (onXServer() && !exposed() && waited.elapsed() < 5000);
    if (!onXServer()) {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        return;
    }
    // The window manager takes a window over after it is first shown (a
    // frame of its own, a new place), and the window is drawn again each
    // time: the picture waits until the windows have been quiet a while.
    WindowActivity activity;
    for (QWidget *w : windows) {
        if (w->windowHandle())
            w->windowHandle()->installEventFilter(&activity);
    }
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 150 && waited.elapsed() < 5000) {
        QApplication::processEvents();
        QThread::msleep(10);
        if (activity.seen) {
            activity.seen = false;
            quiet.restart();
        }
    }
}

// The colour of the desktop where no window is: the private server's root
// (Xvfb -wr) without a compositing manager.
constexpr QRgb kDesktop = 0xffffffff;

// A window's picture as a server without a compositing manager shows it: the
// colour values of its pixels whatever their alpha (a transparent pixel is
// black), and the desktop where the window is cut away by its mask.
QImage asShownWithoutCompositing(const QImage &picture, const QWidget *window)
{
    QImage shown(picture.size(), QImage::Format_RGB32);
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRegion mask = window->mask();
    const qreal scale = picture.devicePixelRatio();
    for (int y = 0; y < shown.height(); ++y) {
        const auto *from = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        auto *to = reinterpret_cast<QRgb *>(shown.scanLine(y));
        for (int x = 0; x < shown.width(); ++x) {
            const bool inShape = mask.isEmpty() || mask.contains(QPoint(int(x / scale), int(y / scale)));
            to[x] = inShape ? (from[x] | 0xff000000u) : kDesktop;
        }
    }
    return shown;
}

// Moves the windows by one step so that their frames, grown by `room`, lie
// on the first one's screen; whether they had to move.
bool keepOnScreen(const QList<QWidget *> &windows, int room)
{
    QRect area;
    for (QWidget *w : windows)
        area |= frameRect(w);
    area.adjust(-room, -room, room, room);
    const QRect screen = windows.first()->screen()->geometry();
    QPoint shift;
    if (area.left() < screen.left())
        shift.setX(screen.left() - area.left());
    else if (area.right() > screen.right())
        shift.setX(std::max(screen.right() - area.right(), screen.left() - area.left()));
    if (area.top() < screen.top())
        shift.setY(screen.top() - area.top());
    else if (area.bottom() > screen.bottom())
        shift.setY(std::max(screen.bottom() - area.bottom(), screen.top() - area.top()));
    if (shift.isNull())
        return false;
    for (QWidget *w : windows)
        w->move(w->pos() + shift);
    return true;
}

QStringList &ruleReport()
{
    static QStringList report;
    return report;
}

// How far a window cut to its shape may reach beyond it: the room around a
// dialog's panel. A compositing manager shades a window's whole rectangle,
// so what lies further out shows as a band of shadow beside the shape.
constexpr int kRoomAroundShape = 16;

QString nameOf(const QWidget *w)
{
    return QStringLiteral("%1 (%2)").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
}

// Every window shown follows the one rule for translucent windows and for
// window opacity, and reaches no further than a margin beyond its shape.
void checkTranslucency()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        const bool seeThrough = w->testAttribute(Qt::WA_TranslucentBackground) || w->windowOpacity() < 1.0;
        if (seeThrough && !followsTranslucencyRule(w))
            ruleReport() << nameOf(w) + QStringLiteral(" is see-through without the window rule");
        // Without a compositing manager nothing shades a window.
        if (w->mask().isEmpty() || !platform::compositingManagerRunning())
            continue;
        const QRect shape = w->mask().boundingRect();
        const QRect all = w->rect();
        const int beyond = std::max({shape.left() - all.left(), all.right() - shape.right(), shape.top() - all.top(),
                                     all.bottom() - shape.bottom()});
        if (beyond > kRoomAroundShape)
            ruleReport() << nameOf(w)
                                + QStringLiteral(" reaches %1 pixels beyond its shape %2,%3 %4x%5 (window %6x%7)")
                                      .arg(beyond)
                                      .arg(shape.x())
                                      .arg(shape.y())
                                      .arg(shape.width())
                                      .arg(shape.height())
                                      .arg(all.width())
                                      .arg(all.height());
    }
}

} // namespace

QStringList &translucencyReport()
{
    return ruleReport();
}

QList<Shot> &registeredShots()
{
    static QList<Shot> shots;
    return shots;
}

RegisterShot::RegisterShot(const char *name, std::function<QImage()> take)
{
    registeredShots().append({QString::fromUtf8(name), std::move(take)});
}

QImage grabWindow(QWidget *window)
{
    return grabWithPopups(window, {});
}

namespace {

// The windows as the screen shows them: see grabWithPopups and
// ShotDesktop::grab. `region` (global) is the picture's area, null for the
// windows' frames (with room for shadows where a compositing manager runs);
// `fromScreen` takes the picture from the screen also without one.
QImage grabShown(QWidget *window, const QList<QWidget *> &popups, const QRect &region, bool fromScreen);

} // namespace

QImage grabWithPopups(QWidget *window, const QList<QWidget *> &popups)
{
    return grabShown(window, popups, QRect(), false);
}

namespace {

QImage grabShown(QWidget *window, const QList<QWidget *> &popups, const QRect &region, bool fromScreen)
{
    const QList<QWidget *> windows = QList<QWidget *>{window} + popups;
    if (!window->isVisible())
        window->show();
    // On the server the picture is what the screen shows there: the window
    // and its pop-ups above every other window of the run.
    for (QWidget *w : windows)
        w->raise();
    settle(windows);
    const bool composited = onXServer() && platform::compositingManagerRunning();
    // The picture holds the room for a compositing manager's shadow around
    // the windows, which must lie on the screen: the windows move there
    // together where it would not.
    if (composited && region.isNull() && keepOnScreen(windows, kShadowRoom))
        settle(windows);
    checkTranslucency();
    if (collectingCutTexts()) {
        for (QWidget *w : windows)
            cutTextReport() << cutTexts(w);
    }
    // Painted now and sent to the server before the picture is asked for on
    // the same connection.
    if (onXServer()) {
        for (QWidget *w : windows)
            w->repaint();
        QApplication::processEvents();
    }

    if (onXServer() && (composited || fromScreen)) {
        // What the screen shows, the compositing manager's shadows
        // included: once it has drawn the windows anew.
        QRect area = region;
        if (area.isNull()) {
            for (QWidget *w : windows)
                area |= frameRect(w);
            if (composited)
                area.adjust(-kShadowRoom, -kShadowRoom, kShadowRoom, kShadowRoom);
        }
        QScreen *screen = window->screen();
        auto take = [&] {
            QElapsedTimer drawn;
            drawn.start();
            while (drawn.elapsed() < 200) {
                QApplication::processEvents();
                QThread::msleep(20);
            }
            const QPoint at = area.topLeft() - screen->geometry().topLeft();
            return screen->grabWindow(0, at.x(), at.y(), area.width(), area.height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        };
        QImage shot = take();
        // A window the window manager has just mapped anew shows the desktop
        // under it, one colour, until it is drawn again.
        for (int attempt = 0; attempt < 20 && isOneColour(shot); ++attempt) {
            for (QWidget *w : windows) {
                w->raise();
                w->repaint();
            }
            shot = take();
        }
        return shot;
    }

    // Each window as the server shows it without a compositing manager, its
    // transparent pixels included, taken by its id (the place Qt knows lags
    // behind the window manager's while it places the window) and laid at
    // its place; offscreen, a transparent pixel comes out black as on such a
    // server. The desktop shows where a window is cut away.
    auto shown = [](QWidget *w) {
        if (!onXServer())
            return asShownWithoutCompositing(w->grab().toImage(), w);
        auto take = [w] { return asShownWithoutCompositing(w->screen()->grabWindow(w->winId()).toImage(), w); };
        QImage shot = take();
        for (int attempt = 0; attempt < 20 && isOneColour(shot); ++attempt) {
            w->raise();
            w->repaint();
            QApplication::processEvents();
            QThread::msleep(50);
            shot = take();
        }
        return shot;
    };
    if (popups.isEmpty() && region.isNull())
        return shown(window);
    QRect area = region;
    if (area.isNull()) {
        for (QWidget *w : windows)
            area |= w->geometry();
    }
    QImage canvas(area.size(), QImage::Format_RGB32);
    canvas.fill(kDesktop);
    QPainter painter(&canvas);
    // Offscreen, what lies under the windows (a desktop of the shot's, then
    // the other windows shown) is drawn first, as the screen would show it.
    QList<QWidget *> under;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (fromScreen && w->isVisible() && !windows.contains(w) && w->geometry().intersects(area))
            under.insert(w->objectName() == QLatin1String("ScreenshotDesktop") ? 0 : under.size(), w);
    }
    for (QWidget *w : under)
        painter.drawImage(w->geometry().topLeft() - area.topLeft(), w->grab().toImage());
    for (QWidget *w : windows) {
        const QPoint at = w->geometry().topLeft() - area.topLeft();
        if (!fromScreen) {
            painter.drawImage(at, shown(w));
            continue;
        }
        painter.save();
        if (!w->mask().isEmpty())
            painter.setClipRegion(w->mask().translated(at));
        painter.drawImage(at, w->grab().toImage());
        painter.restore();
    }
    return canvas;
}

} // namespace

namespace {

// Draws the stripes of a shot's desktop, in global coordinates.
class StripedDesktop : public QWidget
{
public:
    StripedDesktop()
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint | Qt::WindowDoesNotAcceptFocus)
    {
        setObjectName(QStringLiteral("ScreenshotDesktop"));
        setAttribute(Qt::WA_ShowWithoutActivating);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const int first = x() / ShotDesktop::kStripe;
        for (int i = first; i * ShotDesktop::kStripe < x() + width(); ++i)
            painter.fillRect(i * ShotDesktop::kStripe - x(), 0, ShotDesktop::kStripe, height(),
                             i % 2 ? ShotDesktop::light() : ShotDesktop::dark());
    }
};

} // namespace

ShotDesktop::ShotDesktop(const QRect &area) : m_desktop(new StripedDesktop)
{
    m_desktop->setGeometry(area);
    m_desktop->show();
    settle({m_desktop});
    if (onXServer()) {
        m_desktop->repaint();
        QApplication::processEvents();
    }
}

ShotDesktop::~ShotDesktop()
{
    delete m_desktop;
}

QImage ShotDesktop::grab(QWidget *window, const QList<QWidget *> &others, const QRect &region) const
{
    return grabShown(window, others, region, true);
}

QWidget *hostWidget(QWidget *widget, int width, int height)
{
    auto *host = new QWidget;
    host->setAttribute(Qt::WA_DeleteOnClose);
    host->setObjectName(QStringLiteral("ScreenshotHost"));
    host->setStyleSheet(QStringLiteral("QWidget#ScreenshotHost { background: #FFFFFF; }"));
    host->resize(width, height);
    widget->setParent(host);
    widget->move(10, 10);
    widget->show();
    host->move(40, 40);
    return host;
}

} // namespace quill::shots
