#include "agent/widgets/TranslucentWindow.h"

#include "platform/Compositing.h"
#include "platform/WindowPlace.h"
#include "platform/WindowsOffScreen.h"

#include <QApplication>
#include <QBitmap>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace quill {

namespace {

// Every pixel a widget and its children cover, however faintly.
QRegion coveredRegion(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::IgnoreMask);
    QImage covered(image.size(), QImage::Format_MonoLSB);
    covered.setColorCount(2);
    covered.setColor(0, qRgb(255, 255, 255));
    covered.setColor(1, qRgb(0, 0, 0));
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        uchar *bits = covered.scanLine(y);
        std::fill(bits, bits + covered.bytesPerLine(), 0);
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) != 0)
                bits[x >> 3] |= uchar(1u << (x & 7));
        }
    }
    return QRegion(QBitmap::fromImage(covered));
}

const char kRuleName[] = "quill_translucency_rule";
const char kDesktopRuleName[] = "quill_desktop_behind_rule";

// Keeps the window's mask on its shape as the window is shown, laid out and
// (for a painted shape) drawn anew.
class WindowShape : public QObject
{
public:
    WindowShape(QWidget *window, QWidget *panel, bool painted)
        : QObject(window), m_window(window), m_panel(panel), m_painted(painted)
    {
        setObjectName(QString::fromLatin1(kRuleName));
        window->installEventFilter(this);
        if (panel)
            panel->installEventFilter(this);
        m_pending.setSingleShot(true);
        m_pending.setInterval(0);
        connect(&m_pending, &QTimer::timeout, this, &WindowShape::apply);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            // The window is drawn on a request to its platform window.
            if (m_painted && watched == m_window && m_window->windowHandle() && !m_watchesHandle) {
                m_window->windowHandle()->installEventFilter(this);
                m_watchesHandle = true;
            }
            Q_FALLTHROUGH();
        case QEvent::Resize:
        case QEvent::Move:
            if (watched == m_window || watched == m_panel)
                m_painted ? m_pending.start() : apply();
            break;
        case QEvent::UpdateRequest:
        case QEvent::LayoutRequest:
            // A painted shape changes with what is drawn; the mask follows
            // once the events of the moment are through.
            if (m_painted && !m_rendering && (watched == m_window || watched == m_window->windowHandle()))
                m_pending.start();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *panel()
    {
        if (m_panel)
            return m_panel;
        m_panel = largestChild();
        if (m_panel)
            m_panel->installEventFilter(this);
        return m_panel;
    }

    QWidget *largestChild() const
    {
        QWidget *largest = nullptr;
        int largestArea = 0;
        for (QObject *child : m_window->children()) {
            auto *widget = qobject_cast<QWidget *>(child);
            if (!widget || widget->isWindow() || widget->isHidden())
                continue;
            const int area = widget->width() * widget->height();
            if (area > largestArea) {
                largest = widget;
                largestArea = area;
            }
        }
        return largest;
    }

    // What the window paints now; its own painting, asked for here, does
    // not set the mask going anew.
    QRegion paintedRegion()
    {
        if (m_window->size().isEmpty())
            return {};
        m_rendering = true;
        const QRegion region = coveredRegion(m_window);
        m_rendering = false;
        return region;
    }

    void apply()
    {
        if (!m_window->isVisible())
            return;
        QRegion shape;
        if (m_painted) {
            // A compositing manager draws its shadow around the window's
            // shape as a rectangle: cut to the painted bounds there, the
            // shadow lies on the painting's edge and round corners stay
            // see-through; without one, cut to the painted pixels.
            shape = paintedRegion();
            if (m_window->testAttribute(Qt::WA_TranslucentBackground))
                shape = QRegion(shape.boundingRect());
        } else {
            QWidget *p = panel();
            if (!p)
                return;
            shape = QRect(p->mapTo(m_window, QPoint(0, 0)), p->size());
        }
        if (shape == QRegion(m_window->rect())) {
            if (!m_window->mask().isEmpty())
                m_window->clearMask();
        } else if (m_window->mask() != shape) {
            // An empty shape would show the whole window; one pixel stands
            // for nothing drawn.
            m_window->setMask(shape.isEmpty() ? QRegion(0, 0, 1, 1) : shape);
        }
    }

    QWidget *m_window;
    QPointer<QWidget> m_panel;
    const bool m_painted;
    bool m_rendering = false;
    bool m_watchesHandle = false;
    QTimer m_pending;
};

// The picture of the screens under a window the user looks through, taken
// as the window is shown on a server without a compositing manager.
class DesktopBehind : public QObject
{
public:
    explicit DesktopBehind(QWidget *window) : QObject(window), m_window(window)
    {
        setObjectName(QString::fromLatin1(kDesktopRuleName));
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Show comes before the window is on the screen, Hide after it has
        // left: the picture is of what lies under it, and it lives no longer
        // than the window is shown.
        if (watched == m_window && event->type() == QEvent::Show && !platform::compositingManagerRunning()) {
            take();
            follow();
        } else if (watched == m_window && event->type() == QEvent::Hide) {
            m_picture = QPixmap();
        } else if (watched == m_window && event->type() == QEvent::Move && !m_picture.isNull()) {
            // Moved by the program, or by the window manager as Qt hears it.
            m_window->update();
        }
        return QObject::eventFilter(watched, event);
    }

