#include "ShotRegistry.h"

#include "TextFit.h"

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

} // namespace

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
        auto fromServer = [](QWidget *w) {
            // A window the window manager has just mapped anew shows the
            // desktop under it, one colour, until it is drawn again; on a
            // busy server its parent may also come up after it and over it,
            // so it is raised again.
            QImage shot = w->screen()->grabWindow(w->winId()).toImage();
            for (int attempt = 0; attempt < 20 && isOneColour(shot); ++attempt) {
                w->raise();
                w->repaint();
                QApplication::processEvents();
                QThread::msleep(50);
                shot = w->screen()->grabWindow(w->winId()).toImage();
            }
            return shot;
        };
        if (popups.isEmpty())
            return fromServer(window);
        area = window->geometry();
        for (QWidget *popup : popups)
            area = area.united(popup->geometry());
        QImage canvas(area.size(), QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        painter.drawImage(window->geometry().topLeft() - area.topLeft(), fromServer(window));
        for (QWidget *popup : popups)
            painter.drawImage(popup->geometry().topLeft() - area.topLeft(), fromServer(popup));
        return canvas;
    }

    // Offscreen, a transparent pixel comes out black as on a server without
    // a compositing manager.
    QImage canvas(area.size(), QImage::Format_ARGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    painter.drawPixmap(window->geometry().topLeft() - area.topLeft(), window->grab());
    for (QWidget *popup : popups)
        painter.drawPixmap(popup->geometry().topLeft() - area.topLeft(), popup->grab());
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
