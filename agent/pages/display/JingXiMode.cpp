/*
 * Draws a dimmed overlay with a clear frame near the cursor and reports the matching precision
 * area. The constructor does the work in one pass: it reads the cursor, places the frame, derives
 * the area from it and shows the window. Painting then relies on m_screen and m_frame, which do
 * not change afterwards, so another cursor position or screen needs a new window.
 */
#include "agent/pages/display/JingXiMode.h"

#include "agent/pages/display/PenDisplayLogic.h"
#include "agent/store/GlobalData.h"
#include "platform/LogCategories.h"
#include "agent/widgets/TranslucentWindow.h"

#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QTextCodec>
#include <QtDebug>

namespace quill {

JingXiMode::JingXiMode(QRect screen, QWidget *parent) : QWidget(parent), m_screen(screen)
{
    setObjectName(QStringLiteral("JingXiMode"));
    setWindowTitle(QStringLiteral("Form"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Keeps the focus in the window the user is working in when the overlay appears.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput);
    setFixedSize(screen.size());
    move(screen.topLeft());
    m_cursor = QCursor::pos();
    qCDebug(lcAgent) << "JingXiMode: cursor at" << m_cursor;

    // The frame is placed in the window's own coordinates, so the screen's origin is subtracted:
    // on a screen starting at 1920, 0 a cursor at 2400, 300 becomes 480, 300.
    m_frame = pendisplay::precisionFramePosition(m_cursor - screen.topLeft(), screen.width(), screen.height());
    QVector<QRect> physical;
    // Screens are numbered from 1 in this table, so entry 0 is left out.
    for (int i = 1; i < kDisplayEntries; ++i)
        physical.append(CGlobalData::ScreenArray[i]);
    m_modeRect = pendisplay::precisionRect(screen, physical, m_frame);
    // The dimmed screen needs a compositing manager; without one it would
    // turn the whole screen black, so only the frame and its caption show.
    useTranslucencyCutToPaint(this);
    qCDebug(lcAgent, "JingXiMode: precision area %d, %d, %d x %d", m_modeRect.x(), m_modeRect.y(), m_modeRect.width(),
           m_modeRect.height());
    show();
    // Emitting directly from the constructor would reach nobody. Passing this as the context drops
    // the call if the window is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { emit GetModeRect(m_modeRect); }, Qt::QueuedConnection);
}

JingXiMode::~JingXiMode() = default;

void JingXiMode::paintEvent(QPaintEvent *)
{
    const int w = m_screen.width(), h = m_screen.height();
    const int b = m_frame.x(), s = m_frame.y();
    const int fw = pendisplay::kPrecisionFrameWidth, fh = pendisplay::kPrecisionFrameHeight;
    QPainter painter(this);
    const QBrush dim(QColor(0, 0, 0, 125));
    painter.setPen(Qt::NoPen);
    painter.setBrush(dim);
    if (testAttribute(Qt::WA_TranslucentBackground)) {
        // Four bands, above, below, left and right, that do not overlap, since a translucent
        // colour painted twice would be darker. On a 1920 x 1080 screen with the frame at 800,
        // 400, the lower band starts at 625 and is 455 high, and the right one starts at 1120 and
        // is 800 wide.
        painter.drawRect(0, 0, w, s);
        painter.drawRect(0, s + fh, w, h - s - fh);
        painter.drawRect(0, s, b, fh);
        painter.drawRect(b + fw, s, w - b - fw, fh);
    }

    const QString caption = QStringLiteral("Precision Mode");
    QFont font(QStringLiteral("Times New Roman"), 12, QFont::Bold, true);
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 0));
    painter.drawText(QPoint(b, s + 12), caption);
    const int bytes = QTextCodec::codecForLocale()->fromUnicode(caption).size();
    // The width is estimated at 8 pixels a byte, not measured: 14 bytes give 112, which leaves 208
    // of the frame's 320. Above 40 bytes the caption takes the full width, so the remainder cannot
    // turn negative.
    const int captionWidth = bytes > 40 ? fw : 8 * bytes;
    painter.setPen(Qt::NoPen);
    painter.drawRect(b + captionWidth, s, fw - captionWidth, 15);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 0, 0, 125), 2));
    // The outline starts below the 15 pixel caption row, and without a brush the inside stays
    // clear.
    painter.drawRect(QRect(QPoint(b, s + 15), QPoint(b + fw - 1, s + fh - 1)));
}

void JingXiMode::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // The window does not close itself; whoever listens to the signal has to do it.
        emit CloseJingxiMode();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace quill
