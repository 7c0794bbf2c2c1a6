/*
 * Draws the pen display purely through style sheets on labels of the form, so each setter replaces
 * the whole sheet of the labels it touches.
 */
#include "agent/pages/devices/PenDisplayWidget.h"

#include "ui_PenDisplayWidget.h"

namespace quill {

PenDisplayWidget::PenDisplayWidget(QWidget *parent) : QWidget(parent), ui(new Ui::PenDisplayWidget)
{
    ui->setupUi(this);
    SetCornerColor(QStringLiteral("#000000"));
    setAutoFillBackground(true);
}

PenDisplayWidget::~PenDisplayWidget()
{
    delete ui;
}

// `name` carries neither folder nor extension: "abc" shows :/image/Res/abc.png.
void PenDisplayWidget::SetBackgroundPic(QString name, short)
{
    ui->label_pdbg->setStyleSheet(QStringLiteral("background-image:url(:/image/Res/") + name + QStringLiteral(".png);"));
}

void PenDisplayWidget::SetCornerColor(QString colour)
{
    // border-color must follow the border shorthand, which would otherwise set the colour back to
    // black.
    const QString style = QStringLiteral("border-radius:4px;border:1px solid black;border-color:") + colour + QStringLiteral(";");
    for (QLabel *ring : {ui->label_dpbtn1, ui->label_dpbtn2, ui->label_dpbtn3})
        ring->setStyleSheet(style);
}

} // namespace quill
