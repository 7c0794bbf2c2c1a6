#include "agent/widgets/TranslucentWindow.h"

#include "platform/Compositing.h"

#include <QEvent>
#include <QPointer>
#include <QRegion>
#include <QWidget>

namespace quill {

namespace {

// Keeps the window's mask on its panel as the window is shown and the panel
// is laid out.
class PanelMask : public QObject
{
public:
    PanelMask(QWidget *window, QWidget *panel) : QObject(window), m_window(window), m_panel(panel)
    {
        window->installEventFilter(this);
        if (panel)
            panel->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Resize:
        case QEvent::Move:
            if (watched == m_window || watched == m_panel)
                apply();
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

    void apply()
    {
        QWidget *p = panel();
        if (!p)
            return;
        const QRect area(p->mapTo(m_window, QPoint(0, 0)), p->size());
        if (area == m_window->rect())
            m_window->clearMask();
        else if (m_window->mask() != QRegion(area))
            m_window->setMask(area);
    }

    QWidget *m_window;
    QPointer<QWidget> m_panel;
};

} // namespace

void useTranslucencyWhereComposited(QWidget *window, QWidget *panel)
{
    if (platform::compositingManagerRunning()) {
        window->setAttribute(Qt::WA_TranslucentBackground);
        return;
    }
    window->setAttribute(Qt::WA_TranslucentBackground, false);
    new PanelMask(window, panel);
}

} // namespace quill
