/*
 * Builds a notice whose texts give way to translations where there are some, and whose link
 * address is chosen at run time. The constructor creates the form, sets the window up and then
 * calls setTexts(), which needs the widgets to exist. Afterwards the check box changes just a
 * public flag, which is not stored here and so must be read while the object lives.
 */
#include "agent/widgets/WireHPMessage.h"

#include "agent/widgets/LanguageText.h"
#include "ui_WireHPMessage.h"

#include <QSettings>

namespace quill {

const QString kWiredSupportAddressKey = QStringLiteral("WiredConnectionSupportAddress");
const QString kWiredSupportAddressDefault = QStringLiteral("https://quillmere.org/support/remote-desktop");

namespace {

// An empty result of languageText() leaves the text the form already has.
void replaceIfTranslated(QAbstractButton *button, const QString &key)
{
    const QString text = languageText(key);
    if (!text.isEmpty())
        button->setText(text);
}

void replaceIfTranslated(QLabel *label, const QString &key)
{
    const QString text = languageText(key);
    if (!text.isEmpty())
        label->setText(text);
}

QString supportAddress()
{
    const QString translated = languageText(QStringLiteral("WiredConnection.Tips3_lnk"));
    if (!translated.isEmpty())
        return translated;
    // Reached only without a translated address. The default serves when the key is absent; a
    // stored empty value comes back empty.
    return QSettings().value(kWiredSupportAddressKey, kWiredSupportAddressDefault).toString();
}

} // namespace

WireHPMessage::WireHPMessage(QWidget *owner)
    : PentabletDialog(owner)
    , ui(new Ui::WireHPMessage)
{
    ui->setupUi(this);
    // It takes no focus as it appears (it comes up while the user works
    // elsewhere), yet it can take focus: it is modal, and Qt hands a modal
    // window the focus the windows it blocks are given, with a warning for
    // a window that refuses it.
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    SetQGraphicsDropShadowEffect(ui->MissAppMainWidget);
    setTexts();
    bDonotShowAgain = false;
}

WireHPMessage::~WireHPMessage()
{
    delete ui;
}

void WireHPMessage::setTexts()
{
    replaceIfTranslated(ui->WiredConnectionTitle, QStringLiteral("WiredConnection.Title"));
    replaceIfTranslated(ui->WiredConnectionTips2, QStringLiteral("WiredConnection.Tips2"));
    replaceIfTranslated(ui->WiredConnectionTips1, QStringLiteral("WiredConnection.Tips1"));
    replaceIfTranslated(ui->MissAppContinuePushButton, QStringLiteral("Common.ok"));

    QString text = languageText(QStringLiteral("WiredConnection.Tips3"),
        QStringLiteral("<font>Remove wireless dongle and switch to wired connection via the USB cable that came "
                       "with your device. This is necessary for certain remote working environments."
                       "[Learn more]</font>"));
    bool links = false;
    text = linkedText(text, supportAddress(), &links);
    ui->WiredConnectionTips3->setText(text);
    ui->WiredConnectionTips3->setOpenExternalLinks(links);

    // Sets the same check box again, so it must stay after the first call: this text wins where it
    // is translated, otherwise the earlier one stays.
    replaceIfTranslated(ui->WiredConnectionTips1, QStringLiteral("NewDriverNeeds.Tips3"));
}

// The signal comes from clicks, not from setChecked(), so ticking the box in code leaves the flag
// unchanged.
void WireHPMessage::on_WiredConnectionTips1_clicked(bool checked)
{
    bDonotShowAgain = checked;
}

void WireHPMessage::on_MissAppContinuePushButton_clicked()
{
    accept();
}

} // namespace quill
