/*
 * Shows a short caption in a frameless window near the bottom of the screen and can hide it after
 * a delay. ShowInfoText and DrawTips both go through SetLines, which stops a running timer, stores
 * the rows and sizes the window. Placing the window and starting the timer must come after that,
 * because placement uses the new size and SetLines would stop a timer started earlier. When the
 * delay ends, CloseInfo clears the rows and hides the window.
 */
#include "agent/functions/MyLrc.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleOption>
#include <QTimer>

namespace quill {

MyLrc::MyLrc(QWidget *parent) : QWidget(parent)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setMaximumSize(int(m_fWidth), int(m_fHeight));
    setMinimumSize(int(m_fWidth), int(m_fHeight));
    resize(int(m_fWidth), int(m_fHeight));
    m_PaintFont.setWeight(75);
    setStyleSheet(QStringLiteral("font-size:16px;"));
    m_pTimer = new QTimer(this);
    m_pTimer->setSingleShot(true);
    // A coarse timer may end up to 5% early; the caption stays its full time.
    m_pTimer->setTimerType(Qt::PreciseTimer);
    connect(m_pTimer, &QTimer::timeout, this, &MyLrc::handleTimeout);
    SetBackColor(QColor(51, 51, 51));
    setGeometry(100, 100, int(m_fWidth), int(m_fHeight));
}

void MyLrc::EmitInfo(QString text)
{
    emit EmitAction(text);
}

void MyLrc::EmitRingInfo(QStringList lines, int current)
{
    emit EmitRingLrc(lines, current);
}

// Multiplying before the integer division keeps the precision: spacing 20, text width 280 and font
// height 21 give 20 + 500 = 520 wide and 1050 / 28 = 37 high.
QSize MyLrc::CaptionSize(int lineSpacing, int textWidth, int fontHeight)
{
    return QSize(lineSpacing + (textWidth * 50) / 28, (fontHeight * 50) / 28);
}

bool MyLrc::isHideTimerActive() const
{
    return m_pTimer->isActive();
}

void MyLrc::ShowInfoText(QString text, bool autoHide)
{
    if (text.isEmpty())
        return;
    // The text itself is the translation key; tr returns it unchanged when no translation is
    // found.
    SetInfoText(tr(text.toUtf8().constData()));
    ShowLrcOnScreenBottom();
    show();
    if (autoHide)
        m_pTimer->start(kHideAfterMs);
    repaint();
}

void MyLrc::DrawTips(const QStringList &lines, int current)
{
    if (lines.isEmpty())
        return;
    SetLines(lines, current);
    ShowLrcOnScreenBottom();
    show();
    m_pTimer->start(kHideAfterMs);
    repaint();
}

void MyLrc::SetInfoText(QString text)
{
    SetLines(QStringList{text}, 0);
}

void MyLrc::SetLines(const QStringList &lines, int current)
{
    m_pTimer->stop();
    m_Lines = lines;
    m_nLineCount = int(lines.size());
    m_nCurrentLine = current;
    // The style sheet's font size applies only once the widget is polished;
    // the first caption would otherwise be measured with the default font.
    ensurePolished();
    const QFontMetrics metrics(font());
    int widest = 0;
    for (const QString &line : lines)
        widest = qMax(widest, metrics.horizontalAdvance(line));
    const QSize row = CaptionSize(metrics.lineSpacing(), widest, metrics.height());
    const QSize size(row.width(), row.height() * m_nLineCount);
    m_fWidth = size.width();
    m_fHeight = size.height();
    setMaximumSize(size);
    setMinimumSize(size);
    resize(size);
    adjustSize();
}

void MyLrc::ShowLrcOnScreenBottom()
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect s = screen->geometry();
    const QRect a = screen->availableGeometry();
    const int x = int(float(s.left()) + (float(s.width()) - m_fWidth) * 0.5f);
    // With a 1080-high screen at the origin and a caption 37 high, a work area reaching the
    // screen's bottom (1079) gives y = 1042. If it ends at 1039, 1079 - 37 is not less than that
    // and y = 1035; if it ends at 1049, y = 1080 - 37 - 70 = 973.
    int y;
    if (s.bottom() <= a.bottom())
        y = int(float(a.bottom()) - m_fHeight);
    else if (float(s.bottom()) - m_fHeight >= float(a.bottom()))
        y = a.bottom() - a.top() - 4;
    else
        y = int(float(s.height()) - m_fHeight - 70);
    // The 0 by 0 size is raised to the minimum set in SetLines, so just the position changes.
    setGeometry(x, y, 0, 0);
    repaint();
    repaint();
}

void MyLrc::handleTimeout()
{
    CloseInfo();
}

void MyLrc::CloseInfo()
{
    m_pTimer->stop();
    m_Lines.clear();
    hide();
    repaint();
}

void MyLrc::SetBackColor(QColor colour)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::All, QPalette::Window, colour);
    setPalette(palette);
    setAutoFillBackground(true);
}

void MyLrc::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_DragOffset = event->globalPos() - frameGeometry().topLeft();
}

void MyLrc::mouseMoveEvent(QMouseEvent *event)
{
    // A move event has no button() of its own, so the held buttons are tested.
    if (event->buttons() & Qt::LeftButton) {
        setCursor(Qt::PointingHandCursor);
        move(event->globalPos() - m_DragOffset);
    }
}

void MyLrc::paintEvent(QPaintEvent *event)
{
    if (m_nLineCount == 0) {
        hide();
        return;
    }
    QPainter painter(this);
    painter.setFont(m_PaintFont);
    // CloseInfo empties m_Lines but leaves m_nLineCount, so a paint can get here without rows;
    // qMax then prevents a division by zero.
    const int rowHeight = int(m_fHeight) / qMax(1, int(m_Lines.size()));
    for (int i = 0; i < m_Lines.size(); ++i) {
        painter.setPen(i == m_nCurrentLine ? m_TextColor : m_OtherLineColor);
        painter.drawText(QRect(QPoint(1, 1 + i * rowHeight), QPoint(int(m_fWidth), (i + 1) * rowHeight)), Qt::AlignCenter,
                         m_Lines[i]);
    }
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    QWidget::paintEvent(event);
}

// Choosing Hide keeps the rows and a running timer, unlike CloseInfo.
void MyLrc::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu;
    menu.addAction(tr("Hide"), this, &QWidget::hide);
    menu.exec(event->globalPos());
}

} // namespace quill
