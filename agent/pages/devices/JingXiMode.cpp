/*
 * Draws a frame on a translucent window that stays on top and takes no focus when shown, and
 * answers Escape with a signal, leaving the closing to its receiver.
 */
#include "agent/pages/devices/JingXiMode.h"

#include <QKeyEvent>
#include <QPainter>

namespace quill {

JingXiMode::JingXiMode(QRect rect, QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
    , m_rect(rect)
{
    setObjectName(QStringLiteral("JingXiMode"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setGeometry(rect);
    show();
}

void JingXiMode::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        emit CloseJingxiMode();
        return;
    }
    QWidget::keyPressEvent(event);
}

void JingXiMode::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QPen(QColor(255, 196, 0), 3));
    // The pen is centred on the line, so the inset keeps its three pixels inside the window: at a
    // width of 100 they cover columns 0 to 2 and 97 to 99.
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
}

} // namespace quill
