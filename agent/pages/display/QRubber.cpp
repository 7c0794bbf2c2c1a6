/*
 * Turns a press, moves and a release into one signal: the press stores the start, each move
 * rebuilds the rectangle in both coordinate systems, and the release sends the last one.
 */
#include "agent/pages/display/QRubber.h"

#include "agent/pages/display/MappingGeometry.h"
#include "platform/LogCategories.h"

#include <QDebug>
#include <QMouseEvent>
#include <QRubberBand>

#include <algorithm>

namespace quill {

QRubber::QRubber(QWidget *parent)
    : QWidget(parent)
    , m_band(new QRubberBand(QRubberBand::Rectangle, this))
{
    m_band->hide();
}

void QRubber::mousePressEvent(QMouseEvent *event)
{
    m_startPoint = event->localPos().toPoint();
    m_moved = false;
}

void QRubber::mouseMoveEvent(QMouseEvent *event)
{
    m_moved = true;
    if (m_band->isHidden())
        m_band->show();
    const QPoint p = event->localPos().toPoint();
    // Moves still arrive while the button is held outside the widget, so the point is pulled back
    // in: at width 200, x 250 becomes 199. The inner max keeps the bounds in order at width 0.
    const QPoint current(std::clamp(p.x(), 0, std::max(0, width() - 1)), std::clamp(p.y(), 0, std::max(0, height() - 1)));
    const QRect local = RectOfCorners(m_startPoint, current);
    m_rubberRect = RectOfCorners(mapToParent(m_startPoint), mapToParent(current));
    m_band->setGeometry(local);
    qCDebug(lcAgent) << "QRubber" << m_rubberRect << local;
}

void QRubber::mouseReleaseEvent(QMouseEvent *)
{
    if (!m_moved)
        return;
    emit RubberRectChange(m_rubberRect, m_band->geometry());
    m_band->hide();
}

} // namespace quill
