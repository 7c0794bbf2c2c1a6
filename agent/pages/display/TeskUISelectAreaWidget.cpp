/*
 * Shows a drawing chosen by name and lays a second widget over it as the coloured area.
 * SetDisplayType has to come first, since ScreenInPicture works from the name it stores. The
 * area's place and its look are set separately, so either can change without the other.
 */
#include "agent/pages/display/TeskUISelectAreaWidget.h"

#include "resources/ArtResources.h"
#include "ui_TeskUISelectAreaWidget.h"

#include <QImageReader>

namespace quill {

TeskUISelectAreaWidget::TeskUISelectAreaWidget(QWidget *parent)
    : QWidget(parent), ui(new Ui::TeskUISelectAreaWidget)
{
    ui->setupUi(this);
}

TeskUISelectAreaWidget::~TeskUISelectAreaWidget()
{
    delete ui;
}

void TeskUISelectAreaWidget::SetDisplayType(QString name)
{
    m_displayType = name;
    ui->DisplayControlWidget->setStyleSheet(QStringLiteral("QWidget{image:url(:/image/Res/") + name
                                            + QStringLiteral(".png);}QWidget:!enabled{image:url(:/image/Res/")
                                            + name + QStringLiteral("_disabled.png);}"));
    ui->DisplayControlWidget->repaint();
}

QRect TeskUISelectAreaWidget::ScreenInPicture() const
{
    const QString path = QStringLiteral(":/image/Res/") + m_displayType + QStringLiteral(".png");
    const QSize picture = QImageReader(path).size();
    if (m_displayType.isEmpty() || !picture.isValid())
        return {};
    // The style sheet's image is shrunk evenly to fit its box and centred.
    const QRect box = ui->DisplayControlWidget->geometry();
    // A drawing that fits the box keeps its size; a larger one shrinks with its proportions kept.
    // A 400 x 200 drawing in a 200 x 200 box is shown as 200 x 100. This must match how the style
    // sheet draws it, or the area would sit beside the drawn screen.
    const QSize shown =
        picture.boundedTo(box.size()) == picture ? picture : picture.scaled(box.size(), Qt::KeepAspectRatio);
    return SurfaceRect(SurfaceInPicture(path, 0), CentredIn(shown, box));
}

void TeskUISelectAreaWidget::SetYellowAreaItem(QRect r)
{
    ui->YellowWidget->setGeometry(r);
}

void TeskUISelectAreaWidget::SetYellowStyle(QString colour)
{
    // Whatever precedes the "@" is dropped with it: "@rgba(0, 0, 0,1)" becomes a 2-pixel border in
    // rgba(0, 0, 0,1), while a text without "@" fills the background.
    const int at = colour.indexOf(QLatin1Char('@'));
    const QString c = at < 0 ? colour : colour.mid(at + 1);
    ui->YellowWidget->setStyleSheet(at < 0 ? QStringLiteral("background-color:") + c + QStringLiteral(";border:0px;")
                                           : QStringLiteral("background-color:transparent;border:2px solid ") + c
                                                 + QStringLiteral(";"));
    ui->YellowWidget->update();
}

void TeskUISelectAreaWidget::SetYellowStyleUpdate(QString styleSheet)
{
    ui->YellowWidget->setStyleSheet(styleSheet);
    ui->YellowWidget->update();
}

QWidget *TeskUISelectAreaWidget::yellowWidget() const
{
    return ui->YellowWidget;
}

QWidget *TeskUISelectAreaWidget::pictureWidget() const
{
    return ui->DisplayControlWidget;
}

} // namespace quill
