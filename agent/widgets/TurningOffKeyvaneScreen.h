#pragma once
// Asked before the remote's screen brightness goes off; its check box stops
// the question for good ("ShowOffKeyvaneScreen" 2 in the user's settings).

#include "agent/widgets/PentabletDialog.h"

namespace Ui {
class TurningOffKeyvaneScreen;
}

namespace quill {

class TurningOffKeyvaneScreen : public PentabletDialog
{
    Q_OBJECT
public:
    explicit TurningOffKeyvaneScreen(QWidget *owner);
    ~TurningOffKeyvaneScreen() override;

    Ui::TurningOffKeyvaneScreen *form() const { return ui; }

    // True once the user asked not to be asked again.
    static bool NotAskedAgain();

private slots:
    void on_MissAppContinuePushButton_clicked();
    void on_TitleMessageBox_cancel_clicked();
    void on_WiredConnectionTips1_stateChanged(int state);

private:
    Ui::TurningOffKeyvaneScreen *ui;
};

} // namespace quill
