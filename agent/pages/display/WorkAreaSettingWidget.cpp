/*
 * Keeps a tablet's work area in step between four spin boxes in tablet units, a rectangle drawn
 * over the device picture, and a rubber band for drags. InitUI must run first, since it sets the
 * tablet rectangle and the surface's place in the picture, which the conversions go through. After
 * that a typed value is corrected and redrawn, a drag is turned back into box values, and
 * SetWorkRect sets both boxes and drawing from outside. GetWorkRect reads the boxes, not the drawn
 * rectangle.
 */
#include "agent/pages/display/WorkAreaSettingWidget.h"
#include "ui_WorkAreaSettingWidget.h"

#include "agent/pages/display/MappingGeometry.h"
#include "resources/ArtResources.h"
#include "agent/pages/display/QRubber.h"
#include "agent/pages/display/SpinBoxes.h"
#include "agent/widgets/LanguageText.h"

#include <QPainter>
#include <QTransform>

namespace quill {

WorkAreaSettingWidget::WorkAreaSettingWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::WorkAreaSettingWidget)
{
    ui->setupUi(this);
    ui->btn_setworkarea->setText(languageText(QStringLiteral("WorkareaSetWidget.btn"), ui->btn_setworkarea->text()));
    for (QSpinBox *box : {ui->spinBox_TX, ui->spinBox_TY, ui->spinBox_TW, ui->spinBox_TH})
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, &WorkAreaSettingWidget::spinBox_valueChanged);
    m_rubber = new QRubber(this);
    connect(m_rubber, &QRubber::RubberRectChange, this, &WorkAreaSettingWidget::on_WorkRubberRectChange);
}

WorkAreaSettingWidget::~WorkAreaSettingWidget()
{
    delete ui;
}

void WorkAreaSettingWidget::InitUI(QRect tabletRect, QRectF workArea, QRect pagePictureRect, QString imagePath,
                                   short rotation)
{
    m_tabletRect = tabletRect;
    if (imagePath.contains(QLatin1String("DisplayTabletZiruz")))
        ui->lab_workareawidget_bg->setGeometry(57, 2, 427, 269);
    const QPixmap picture(imagePath);
    if (picture.isNull()) {
        qWarning("WorkAreaSettingWidget: no picture at %s", qPrintable(imagePath));
        m_tabletPixmap = QPixmap();
        // Nothing drawn to measure: the page's own rectangle, beside it.
        m_tabletPictureRect = pagePictureRect.translated(140, 0);
    } else {
        // The turn comes before the fit, so the box limits the picture as it is seen: a 400 x 200
        // picture with rotation 1 becomes 200 x 400, and then about 134 x 269 in a 427 x 269 box.
        m_tabletPixmap = picture.transformed(QTransform().rotate(rotation * 90.0))
                             .scaled(ui->lab_workareawidget_bg->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // The page draws the picture at another scale, so its rectangle
        // cannot be carried over: the surface is found in this picture as
        // drawn here, and the area and the drags go through it.
        m_tabletPictureRect = SurfaceRect(SurfaceInPicture(imagePath, rotation), pictureRect());
    }
    // The rubber covers exactly the active surface, so the local rectangle it reports can be
    // converted with the rubber's size alone.
    m_rubber->setGeometry(m_tabletPictureRect);
    // The ranges go in before the values, because a spin box clamps a value to the range it has at
    // that moment; a new device's area would otherwise be cut to the old limits.
    SetRange();
    SetWorkArea(workArea, m_tabletRect);
}

QRect WorkAreaSettingWidget::pictureRect() const
{
    return CentredIn(m_tabletPixmap.size(), ui->lab_workareawidget_bg->geometry());
}

void WorkAreaSettingWidget::SetRange()
{
    const AreaRanges r = RangesFor(m_tabletRect);
    SetSpinRangeQuietly(ui->spinBox_TX, r.xMin, r.xMax);
    SetSpinRangeQuietly(ui->spinBox_TY, r.yMin, r.yMax);
    SetSpinRangeQuietly(ui->spinBox_TW, 1, r.wMax);
    SetSpinRangeQuietly(ui->spinBox_TH, 1, r.hMax);
}

void WorkAreaSettingWidget::SetTabletValue(int x, int y, int w, int h)
{
    SetSpinValueQuietly(ui->spinBox_TX, x);
    SetSpinValueQuietly(ui->spinBox_TY, y);
    SetSpinValueQuietly(ui->spinBox_TW, w);
    SetSpinValueQuietly(ui->spinBox_TH, h);
}

void WorkAreaSettingWidget::SetWorkArea(QRectF area, QRect tabletRect)
{
    m_tabletRect = tabletRect;
    SetTabletValue(int(area.x()), int(area.y()), int(area.width()), int(area.height()));
    m_areaPictureRect = DrawnWorkArea(area, m_tabletPictureRect, m_tabletRect.width(), m_tabletRect.height());
    update();
}

void WorkAreaSettingWidget::SetWorkRect(QRectF area)
{
    SetWorkArea(area, m_tabletRect);
}

QRect WorkAreaSettingWidget::GetWorkRect() const
{
    const AreaBoxes b = boxes();
    // QRect takes its second corner as inclusive, hence the -1: x 100 and w 50 give a right edge
    // of 149 and again a width of 50.
    return QRect(QPoint(b.x, b.y), QPoint(b.x + b.w - 1, b.y + b.h - 1));
}

AreaBoxes WorkAreaSettingWidget::boxes() const
{
    return {ui->spinBox_TX->value(), ui->spinBox_TY->value(), ui->spinBox_TW->value(), ui->spinBox_TH->value()};
}

void WorkAreaSettingWidget::spinBox_valueChanged(int)
{
    const QObject *box = sender();
    // A call that does not come from a box's signal matches none of the first three and counts as
    // a change of H.
    const AreaBox changed = box == ui->spinBox_TX   ? AreaBox::X
                            : box == ui->spinBox_TY ? AreaBox::Y
                            : box == ui->spinBox_TW ? AreaBox::W
                                                    : AreaBox::H;
    AreaBoxes b = boxes();
    CorrectTypedArea(changed, b, m_tabletRect);
    SetTabletValue(b.x, b.y, b.w, b.h);
    // Read back rather than reused, since the boxes clamp to their ranges; the drawing then shows
    // what GetWorkRect will return.
    b = boxes();
    m_areaPictureRect = DrawnAreaInt(b.x, b.y, b.w, b.h, m_tabletRect, m_tabletPictureRect);
    update();
}

void WorkAreaSettingWidget::on_WorkRubberRectChange(QRect parentRect, QRect localRect)
{
    // The selection is drawn as dragged, not recomputed from the boxes, so rounding to whole
    // tablet units does not shift it.
    m_areaPictureRect = parentRect;
    const AreaBoxes b = AreaFromSelection(localRect, m_rubber->size(), m_tabletRect);
    SetTabletValue(b.x, b.y, b.w, b.h);
    update();
}

void WorkAreaSettingWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(pictureRect().topLeft(), m_tabletPixmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(m_areaPictureRect, QPixmap(QStringLiteral(":/image/Res/tabletArea.png")));
    painter.setPen(QPen(QColor(255, 195, 15), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(m_areaPictureRect);
}

} // namespace quill
