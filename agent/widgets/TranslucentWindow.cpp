#include "agent/widgets/TranslucentWindow.h"

#include "platform/Compositing.h"

#include <QBitmap>
#include <QEvent>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace quill {

namespace {

const char kRuleName[] = "quill_translucency_rule";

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

    // Every pixel the window and its children cover, however faintly.
    QRegion paintedRegion()
    {
        if (m_window->size().isEmpty())
            return {};
        QImage image(m_window->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        m_rendering = true;
        m_window->render(&image, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::IgnoreMask);
        m_rendering = false;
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

void install(QWidget *window, QWidget *panel, bool painted)
{
    window->setAttribute(Qt::WA_TranslucentBackground, platform::compositingManagerRunning());
    if (!window->findChild<QObject *>(QString::fromLatin1(kRuleName), Qt::FindDirectChildrenOnly))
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

bool followsTranslucencyRule(const QWidget *window)
{
    if (!window->findChild<QObject *>(QString::fromLatin1(kRuleName), Qt::FindDirectChildrenOnly))
        return false;
    return !window->testAttribute(Qt::WA_TranslucentBackground) || platform::compositingManagerRunning();
}

} // namespace quill
