/*
 * Keeps the chosen area in the four spin boxes, in desktop pixels, and beside it a scaled
 * rectangle for painting. A typed value, a drag and the full-screen overlay each end in
 * SetScreenValue, and the picture follows. InitUI has to run first, because the conversions use
 * the desktop rectangle and the picture rectangle it stores.
 */
#include "agent/pages/display/ScreenSettingWidget.h"
#include "ui_ScreenSettingWidget.h"

#include "agent/pages/display/MappingGeometry.h"
#include "agent/pages/display/QRubber.h"
#include "agent/pages/display/SpinBoxes.h"
#include "agent/pages/display/ScreenTables.h"
#include "agent/pages/display/SelectScreenArea.h"
#include "agent/store/GlobalData.h"
#include "agent/widgets/LanguageText.h"

#include <QPainter>

#include <algorithm>

namespace quill {

ScreenSettingWidget::ScreenSettingWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ScreenSettingWidget)
{
    ui->setupUi(this);
    ui->btn_selectscreenarea->setText(
        languageText(QStringLiteral("ScreenSetWidget.btn"), ui->btn_selectscreenarea->text()));
    for (QSpinBox *box : {ui->spinBox_SX, ui->spinBox_SY, ui->spinBox_SW, ui->spinBox_SH})
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, &ScreenSettingWidget::spinBox_valueChanged);
    // Made after the form, so it lies above everything the form holds.
    m_rubber = new QRubber(this);
    connect(m_rubber, &QRubber::RubberRectChange, this, &ScreenSettingWidget::on_ScreenRubberRectChange);
}

ScreenSettingWidget::~ScreenSettingWidget()
{
    delete ui;
}

// Copies kDisplayEntries rectangles whatever n says, so `screens` must be that long. `pictures`
// may be null; the screens are then painted as grey blocks.
void ScreenSettingWidget::InitUI(const QRect *screens, int &n, QRect area, const QPixmap *pictures)
{
    m_screenCount = std::clamp(n, 0, kMaxScreens);
    for (int k = 0; k < kDisplayEntries; ++k)
        m_screenRects[k] = screens[k];
    const QRect &D = m_screenRects[0];
    const DesktopFit fit = FitDesktop(D, ui->lab_screenshow->geometry());
    m_pictureRects[0] = fit.drawn;
    for (int i = 1; i <= m_screenCount; ++i) {
        m_pictureRects[i] = DrawnRect(m_screenRects[i], D, fit);
        m_screenPixmaps[i] = pictures ? pictures[i] : QPixmap();
    }
    m_areaPictureRect = DrawnRect(area, D, fit);
    // The ranges go in before the values: a spin box cuts a value to its current range, so an area
    // on a newly added screen would be cut to the old desktop.
    SetRange();
    SetScreenValue(area.left(), area.top(), area.width(), area.height());
    // The rubber covers exactly the drawn desktop, so a drag's local rectangle and the rubber's
    // size are enough to scale it back to desktop pixels.
    m_rubber->setGeometry(m_pictureRects[0]);
    update();
}

void ScreenSettingWidget::SetRange()
{
    const AreaRanges r = RangesFor(m_screenRects[0]);
    SetSpinRangeQuietly(ui->spinBox_SX, r.xMin, r.xMax);
    SetSpinRangeQuietly(ui->spinBox_SY, r.yMin, r.yMax);
    SetSpinRangeQuietly(ui->spinBox_SW, 1, r.wMax);
    SetSpinRangeQuietly(ui->spinBox_SH, 1, r.hMax);
}

void ScreenSettingWidget::SetScreenValue(int x, int y, int w, int h)
{
    SetSpinValueQuietly(ui->spinBox_SX, x);
    SetSpinValueQuietly(ui->spinBox_SY, y);
    SetSpinValueQuietly(ui->spinBox_SW, w);
    SetSpinValueQuietly(ui->spinBox_SH, h);
}

QRect ScreenSettingWidget::GetScreenRect() const
{
    const AreaBoxes b = boxes();
    // QRect's corner points are both inclusive, hence the - 1: x 100 and w 50 give a right edge of
    // 149 and a width of 50 again.
    return QRect(QPoint(b.x, b.y), QPoint(b.x + b.w - 1, b.y + b.h - 1));
}

