/*
 * Shows a tablet's picture through a style sheet and marks its active area with eight thin labels,
 * a flat and an upright one at each corner. SetBackgroundPic chooses the picture, then looks the
 * same name up in a fixed table to place the labels. SetCornerColor changes their border colour
 * and nothing else, so the two can be called in either order.
 */
#include "agent/pages/devices/TabletCornerWidget.h"

#include "ui_TabletCornerWidget.h"

#include <QLabel>

namespace quill {

namespace {

const tagTabletActiveArea kActiveAreas[] = {
    {36, 60, 379, 252, "PenTablet"},
    {66, 78, 354, 238, "PenTabletBrisk"},
};

// A label placed by two corner points, both inside it.
void placeBetween(QLabel *label, int x1, int y1, int x2, int y2)
{
    // A QRect made from two points includes both, so x from L to L + 7 is 8 pixels wide and y from
    // T to T + 1 is 2 high.
    label->setGeometry(QRect(QPoint(x1, y1), QPoint(x2, y2)));
}

} // namespace

const tagTabletActiveArea *TabletActiveArea(const QString &configName)
{
    // The match is exact and case-sensitive. The result points into the static table, so it stays
    // valid and must not be deleted.
    for (const tagTabletActiveArea &row : kActiveAreas)
        if (configName == QLatin1String(row.configName))
            return &row;
    return nullptr;
}

TabletCornerWidget::TabletCornerWidget(QWidget *parent) : QWidget(parent), ui(new Ui::TabletCornerWidget)
{
    ui->setupUi(this);
    SetCornerColor(QStringLiteral("#000000"));
}

TabletCornerWidget::~TabletCornerWidget()
{
    delete ui;
}

void TabletCornerWidget::SetBackgroundPic(QString name, short type)
{
    // The smaller models of the same name (types 0x12 and 0x15) have their own picture.
    if (type == 21 || type == 18)
        ui->PenTabletWidget->setStyleSheet(QStringLiteral("image:url(:/image/Res/") + name + QStringLiteral("12.png) no-repeat;"));
    else
        ui->PenTabletWidget->setStyleSheet(QStringLiteral("image:url(:/image/Res/") + name + QStringLiteral(".png); "));
    const tagTabletActiveArea *area = TabletActiveArea(name);
    // Without a row the labels keep the places they had, even though the picture has already
    // changed.
    if (!area)
        return;
    const int L = area->left, T = area->top, R = area->right, B = area->bottom;
    // The right and bottom marks end 9 pixels past the listed edges. For PenTablet the first bar
    // covers x 36 to 43 and y 60 to 61, while the fourth corner ends at x 388 and y 261.
    placeBetween(ui->TabletCorner1, L, T, L + 7, T + 1);
    placeBetween(ui->TabletCorner1_2, L, T, L + 1, T + 7);
    placeBetween(ui->TabletCorner2, R + 2, T, R + 9, T + 1);
    placeBetween(ui->TabletCorner2_2, R + 8, T, R + 9, T + 7);
    placeBetween(ui->TabletCorner3, L, B + 8, L + 7, B + 9);
    placeBetween(ui->TabletCorner3_2, L, B + 2, L + 1, B + 9);
    placeBetween(ui->TabletCorner4, R + 2, B + 8, R + 9, B + 9);
    placeBetween(ui->TabletCorner4_2, R + 8, B + 2, R + 9, B + 9);
}

void TabletCornerWidget::SetCornerColor(QString colour)
{
    // The colour goes into the style sheet as it is given, so it must be in a form style sheets
    // accept, such as #000000.
    const QString style = QStringLiteral("QLabel{border:1px solid ") + colour + QStringLiteral(";}");
    for (QLabel *label : {ui->TabletCorner1, ui->TabletCorner2, ui->TabletCorner3, ui->TabletCorner4,
                          ui->TabletCorner1_2, ui->TabletCorner2_2, ui->TabletCorner3_2, ui->TabletCorner4_2})
        label->setStyleSheet(style);
    repaint();
}

} // namespace quill
