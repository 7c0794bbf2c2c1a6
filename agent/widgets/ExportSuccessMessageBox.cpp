/*
 * Builds a one-button notice that starts with the export success title and a default picture,
 * which callers can replace through the setters before showing it. The wide layout is applied only
 * on request and overrides the form's geometry and fonts. OK is linked to its slot by name in
 * setupUi and accepts; Escape, as in any QDialog, rejects.
 */
#include "agent/widgets/ExportSuccessMessageBox.h"

#include "resources/ArtResources.h"

#include "agent/widgets/LanguageText.h"
#include "ui_ExportSuccessMessageBox.h"

#include <QDebug>
#include <QPixmap>

namespace quill {

ExportSuccessMessageBox::ExportSuccessMessageBox(QWidget *owner)
    : PentabletDialog(owner)
    , ui(new Ui::ExportSuccessMessageBox)
{
    // Comes first because the picture set below is read from a resource path.
    initArtResources();
    ui->setupUi(this);
    SetQGraphicsDropShadowEffect(ui->ExMessageBoxwidget);
    // Without a translation the lookup gives an empty string, and the form's own text stays.
    const QString title = languageText(QStringLiteral("ExportFile.Success"));
    if (!title.isEmpty())
        ui->ExportSuccMessageBoxTitle->setText(title);
    const QString ok = languageText(QStringLiteral("Common.ok"));
    if (!ok.isEmpty())
        ui->ApplyAPP_ok->setText(ok);
    SetMessageLogo(QStringLiteral(":/image/Res/Icon-right.png"));
}

ExportSuccessMessageBox::~ExportSuccessMessageBox()
{
    delete ui;
}

void ExportSuccessMessageBox::SetMessageLogo(QString path)
{
    // A path that cannot be loaded gives a null pixmap, which is still set below: the earlier
    // picture disappears and the log names the path.
    const QPixmap picture(path);
    if (picture.isNull())
        qWarning() << "notice picture" << path << "cannot be loaded";
    ui->ExportSuccMessageBoxLogo->setAlignment(Qt::AlignCenter);
    ui->ExportSuccMessageBoxLogo->setScaledContents(true);
    ui->ExportSuccMessageBoxLogo->setPixmap(picture);
}

void ExportSuccessMessageBox::SetMessageTitle(QString title)
{
    ui->ExportSuccMessageBoxTitle->setText(title);
}

void ExportSuccessMessageBox::SetEditText(QString text)
{
    ui->ExportSuccMessageBoxTextEdit->setText(text);
    ui->ExportSuccMessageBoxTextEdit->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
}

void ExportSuccessMessageBox::SetResizeMessageFrameSize(int)
{
    setFixedSize(590, 270);
    // Leaves a margin of 10 on each side: 10 + 570 + 10 = 590 and 10 + 250 + 10 = 270.
    ui->ExMessageBoxwidget->setGeometry(10, 10, 570, 250);
    ui->ExportSuccMessageBoxTextEdit->setGeometry(53, 80, 440, 76);
    ui->ApplyAPPwidget_2->setFixedWidth(440);
    ui->ApplyAPP_ok->move(209, 185);
    ui->ExportSuccMessageBoxTitle->setStyleSheet(QStringLiteral("font-size:20px; color: #3B3B3C;"));
    ui->ExportSuccMessageBoxTextEdit->setStyleSheet(QStringLiteral(
        "color: #3B3B3C;background: transparent;border: 0px;font-size:14px;font-weight:bold;"));
}

void ExportSuccessMessageBox::on_ApplyAPP_ok_clicked()
{
    accept();
}

} // namespace quill
