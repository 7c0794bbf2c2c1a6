#include "platform/WindowsOffScreen.h"

#include "platform/LogCategories.h"
#include "platform/X11Errors.h"

#include <QDebug>
#include <QGuiApplication>
#include <QList>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#ifdef QUILLMERE_HAVE_X11LIBS
#include <X11/Xlib.h>
#endif

namespace quill::platform {

namespace {

#ifdef QUILLMERE_HAVE_X11LIBS

// A window manager that never takes a frame down would otherwise keep the
// caller waiting for good.
constexpr int kLongestWaitMs = 5000;

// One window of ours and the window right under the root that holds it: its
// frame, or the window itself where no window manager framed it.
struct Watched
{
    QPointer<QWindow> window;
    ::Window top = 0;
};

// Waits on a connection of its own for the frames to go; deletes itself
// once `then` ran or its context went.
class OffScreenWait : public QObject
{
public:
    OffScreenWait(QObject *context, ::Display *dpy, QList<Watched> watched, std::function<void()> then)
        : QObject(context), m_dpy(dpy), m_watched(std::move(watched)), m_then(std::move(then))
    {
        QTimer::singleShot(0, this, [this] { start(); });
    }

    ~OffScreenWait() override { XCloseDisplay(m_dpy); }

private:
    void start()
    {
        for (const Watched &w : m_watched) {
            if (w.window && w.window->isVisible())
                continue;
            // Asked for first, looked at after: an unmapping in between is
            // told, one before it is seen.
            XSelectInput(m_dpy, w.top, StructureNotifyMask);
            XWindowAttributes attributes;
            if (XGetWindowAttributes(m_dpy, w.top, &attributes) && attributes.map_state == IsViewable)
                m_pending << w.top;
        }
        XFlush(m_dpy);
        if (m_pending.isEmpty()) {
            finish();
            return;
        }
        m_notifier = new QSocketNotifier(ConnectionNumber(m_dpy), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { readEvents(); });
        QTimer::singleShot(kLongestWaitMs, this, [this] {
            qWarning("A closed window is still on the screen after %d ms; the screen is taken as it is", kLongestWaitMs);
            finish();
        });
        readEvents();
    }

    void readEvents()
    {
        while (XPending(m_dpy)) {
            XEvent event;
            XNextEvent(m_dpy, &event);
            if (event.type == UnmapNotify)
                m_pending.removeAll(event.xunmap.window);
            else if (event.type == DestroyNotify)
                m_pending.removeAll(event.xdestroywindow.window);
        }
        if (m_pending.isEmpty())
            finish();
    }

    void finish()
    {
        if (m_done)
            return;
        m_done = true;
        if (m_notifier)
            m_notifier->setEnabled(false);
        const std::function<void()> then = std::move(m_then);
        deleteLater();
        then();
    }

    ::Display *m_dpy;
    QList<Watched> m_watched;
    QList<::Window> m_pending;
    std::function<void()> m_then;
    QSocketNotifier *m_notifier = nullptr;
    bool m_done = false;
};

// The window right under the root that holds `window`; 0 when it is gone.
::Window topOf(::Display *dpy, ::Window window)
{
    for (;;) {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(dpy, window, &root, &parent, &children, &count))
            return 0;
        if (children)
            XFree(children);
        if (parent == root || parent == 0)
            return window;
        window = parent;
    }
}

#endif

} // namespace

void whenHiddenWindowsAreOffScreen(QObject *context, std::function<void()> then)
{
#ifdef QUILLMERE_HAVE_X11LIBS
    if (QGuiApplication::platformName() == QLatin1String("xcb") && !qEnvironmentVariableIsEmpty("DISPLAY")) {
        if (::Display *dpy = openX11Display()) {
            QList<Watched> watched;
            const QList<QWindow *> windows = QGuiApplication::topLevelWindows();
            for (QWindow *window : windows) {
                // Only a window that has been on the X server has a frame.
                if (!window->handle())
                    continue;
                if (const ::Window top = topOf(dpy, ::Window(window->winId())))
                    watched << Watched{window, top};
            }
            new OffScreenWait(context, dpy, std::move(watched), std::move(then));
            return;
        }
        qCDebug(lcPlatform) << "no X connection: the screen is taken without waiting for closed windows";
    }
#endif
    QTimer::singleShot(0, context, std::move(then));
}

} // namespace quill::platform
