/*
 * Maps a mouse position to one of eight sectors, remembers it with a state (0 idle, 1 hovered, 2
 * pressed) and paints the ring in matching colours. The mouse handlers write m_nCurrent and
 * m_nState, paintEvent uses them through gradientArc, and a press outside the dead centre also
 * emits ItemClicked.
 */
#include "RadialWidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace quill {

RadialWidget::RadialWidget(QWidget *parent) : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("RadialWidget"));
    resize(400, 400);
    setWindowTitle(QStringLiteral("Form"));
    // Taken once, after the resize to 400, giving 200; a later resize does not change it.
    m_dRadius = width() / 2.0;
    setMouseTracking(true);
}

int RadialWidget::HitSector(double radius, int x, int y)
{
    const double dx = x - radius;
    const double dy = y - radius;
    if (std::sqrt(dx * dx + dy * dy) < kDeadCentre)
        return -1;
    // In double a point straight above divides by zero into -inf, whose
    // angle lands in sector 1; straight below is taken as 270 degrees.
    double o;
    // atan gives only -90 to 90 degrees, so the signs of dx and dy choose the half turn; o then
    // runs clockwise from 9 o'clock. With radius 200, (300, 150) gives dx 100, dy -50, m about
    // -26.6 and o about 153.4: sector 3. There is no outer limit, so the widget's corners hit
    // sectors too.
    const double m = std::atan(dy / dx) * 180.0 / 3.1415;
    if (dx == 0 && dy > 0) {
        o = 270.0;
    } else if (m < 0) {
        o = dy < 0 ? 180.0 + m : m;
        if (dx < 0)
            o += 360.0;
    } else {
        o = dx > 0 ? 180.0 + m : m;
    }
    const int sector = int(o / 45.0);
    return sector < 0 ? 0 : (sector > 7 ? 7 : sector);
}

void RadialWidget::mousePressEvent(QMouseEvent *event)
{
    const int sector = HitSector(m_dRadius, qRound(event->localPos().x()), qRound(event->localPos().y()));
    if (sector < 0) {
        m_nState = 0;
        m_nLastHover = kNone;
        update();
        return;
    }
    m_nCurrent = short(sector);
    m_nState = 2;
    update();
    emit ItemClicked(short(sector));
}

void RadialWidget::mouseMoveEvent(QMouseEvent *event)
{
    const int sector = HitSector(m_dRadius, qRound(event->localPos().x()), qRound(event->localPos().y()));
    if (sector < 0) {
        m_nState = 0;
        m_nLastHover = kNone;
        update();
        return;
    }
    m_nCurrent = short(sector);
    m_nState = 1;
    // Moves come often, and only a change of sector needs a repaint. kNone (9) equals no sector,
    // so coming back into the ring repaints.
    if (sector != m_nLastHover)
        update();
    m_nLastHover = sector;
}

void RadialWidget::leaveEvent(QEvent *)
{
    m_nState = 0;
    m_nLastHover = kNone;
    update();
}

void RadialWidget::gradientArc(QPainter *painter, int r, int startAngle, int span, int, unsigned colour)
{
    QColor fill = QColor::fromRgb(colour);
    // The slice is recognised by its start angle. Qt counts counter-clockwise from 3 o'clock, so
    // sector 0 spans 135 to 180.
    if (startAngle == m_StartAngles[size_t(m_nCurrent)]) {
        if (m_nState == 1)
            fill = QColor(51, 51, 51);
        else if (m_nState == 2)
            fill = QColor(254, 195, 14);
    }
    QRadialGradient gradient(0, 0, r);
    gradient.setColorAt(0, fill);
    gradient.setColorAt(1, fill);
    QPainterPath path;
    path.moveTo(0, 0);
    path.arcTo(QRectF(-r, -r, 2 * r, 2 * r), startAngle, span);
    path.closeSubpath();
    painter->setPen(Qt::NoPen);
    painter->setBrush(gradient);
    painter->drawPath(path);
}

void RadialWidget::paintEvent(QPaintEvent *)
{
    ++m_nPaints;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.save();
    painter.translate(m_dRadius, m_dRadius);
    for (int angle : {0, 45, 90, 135, 225, 180, 270, 315})
        gradientArc(&painter, int(m_dRadius), angle, 45, 50, qRgb(102, 102, 102));
    painter.restore();
    painter.setPen(QPen(QColor(234, 234, 234), 10));
    const double r = m_dRadius;
    // The diagonals stop 5 short of the radius, half the pen's width: for 200, b is about 137.9.
    const double b = (r - 5) / std::sqrt(2.0);
    painter.drawLine(QPointF(r - b, r - b), QPointF(r + b, r + b));
    painter.drawLine(QPointF(r + b, r - b), QPointF(r - b, r + b));
    painter.drawLine(QPointF(r, 0), QPointF(r, height()));
    painter.drawLine(QPointF(0, r), QPointF(width(), r));
}

} // namespace quill
