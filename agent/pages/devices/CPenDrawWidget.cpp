/*
 * Draws pen reports into an off-screen pixmap, which paintEvent copies to the widget. PenEvent
 * does the work: it checks the system cursor, finds the displays of the canvas and of the pen,
 * maps the canvas into the pen's coordinates and joins successive points with lines. Clearing and
 * resizing both rebuild the pixmap through resetPixmap, so strokes do not survive a resize. The
 * tip and outside flags are shared by all canvases, while the last point, colours and scale belong
 * to each one.
 */
#include "agent/pages/devices/CPenDrawWidget.h"

#include "agent/store/GlobalData.h"
#include "platform/LogCategories.h"

#include <QCursor>
#include <QDebug>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>

#include <cmath>

namespace quill {

namespace {

// Divisor for both the stroke width and the percentage: pressure 4096 draws a line about 3.5 wide
// and shows 50%.
constexpr double kFullPressure = 8191.0;

// Shared by every canvas for the program's life: a tip left down when one
// dialog closed still counts as down for the next canvas.
bool g_bTipDown = false;
// Set by a report that falls outside the mapped canvas, so that the stroke restarts on re-entry
// and no line is drawn across the gap.
bool g_bOutside = false;

// The first display entry 1 to 9 holding `point`; 0 when none does.
int entryHolding(const QRect (&table)[kDisplayEntries], const QPoint &point)
{
    // Starting at 1 leaves 0 free to mean that no display holds the point.
    for (int i = 1; i < kDisplayEntries; ++i)
        if (table[i].contains(point))
            return i;
    return 0;
}

} // namespace

CPenDrawWidget::CPenDrawWidget(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("background:rgba(255,255,255,1);border:0;"));
    m_Pixmap = QPixmap(size());
    m_Pixmap.fill(m_Background);
    m_pPercent = new QLabel(this);
    m_pPercent->setObjectName(QStringLiteral("PenPercentLabel"));
    m_pPercent->setAttribute(Qt::WA_TranslucentBackground);
    // The figure's strip is 14 pixels high: its type is sized to fit it.
    m_pPercent->setStyleSheet(QStringLiteral("background:transparent; font-size: 10px;"));
    m_pPercent->setGeometry(12, 169, 150, 14);
    m_pPercent->setText(m_Prefix + QStringLiteral("   0%"));
    m_pPercent->hide();
    m_pClear = new QPushButton(this);
    m_pClear->setGeometry(248, 9, 24, 24);
    m_pClear->setStyleSheet(QStringLiteral(
        "QPushButton{image: url(:/image/Res/clear.png);border:0;background:transparent;}"
        "QPushButton:hover{background: rgba(255,195,15,0.9);}"
        "QPushButton:pressed{background: rgba(255,174,0,0.9)}"));
    connect(m_pClear, &QPushButton::clicked, this, &CPenDrawWidget::clear);
}

CPenDrawWidget::~CPenDrawWidget() = default;

void CPenDrawWidget::resetPixmap(const QSize &size)
{
    m_Pixmap = QPixmap(size);
    m_Pixmap.fill(m_Background);
    if (!m_BackgroundPic.isEmpty()) {
        QPixmap picture;
        // A loaded picture replaces the pixmap at the picture's own size, without scaling; a
        // failed load leaves the plain background.
        if (picture.load(m_BackgroundPic))
            m_Pixmap = picture;
        else
            qCDebug(lcAgent) << "CPenDrawWidget: cannot load" << m_BackgroundPic;
    }
}

void CPenDrawWidget::clear()
{
    resetPixmap(m_Pixmap.size());
    update();
}

void CPenDrawWidget::SetPressurePercetVisable(bool visible)
{
    m_bShowPercent = visible;
    m_pPercent->setVisible(visible);
    m_pPercent->setText(m_Prefix + QStringLiteral("   0%"));
}

void CPenDrawWidget::SetPercentPrefix(QString prefix)
{
    // Only stored; the label shows the new prefix when its text is next set.
    m_Prefix = prefix;
}

void CPenDrawWidget::SetBackgroundColor(QString name)
{
    m_Background = QColor(name);
    // The fill wipes the strokes and any picture; the picture returns with the next clear() or
    // resize.
    m_Pixmap.fill(m_Background);
    setStyleSheet(QStringLiteral("background:") + name);
}

