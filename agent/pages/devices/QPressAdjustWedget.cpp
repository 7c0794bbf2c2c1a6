/*
 * Edits a pressure curve in a square box: one slider moves its start along the bottom, one its end
 * along the top, and a handle drags the control point between them. m_Curve keeps the curve as
 * fractions of the box, while m_P0, m_P1 and m_P2 are the pixel points used for limits and
 * drawing. Setting a curve goes from fractions to pixels to widgets; an edit goes from widget to
 * both and is reported with PressSensitivityChange.
 */
#include "agent/pages/devices/QPressAdjustWedget.h"

#include "agent/pages/devices/PressureLevels.h"
#include "platform/LogCategories.h"

#include <QDebug>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>

namespace quill {

namespace {

constexpr int kBoxSize = 250;
// Equal to the box width, so one slider step is one pixel.
constexpr int kSliderMax = 250;
constexpr int kHandleSize = 12;
constexpr int kHandleHalf = kHandleSize / 2;
// The control point keeps this far from the start and the end.
constexpr int kMinGap = 12;

const char kSliderStyle[] =
    "QSlider::groove:horizontal{background: transparent;} "
    "QSlider::handle:horizontal{width:8px;border:2px solid rgba(254,191,0,1);"
    "background: rgba(255,255,255,1);border-radius: 0px;}";

QSlider *makeSlider(QWidget *parent, const char *name, int y)
{
    auto *slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QString::fromLatin1(name));
    slider->setGeometry(0, y, kBoxSize, 12);
    slider->setTickPosition(QSlider::NoTicks);
    slider->setTickInterval(1);
    slider->setRange(0, kSliderMax);
    slider->setStyleSheet(QString::fromLatin1(kSliderStyle));
    return slider;
}

} // namespace

QPressAdjustWedget::QPressAdjustWedget(QWidget *parent) : QWidget(parent)
{
    // Registers the type by name once per process, which queued connections need to carry it.
    static const int registered = qRegisterMetaType<PRESSBEZIER>("PRESSBEZIER");
    Q_UNUSED(registered);
    resize(kBoxSize, kBoxSize);
    m_pBox = new QLabel(this);
    m_pBox->setObjectName(QStringLiteral("label_box"));
    m_pBox->setGeometry(0, 0, kBoxSize, kBoxSize);
    m_pBox->setFrameShape(QFrame::Box);
    m_pBox->setStyleSheet(QStringLiteral("QLabel{background:transparent;border:1px solid #6D979797;}"));
    m_pSliderP0 = makeSlider(this, "horizontalSlider_p0", 238);
    m_pSliderP2 = makeSlider(this, "horizontalSlider_p2", 0);
    // The end slider counts from the right edge: value 0 is an end at 1.0, and larger values move
    // it left.
    m_pSliderP2->setInvertedAppearance(true);
    m_pSliderP2->setInvertedControls(false);
    m_pHandle = new QLabel(this);
    m_pHandle->setObjectName(QStringLiteral("label_p1"));
    m_pHandle->setGeometry(125, 125, kHandleSize, kHandleSize);
    m_pHandle->setAlignment(Qt::AlignCenter);
    m_pHandle->setStyleSheet(QStringLiteral(
        "QLabel{background:rgba(255,255,255,1); border:2px solid rgba(254,191,0,1);}"));
    m_pSliderP0->raise();
    m_pSliderP2->raise();
    // Raised last so the handle stays visible where it meets a slider.
    m_pHandle->raise();

    computeAnchors();
    const QRect b = box();
    m_pSliderP0->setValue(int(b.width() * m_Curve.p0));
    m_pSliderP2->setValue(int(b.width() * (1 - m_Curve.p2)));
    m_pHandle->move(m_P1 - QPoint(kHandleHalf, kHandleHalf));
    // Connected only now: building the editor reports nothing.
    connect(m_pSliderP0, &QSlider::valueChanged, this, &QPressAdjustWedget::on_p0slidervaulechanged);
    connect(m_pSliderP2, &QSlider::valueChanged, this, &QPressAdjustWedget::on_p2slidervaulechanged);
}

QPressAdjustWedget::~QPressAdjustWedget() = default;

QRect QPressAdjustWedget::box() const
{
    return m_pBox->geometry();
}

// Fractions of height count down from the top, so the start lies at the bottom and the end at the
// top.
void QPressAdjustWedget::computeAnchors()
{
    const QRect b = box();
    const int bx = b.x(), by = b.y(), w = b.width(), h = b.height();
    m_P0 = QPoint(int(bx + w * m_Curve.p0), by + h);
    m_P2 = QPoint(int(bx + w * m_Curve.p2), by);
    m_P1 = QPoint(int(bx + w * m_Curve.px), int(by + h * m_Curve.py));
}