AreaBoxes ScreenSettingWidget::boxes() const
{
    return {ui->spinBox_SX->value(), ui->spinBox_SY->value(), ui->spinBox_SW->value(), ui->spinBox_SH->value()};
}

void ScreenSettingWidget::UpdateAreaPicture()
{
    const AreaBoxes b = boxes();
    m_areaPictureRect = DrawnAreaInt(b.x, b.y, b.w, b.h, m_screenRects[0], m_pictureRects[0]);
    update();
}

void ScreenSettingWidget::spinBox_valueChanged(int)
{
    const QObject *box = sender();
    // The correction depends on which box was edited. Any sender other than the first three counts
    // as the height box.
    const AreaBox changed = box == ui->spinBox_SX   ? AreaBox::X
                            : box == ui->spinBox_SY ? AreaBox::Y
                            : box == ui->spinBox_SW ? AreaBox::W
                                                    : AreaBox::H;
    AreaBoxes b = boxes();
    CorrectTypedArea(changed, b, m_screenRects[0]);
    SetScreenValue(b.x, b.y, b.w, b.h);
    UpdateAreaPicture();
}

void ScreenSettingWidget::on_ScreenRubberRectChange(QRect parentRect, QRect localRect)
{
    // The rubber is a child of this widget, so parentRect is already in the coordinates paintEvent
    // uses. Taking it directly leaves the frame where the user drew it, without a round trip
    // through whole desktop pixels.
    m_areaPictureRect = parentRect;
    const AreaBoxes b = AreaFromSelection(localRect, m_rubber->size(), m_screenRects[0]);
    SetScreenValue(b.x, b.y, b.w, b.h);
    update();
}

void ScreenSettingWidget::on_SetScreenRect(QRect rect)
{
    SetScreenValue(rect.left(), rect.top(), rect.width(), rect.height());
    // The picture is computed from the boxes, not from `rect`, so it shows the values as the
    // boxes' ranges left them.
    UpdateAreaPicture();
}

void ScreenSettingWidget::on_btn_selectscreenarea_clicked()
{
    const QPoint corner(ui->spinBox_SX->value(), ui->spinBox_SY->value());
    // The overlay covers the screen that holds the area's top left corner, tried at position 1 and
    // then 2; otherwise it covers the whole desktop.
    QRect target = m_screenRects[0];
    if (m_screenCount >= 1 && m_screenRects[1].contains(corner))
        target = m_screenRects[1];
    else if (m_screenCount >= 2 && m_screenRects[2].contains(corner))
        target = m_screenRects[2];
    auto *overlay = new SelectScreenArea(nullptr);
    // Modality only takes effect if it is set before the window is shown, and SetScreenArea shows
    // it. The overlay deletes itself on closing, so no pointer to it is kept.
    overlay->setAttribute(Qt::WA_ShowModal);
    connect(overlay, &SelectScreenArea::SetScreenRect, this, &ScreenSettingWidget::on_SetScreenRect);
    overlay->SetScreenArea(target);
    overlay->setFocus();
    overlay->activateWindow();
}

void ScreenSettingWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(ui->lab_screensettingbg->geometry(), QPixmap(QStringLiteral(":/image/Res/ScreenSetting.png")));
    for (int i = 1; i <= m_screenCount; ++i) {
        painter.setPen(QPen(QColor(222, 222, 222), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        // With alpha 0 the brush fills nothing, so drawRect adds only the outline and the screen's
        // picture stays visible.
        painter.setBrush(QColor(61, 61, 61, 0));
        const QRect &r = m_pictureRects[i];
        if (!m_screenPixmaps[i].isNull())
            painter.drawPixmap(r, m_screenPixmaps[i].scaled(r.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        else
            painter.fillRect(r, QColor(61, 61, 61));
        painter.drawRect(r);
    }
    // The area is painted last so that its frame lies over every screen it crosses.
    painter.setPen(QPen(QColor(255, 195, 15), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPixmap(m_areaPictureRect, QPixmap(QStringLiteral(":/image/Res/screenArea.png")));
    painter.drawRect(m_areaPictureRect);
}

} // namespace quill