void CPenDrawWidget::SetBackgroundPic(QString path)
{
    // Takes effect when the pixmap is next rebuilt, by clear() or a resize.
    m_BackgroundPic = path;
}

void CPenDrawWidget::SetPenColor(QString name)
{
    m_PenColor = QColor(name);
}

void CPenDrawWidget::showPercent(double percent)
{
    m_pPercent->setText(m_Prefix + QString::asprintf(" %3.0f", percent) + QStringLiteral("%"));
}

void CPenDrawWidget::PenEvent(unsigned char status, double x, double y, unsigned short pressure)
{
    const QPoint globalTopLeft = mapToGlobal(QPoint(0, 0));
    // This tests the system cursor, not x and y. Returning here also skips the label, so the
    // percentage keeps its last value while the cursor is elsewhere.
    if (!QRect(globalTopLeft, size()).contains(QCursor::pos()))
        return;
    const QPoint pen{int(x), int(y)};
    // The top-left corner alone decides which display the canvas counts as being on.
    const int m = entryHolding(CGlobalData::LogicScreenArray, globalTopLeft);
    const int d = entryHolding(CGlobalData::ScreenArray, pen);
    // A canvas or a pen point on no known display cannot be placed.
    if (m == 0 || d == 0)
        return;
    const QRect &logical = CGlobalData::LogicScreenArray[m];
    const QRect &device = CGlobalData::ScreenArray[d];
    if (logical.width() <= 0 || device.width() <= 0)
        return;
    // With a logical width of 1920 and a device width of 3840, s is 2. A canvas 100 logical pixels
    // from the display's left edge then starts 200 device pixels in, and a pen at 260 lands at
    // (260 - 200) / 2 = 30 on the canvas. The horizontal ratio serves for the vertical direction
    // too.
    const float s = float(device.width()) / float(logical.width());
    m_fScale = s;
    const int left = int(device.left() + (globalTopLeft.x() - logical.left()) * s);
    const int top = int(device.top() + (globalTopLeft.y() - logical.top()) * s);
    const QRect onDevice(left, top, int(std::lround(width() * s)), int(std::lround(height() * s)));

    if (isVisible()) {
        if (onDevice.contains(pen)) {
            if (status & 1) {
                const QPointF point((x - left) / s, (y - top) / s);
                // The first touching report becomes its own starting point; otherwise the new
                // stroke would be joined to the end of the previous one.
                if (!g_bTipDown) {
                    qCDebug(lcAgent, "Pen Tip down");
                    g_bTipDown = true;
                    m_LastPoint = point;
                }
                // A lift outside the canvas does not reach g_bTipDown, so re-entry needs this
                // restart of its own.
                if (g_bOutside)
                    m_LastPoint = point;
                // A report without pressure draws nothing but still moves m_LastPoint, so the next
                // line starts from here.
                if (pressure != 0) {
                    QPainter painter(&m_Pixmap);
                    painter.setRenderHint(QPainter::Antialiasing);
                    painter.setPen(QPen(m_PenColor, pressure * m_MaxWidth / kFullPressure, Qt::SolidLine,
                                        Qt::SquareCap, Qt::BevelJoin));
                    painter.drawLine(m_LastPoint, point);
                }
                m_LastPoint = point;
                update();
            } else if (g_bTipDown) {
                qCDebug(lcAgent, "Pen button 1 up");
                g_bTipDown = false;
            }
            // Cleared only after the drawing step, which needs the old value to recognise a
            // re-entry.
            g_bOutside = false;
        } else {
            g_bOutside = true;
        }
    }
    // Also reached by hovering reports and by those outside the mapped canvas, as long as the
    // cursor and display checks passed.
    if (m_bShowPercent)
        showPercent(pressure * 100.0 / kFullPressure);
}

void CPenDrawWidget::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.drawPixmap(1, 1, m_Pixmap);
}

void CPenDrawWidget::resizeEvent(QResizeEvent *event)
{
    resetPixmap(event->size());
    QWidget::resizeEvent(event);
}

} // namespace quill
