#include "platform/WindowPlace.h"

#include "platform/X11Errors.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#ifdef QUILLMERE_HAVE_X11LIBS
#include <X11/Xlib.h>
#endif

namespace quill::platform {

WindowPlace::WindowPlace(QWindow *window) : QObject(window), m_window(window)
{
#ifdef QUILLMERE_HAVE_X11LIBS
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !window->handle())
        return;
    m_dpy = openX11Display();
    if (!m_dpy)
        return;
    m_id = window->winId();
    // The window manager's reports of its moves go to whoever asks for the
    // window's structure: these and the server's own come here too.
    XSelectInput(m_dpy, m_id, StructureNotifyMask);
    XFlush(m_dpy);
    m_notifier = new QSocketNotifier(ConnectionNumber(m_dpy), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &WindowPlace::readEvents);
#endif
}

WindowPlace::~WindowPlace()
{
#ifdef QUILLMERE_HAVE_X11LIBS
    if (m_dpy)
        XCloseDisplay(m_dpy);
#endif
}

QPoint WindowPlace::origin()
{
    if (!m_window)
        return QPoint();
#ifdef QUILLMERE_HAVE_X11LIBS
    if (m_dpy) {
        int x = 0, y = 0;
        ::Window child = 0;
        const bool answered = XTranslateCoordinates(m_dpy, m_id, DefaultRootWindow(m_dpy), 0, 0, &x, &y, &child);
        // Waiting for the answer, Xlib read what came before it off the
        // connection, where the notifier no longer sees it.
        if (XEventsQueued(m_dpy, QueuedAlready))
            QTimer::singleShot(0, this, &WindowPlace::readEvents);
        if (answered) {
            const qreal ratio = m_window->devicePixelRatio();
            return QPoint(qRound(x / ratio), qRound(y / ratio));
        }
    }
#endif
    return m_window->mapToGlobal(QPoint(0, 0));
}

void WindowPlace::readEvents()
{
#ifdef QUILLMERE_HAVE_X11LIBS
    bool moved = false;
    while (XPending(m_dpy)) {
        XEvent event;
        XNextEvent(m_dpy, &event);
        moved = moved || event.type == ConfigureNotify || event.type == ReparentNotify || event.type == MapNotify;
    }
    if (moved)
        emit this->moved();
#endif
}

} // namespace quill::platform
