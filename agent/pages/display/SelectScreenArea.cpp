#include "agent/pages/display/SelectScreenArea.h"
#include "platform/LogCategories.h"
#include "ui_SelectScreenArea.h"

#include "agent/pages/display/MappingGeometry.h"
#include "agent/widgets/TranslucentWindow.h"

#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace quill {

namespace {

QCursor cornerCursor(const char *path)
{
    return QCursor(QPixmap(QString::fromLatin1(path)), 32, 32);
}

// The grey lies this thinly over the screens, so that the user sees where
// the corners are to be clicked.
constexpr double kOpacity = 0.3;

} // namespace

SelectScreenArea::SelectScreenArea(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::SelectScreenArea)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_StyledBackground);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    useDesktopBehindWhereNotComposited(this, kOpacity);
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

void SelectScreenArea::paintEvent(QPaintEvent *)
{
    // Where a compositing manager runs, the window's opacity lets the
    // screens through its grey; elsewhere the grey is laid as thinly over
    // their picture.
    QPainter painter(this);
    if (!paintDesktopBehind(painter, this, rect()))
        return;
    painter.setOpacity(kOpacity);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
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
