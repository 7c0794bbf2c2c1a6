/*
 * Paints a coloured ring over a wider, fainter halo. SetCircleColor stores both colours and the
 * diameter and repaints; paintEvent only reads them, so the diameter is 0 until the first call.
 */
#include "RemoteRingWidget.h"
#include "ui_RemoteRingWidget.h"

#include <QPainter>
#include <QPen>

namespace quill {

RemoteRingWidget::RemoteRingWidget(QWidget *parent) : QWidget(parent), ui(new Ui::RemoteRingWidget)
{
    ui->setupUi(this);
}

RemoteRingWidget::~RemoteRingWidget()
{
    delete ui;
}

void RemoteRingWidget::SetCircleColor(QColor colour)
{
    m_ringColour = colour;
    // An alpha of 125 gives a halo alpha of 25.
    m_haloColour = QColor(colour.red(), colour.green(), colour.blue(), int(colour.alpha() * 0.2));
    m_nRingSize = width() - 4;
    m_nOuterSize = width() - 2;
    repaint();
}

void RemoteRingWidget::paintEvent(QPaintEvent *)
{
    // At width 104 the diameter is 100; the 4 px pen around a circle placed at 2 then spans
    // 0..104.
    const int d = m_nRingSize;
    {
        // The block ends this painter before the next one starts, as a widget allows one active
        // painter at a time.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_haloColour, 6.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRect(1, 1, d, d));
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_ringColour, 4.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRect(2, 2, d, d));
}

} // namespace quill