    bool paint(QPainter &painter, const QRect &area) const
    {
        // Taken only where no compositing manager ran as the window was shown.
        if (m_picture.isNull())
            return false;
        const QRect global = area.translated(m_place ? m_place->origin() : m_window->mapToGlobal(QPoint(0, 0)));
        painter.drawPixmap(area, m_picture, global.translated(-m_origin));
        return true;
    }

private:
    // The server moves what the window showed along with it, and under it
    // now lies another part of the picture. Where it is now is the server's
    // to say: the window manager places the window after the program does,
    // and tells Qt of it late.
    void follow()
    {
        if (m_place || !m_window->windowHandle())
            return;
        m_place = new platform::WindowPlace(m_window->windowHandle());
        connect(m_place, &platform::WindowPlace::moved, m_window, [window = m_window] { window->update(); });
    }

    // Each screen the window lies on, at its place on the desktop; a screen
    // grabs with coordinates of its own.
    void take()
    {
        const QRect at = m_window->frameGeometry();
        QRect covered;
        const QList<QScreen *> screens = QGuiApplication::screens();
        for (QScreen *screen : screens) {
            if (screen->geometry().intersects(at))
                covered |= screen->geometry();
        }
        m_picture = QPixmap();
        if (covered.isEmpty())
            return;
        QPixmap picture(covered.size());
        picture.fill(Qt::black);
        QPainter painter(&picture);
        bool any = false;
        for (QScreen *screen : screens) {
            if (!screen->geometry().intersects(at))
                continue;
            const QPixmap shot = screen->grabWindow(0);
            if (shot.isNull())
                continue;
            painter.drawPixmap(QRect(screen->geometry().topLeft() - covered.topLeft(), screen->geometry().size()), shot);
            any = true;
        }
        painter.end();
        if (any) {
            m_picture = picture;
            m_origin = covered.topLeft();
        }
    }

    QWidget *m_window;
    QPixmap m_picture;
    QPoint m_origin;
    QPointer<platform::WindowPlace> m_place;
};

const QObject *ruleOf(const QWidget *window, const char *name)
{
    return window->findChild<QObject *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

void install(QWidget *window, QWidget *panel, bool painted)
{
    window->setAttribute(Qt::WA_TranslucentBackground, platform::compositingManagerRunning());
    if (!ruleOf(window, kRuleName))
        new WindowShape(window, panel, painted);
}

} // namespace

void useTranslucencyWhereComposited(QWidget *window, QWidget *panel)
{
    install(window, panel, false);
}

void useTranslucencyCutToPaint(QWidget *window)
{
    install(window, nullptr, true);
}

QRect paintedBounds(QWidget *widget)
{
    return widget->size().isEmpty() ? QRect() : coveredRegion(widget).boundingRect();
}

void useDesktopBehindWhereNotComposited(QWidget *window, double opacity)
{
    window->setWindowOpacity(platform::compositingManagerRunning() ? opacity : 1.0);
    if (!ruleOf(window, kDesktopRuleName))
        new DesktopBehind(window);
}

void showOverDesktop(QWidget *window)
{
    if (!ruleOf(window, kDesktopRuleName) || platform::compositingManagerRunning()) {
        window->show();
        return;
    }
    const QPointer<QWidget> shown(window);
    platform::whenHiddenWindowsAreOffScreen(window, [shown] {
        // Painted now, and on the X connection before the picture is asked
        // for: what the closed windows uncovered is back on the screen.
        const QList<QWidget *> windows = QApplication::topLevelWidgets();
        for (QWidget *other : windows) {
            if (other != shown && other->isVisible())
                other->repaint();
        }
        shown->show();
    });
}

bool paintDesktopBehind(QPainter &painter, const QWidget *window, const QRect &area)
{
    const auto *rule = static_cast<const DesktopBehind *>(ruleOf(window, kDesktopRuleName));
    return rule && rule->paint(painter, area);
}

bool followsTranslucencyRule(const QWidget *window)
{
    const bool shaped = ruleOf(window, kRuleName);
    const bool desktopBehind = ruleOf(window, kDesktopRuleName);
    const bool translucent = window->testAttribute(Qt::WA_TranslucentBackground);
    const bool faded = window->windowOpacity() < 1.0;
    if (!shaped && !desktopBehind)
        return false;
    if ((translucent && !shaped) || (faded && !desktopBehind))
        return false;
    return (!translucent && !faded) || platform::compositingManagerRunning();
}

} // namespace quill