void QPressAdjustWedget::SetPoints(tagPressBezier curve)
{
    m_Curve = curve;
    updatePoint();
}

void QPressAdjustWedget::SetPressSensitivityLv(short level)
{
    // A level outside the range leaves the curve as it is, and the editor just redraws it.
    PressureLevelCurve(level, m_Curve);
    updatePoint();
}

void QPressAdjustWedget::updatePoint()
{
    // Comes before the sliders are set: a changed value runs their slots at once, and these limit
    // it by m_P1. They also store the value back in whole steps, so a start of 0.05 becomes 12 /
    // 250 = 0.048.
    computeAnchors();
    const int w = box().width();
    m_pSliderP0->setValue(int(w * m_Curve.p0));
    m_pSliderP2->setValue(int(w * (1 - m_Curve.p2)));
    m_pHandle->move(m_P1 - QPoint(kHandleHalf, kHandleHalf));
    update();
}

void QPressAdjustWedget::on_p0slidervaulechanged(int value)
{
    const QRect b = box();
    // Keeps the start 12 pixels left of the control point: with that point at 140 the limit is
    // 128.
    const int limit = m_P1.x() - b.x() - kMinGap;
    if (value > limit)
        m_pSliderP0->setValue(limit);
    const int sp0 = m_pSliderP0->value();
    m_P0 = QPoint(b.x() + sp0, b.y() + b.height());
    m_Curve.p0 = float(sp0) / float(m_pSliderP0->maximum());
    qCDebug(lcAgent) << "P0" << m_P0 << "fp0" << m_Curve.p0;
    emit PressSensitivityChange(m_Curve);
    update();
}

void QPressAdjustWedget::on_p2slidervaulechanged(int value)
{
    const QRect b = box();
    const int m = m_pSliderP2->maximum();
    // The same gap seen from the right: with the control point at 140 the limit is 250 - 140 - 12
    // = 98, which puts the end at 152.
    const int limit = m - m_P1.x() + b.x() - kMinGap;
    if (value > limit)
        m_pSliderP2->setValue(limit);
    const int sp2 = m_pSliderP2->value();
    m_P2 = QPoint(b.x() + m - sp2, b.y());
    m_Curve.p2 = float(m - sp2) / float(m);
    qCDebug(lcAgent) << "P2" << m_P2 << "fP2" << m_Curve.p2;
    emit PressSensitivityChange(m_Curve);
    update();
}

void QPressAdjustWedget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_pHandle->geometry().contains(event->pos())) {
        m_bDragging = true;
        m_LastMouse = event->pos();
    }
}

void QPressAdjustWedget::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_bDragging)
        return;
    const QRect b = box();
    const int m = m_pSliderP0->maximum();
    const int sp0 = m_pSliderP0->value();
    const int sp2 = m_pSliderP2->value();
    // Moves by the distance since the last event, so the handle does not jump to centre itself
    // under the mouse.
    QPoint to = m_pHandle->pos() + (event->pos() - m_LastMouse);
    int x = to.x();
    if (x < 0)
        x = 0;
    else if (x >= 239)
        x = 238;
    else if (x < b.x() + sp0 + kHandleHalf)
        x = b.x() + sp0 + kHandleHalf;
    else if (x > b.x() + m - sp2 - 18)
        x = b.x() + m - sp2 - 18;
    const int y = qBound(0, to.y(), 238);
    m_pHandle->move(x, y);
    m_LastMouse = event->pos();
    m_P1 = m_pHandle->pos() + QPoint(kHandleHalf, kHandleHalf);
    m_Curve.px = float(m_P1.x() - b.x()) / float(b.width());
    m_Curve.py = float(m_P1.y() - b.y()) / float(b.height());
    update();
}

void QPressAdjustWedget::mouseReleaseEvent(QMouseEvent *)
{
    m_bDragging = false;
    // Moves only redraw, so the dragged point is reported here, once the button is released.
    emit PressSensitivityChange(m_Curve);
}

void QPressAdjustWedget::paintEvent(QPaintEvent *)
{
    {
        QPainter grid(this);
        grid.setRenderHint(QPainter::SmoothPixmapTransform);
        grid.setPen(QPen(QColor(QStringLiteral("#6D979797")), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        for (int at : {62, 124, 186}) {
            grid.drawLine(0, at, kBoxSize, at);
            grid.drawLine(at, 0, at, kBoxSize);
        }
    }
    QPainter curve(this);
    curve.setRenderHint(QPainter::Antialiasing);
    curve.setPen(QPen(QColor(QStringLiteral("#FFFEBF00")), 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    QPainterPath path(m_P0);
    // Both control points of the cubic are the handle's point, which pulls the curve closer to it
    // than a quadratic curve would go.
    path.cubicTo(m_P1, m_P1, m_P2);
    curve.drawPath(path);
}

} // namespace quill
