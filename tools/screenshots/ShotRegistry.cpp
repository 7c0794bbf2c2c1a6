#include "ShotRegistry.h"

#include "TextFit.h"

#include "agent/widgets/TranslucentWindow.h"
#include "platform/Compositing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>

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

// Until the windows are mapped and drawn: the server answers a picture
// request only with what has reached it.
void settle(const QList<QWidget *> &windows)
{
    QElapsedTimer waited;
    waited.start();
    auto exposed = [&] {
        for (QWidget *w : windows) {
            if (!w->windowHandle() || !w->windowHandle()->isExposed())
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

QStringList &ruleReport()
{
    static QStringList report;
    return report;
}

// Every window shown follows the one rule for translucent windows.
void checkTranslucency()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->testAttribute(Qt::WA_TranslucentBackground) && !followsTranslucencyRule(w)) {
            ruleReport() << QStringLiteral("%1 (%2) is translucent without the window rule")
                                .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
        }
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

QImage grabWithPopups(QWidget *window, const QList<QWidget *> &popups)
{
    if (!window->isVisible())
        window->show();
    // On the server the picture is what the screen shows there: the window
    // and its pop-ups above every other window of the run.
    window->raise();
    for (QWidget *popup : popups)
        popup->raise();
    settle(QList<QWidget *>{window} + popups);
    checkTranslucency();
    if (collectingCutTexts()) {
        for (QWidget *w : QList<QWidget *>{window} + popups)
            cutTextReport() << cutTexts(w);
    }
    // Painted now and sent to the server before the picture is asked for on
    // the same connection.
    if (onXServer()) {
        window->repaint();
        for (QWidget *popup : popups)
            popup->repaint();
        QApplication::processEvents();
    }
    QRect area = window->frameGeometry();
    for (QWidget *popup : popups)
        area = area.united(popup->geometry());

    // Each window as the server shows it, its transparent pixels included;
    // taken by its id, since the place Qt knows lags behind the window
    // manager's while it places the window.
    if (onXServer()) {
        const bool composited = platform::compositingManagerRunning();
        auto fromServer = [composited](QWidget *w) {
            // A window the window manager has just mapped anew shows the
            // desktop under it, one colour, until it is drawn again; on a
            // busy server its parent may also come up after it and over it,
            // so it is raised again.
            auto take = [composited, w] {
                if (!composited)
                    return asShownWithoutCompositing(w->screen()->grabWindow(w->winId()).toImage(), w);
                // What the compositing manager made of it, shadow included:
                // the screen itself, once it has drawn the window anew.
                QElapsedTimer drawn;
                drawn.start();
                while (drawn.elapsed() < 200) {
                    QApplication::processEvents();
                    QThread::msleep(20);
                }
                const QRect at = w->frameGeometry().adjusted(-kShadowRoom, -kShadowRoom, kShadowRoom, kShadowRoom);
                return w->screen()->grabWindow(0, at.x(), at.y(), at.width(), at.height()).toImage().convertToFormat(
                    QImage::Format_RGB32);
            };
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
        if (popups.isEmpty())
            return fromServer(window);
        const int room = composited ? kShadowRoom : 0;
        area = window->geometry();
        for (QWidget *popup : popups)
            area = area.united(popup->geometry());
        area.adjust(-room, -room, room, room);
        QImage canvas(area.size(), QImage::Format_RGB32);
        canvas.fill(kDesktop);
        QPainter painter(&canvas);
        const QPoint shift(room, room);
        painter.drawImage(window->geometry().topLeft() - area.topLeft() - shift, fromServer(window));
        for (QWidget *popup : popups)
            painter.drawImage(popup->geometry().topLeft() - area.topLeft() - shift, fromServer(popup));
        return canvas;
    }

    // Offscreen, a transparent pixel comes out black as on a server without
    // a compositing manager, and the desktop shows where a window is cut away.
    QImage canvas(area.size(), QImage::Format_RGB32);
    canvas.fill(kDesktop);
    QPainter painter(&canvas);
    painter.drawImage(window->geometry().topLeft() - area.topLeft(),
                      asShownWithoutCompositing(window->grab().toImage(), window));
    for (QWidget *popup : popups)
        painter.drawImage(popup->geometry().topLeft() - area.topLeft(),
                          asShownWithoutCompositing(popup->grab().toImage(), popup));
    return canvas;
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
