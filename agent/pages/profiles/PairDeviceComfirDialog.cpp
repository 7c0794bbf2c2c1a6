/*
 * Asks one question or shows one notice, and hands the answer back as the dialog result. The
 * caller first picks the mode with InitLanguageUI, which sets the title and buttons. Modes 0 and 1
 * then need their text from SetPairDeviceName or SetPairTextEdit, whereas mode 2 fills in its own.
 * The texts go through showCentredText, which measures the box as it is at that moment.
 */
#include "agent/pages/profiles/PairDeviceComfirDialog.h"

#include "agent/pages/profiles/PairingTexts.h"
#include "agent/widgets/LanguageText.h"
#include "ui_PairDeviceComfirDialog.h"

#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

namespace quill {

void showCentredText(QTextEdit *box, const QString &text)
{
    box->setPlainText(text);
    QTextCursor cursor(box->document());
    // mergeBlockFormat changes only the selected blocks, so the whole document is selected to
    // centre each paragraph.
    cursor.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.mergeBlockFormat(centred);
    // The document grows from the top: a top margin of half the free height
    // puts the text in the middle.
    QTextDocument *document = box->document();
    // Width and margin come before the measuring, because the height depends on where the lines
    // wrap.
    document->setTextWidth(box->viewport()->width());
    document->setDocumentMargin(4);
    const qreal free = box->viewport()->height() - document->size().height();
    // With 100 pixels of viewport and a document 40 high, 60 are free and the top margin becomes
    // 30. Text taller than the box gets no such margin and starts at the top.
    if (free > 0) {
        QTextFrameFormat frame = document->rootFrame()->frameFormat();
        frame.setTopMargin(free / 2);
        document->rootFrame()->setFrameFormat(frame);
    }
}

PairDeviceComfirDialog::PairDeviceComfirDialog(QWidget *parent)
    : PentabletDialog(parent)
    , ui(new Ui::PairDeviceComfirDialog)
{
    ui->setupUi(this);
    SetQGraphicsDropShadowEffect(ui->ApplyToAllAPPwidget);
}

PairDeviceComfirDialog::~PairDeviceComfirDialog()
{
    delete ui;
}

// An instance is meant for one mode: mode 2 hides the cancel button and moves the other, and no
// other mode undoes that. An unknown mode leaves the form unchanged.
void PairDeviceComfirDialog::InitLanguageUI(int mode)
{
    switch (mode) {
    case 0:
        setTranslatedText(ui->PairDeviceTitlelabel, "PairDevice.title");
        setTranslatedText(ui->ApplyAPP_ok, "Common.yes");
        setTranslatedText(ui->ApplyAPP_cancel, "Common.no");
        break;
    case 1:
        ui->PairDeviceTitlelabel->setText(languageText(QStringLiteral("RemoveDevice.title"), QStringLiteral("Remove Device")));
        setTranslatedText(ui->ApplyAPP_ok, "ChangePair.remove");
        setTranslatedText(ui->ApplyAPP_cancel, "Common.cancel");
        break;
    case 2:
        ui->PairDeviceTitlelabel->setText(
            languageText(QStringLiteral("PairDevice.ConnectDongle"), QStringLiteral("Connect Dongle")));
        ui->ApplyAPP_ok->setText(languageText(QStringLiteral("Common.yes"), QStringLiteral("OK")));
        ui->ApplyAPP_cancel->hide();
        // The one button sits in the middle of the button row.
        ui->ApplyAPP_ok->move((ui->ApplyAPPwidget_2->width() - ui->ApplyAPP_ok->width()) / 2, ui->ApplyAPP_ok->y());
        showCentredText(ui->PairTextEdit,
                        languageText(QStringLiteral("PairDevice.tips6"),
                                     QStringLiteral("Connect the dongle to your computer to manage wireless pairing.")));
        break;
    default:
        break;
    }
}

void PairDeviceComfirDialog::SetPairDeviceName(QString rowText, QString slotName, int slot)
{
    showCentredText(ui->PairTextEdit, pairing::pairQuestion(rowText, slotName, slot));
}

void PairDeviceComfirDialog::SetPairTextEdit(QString name, int slot)
{
    showCentredText(ui->PairTextEdit, pairing::removeQuestion(name, slot));
}

// Accepting makes exec return QDialog::Accepted, which PairDevice::runOver turns into true; the
// cancel button's reject makes it false.
void PairDeviceComfirDialog::on_ApplyAPP_ok_clicked()
{
    accept();
}

void PairDeviceComfirDialog::on_ApplyAPP_cancel_clicked()
{
    reject();
}

} // namespace quill
