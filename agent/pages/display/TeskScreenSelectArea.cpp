/*
 * Draws a coloured frame along the edge of a click-through window that stays on top, while a child
 * tips widget shows a name at its top left corner. SetBackColorStyle styles frame and tips from
 * one style number, and SetScreenArea places both. Closing deletes the window, so a caller must
 * not use its pointer after CloseWidget or Escape.
 */
#include "agent/pages/display/TeskScreenSelectArea.h"
#include "agent/widgets/TranslucentWindow.h"

#include "agent/pages/display/VirtualArea.h"
#include "agent/widgets/ChangeScreenNameTips.h"
#include "ui_TeskScreenSelectArea.h"

#include <QKeyEvent>
#include <QPainter>

namespace quill {

TeskScreenSelectArea::TeskScreenSelectArea(QWidget *parent)
    : QWidget(parent), ui(new Ui::TeskScreenSelectArea)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_DeleteOnClose);
    useTranslucencyCutToPaint(this);
    m_tip = new ChangeScreenNameTips(this);
}

TeskScreenSelectArea::~TeskScreenSelectArea()
{
    delete ui;
}

void TeskScreenSelectArea::SetBackColorStyle(short style, float opacity)
{
    m_frameColour = virtualarea::screenFrameColour(style, opacity);
    if (m_tip)
        m_tip->SetCustomStyle(virtualarea::overlayStyleSheet(style, opacity));
    update();
}

void TeskScreenSelectArea::SetScreenArea(QRect r, QString name, bool)
{
    resize(r.width(), r.height());
    move(r.topLeft());
    if (m_tip)
        m_tip->ShowInfoText(name, r.left(), r.top());
}

void TeskScreenSelectArea::CloseWidget()
{
    if (m_tip)
        m_tip->CloseTips();
    close();
}

void TeskScreenSelectArea::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setBrush(Qt::transparent);
    // The pen is centred on the window's edge, so about half of its 10 pixels is clipped and some
    // 5 stay visible.
    painter.setPen(QPen(m_frameColour, 10, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawRect(rect());
}

void TeskScreenSelectArea::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace quill
