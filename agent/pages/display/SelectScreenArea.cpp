#include "agent/pages/display/SelectScreenArea.h"
#include "platform/LogCategories.h"
#include "ui_SelectScreenArea.h"

#include "agent/pages/display/MappingGeometry.h"

#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>

namespace quill {

namespace {

QCursor cornerCursor(const char *path)
{
    return QCursor(QPixmap(QString::fromLatin1(path)), 32, 32);
}

} // namespace

SelectScreenArea::SelectScreenArea(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::SelectScreenArea)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_StyledBackground);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowOpacity(0.3);
    setCursor(cornerCursor(":/image/Res/leftTop.png"));
}

SelectScreenArea::~SelectScreenArea()
{
    delete ui;
}

void SelectScreenArea::SetScreenArea(QRect r)
{
    setFixedSize(r.size());
    move(r.topLeft());
    show();
}

void SelectScreenArea::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->screenPos().toPoint();
    if (m_waitingForFirstCorner) {
        m_firstCorner = at;
        m_waitingForFirstCorner = false;
        setCursor(cornerCursor(":/image/Res/rightbottom.png"));
        return;
    }
    m_selectedRect = RectOfCorners(m_firstCorner, at);
    qCDebug(lcAgent) << "SelectScreenArea" << m_selectedRect;
    m_waitingForFirstCorner = true;
    emit SetScreenRect(m_selectedRect);
    close();
}

void SelectScreenArea::mouseReleaseEvent(QMouseEvent *)
{
    if (!m_waitingForFirstCorner)
        setCursor(cornerCursor(":/image/Res/rightbottom.png"));
}

void SelectScreenArea::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace quill
