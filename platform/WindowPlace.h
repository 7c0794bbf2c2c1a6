#pragma once
// Where the X server shows a top-level window of ours. Qt's own idea of it
// (QWidget::pos) follows the window manager's reports, which come in behind
// the window's moves and, as a window is framed, may name a place it is not
// at; a window that draws what lies under it needs the place it really has.

#include <QObject>
#include <QPoint>
#include <QPointer>

class QSocketNotifier;
class QWindow;

struct _XDisplay;

namespace quill::platform {

class WindowPlace : public QObject
{
    Q_OBJECT
public:
    // Follows `window`, which has its platform window already (it is being
    // shown), on an X connection of its own; a child of the window.
    explicit WindowPlace(QWindow *window);
    ~WindowPlace() override;

    // The window's top-left on the screen as the X server shows it now
    // (Qt's own idea without an X server, or before the window is shown).
    QPoint origin();

signals:
    // The X server shows the window somewhere else now: moved by the window
    // manager, by the program, or framed.
    void moved();

private:
    void readEvents();

    QPointer<QWindow> m_window;
    _XDisplay *m_dpy = nullptr;
    unsigned long m_id = 0;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace quill::platform
