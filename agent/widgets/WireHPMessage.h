#pragma once
// "Action Needed": use the USB cable instead of the wireless dongle in a
// remote-desktop session. Its check box stops the notice for the rest of the
// run (the caller reads bDonotShowAgain after exec()).

#include "agent/widgets/PentabletDialog.h"

namespace Ui {
class WireHPMessage;
}

namespace quill {

// The key in the user's settings that holds the address of the support page
// the notice links to, and the address used when it is not set.
extern const QString kWiredSupportAddressKey;
extern const QString kWiredSupportAddressDefault;

class WireHPMessage : public PentabletDialog
{
    Q_OBJECT
public:
    explicit WireHPMessage(QWidget *owner);
    ~WireHPMessage() override;

    bool bDonotShowAgain = false;

    Ui::WireHPMessage *form() const { return ui; }

private slots:
    void on_WiredConnectionTips1_clicked(bool checked);
    void on_MissAppContinuePushButton_clicked();

private:
    void setTexts();

    Ui::WireHPMessage *ui;
};

} // namespace quill
