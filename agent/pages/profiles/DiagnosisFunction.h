#pragma once
// The diagnostic window: the system, driver and settings versions; for one
// attached device, chosen by product name, its identity, a dongle's pairings
// and a pen display's model and connection; the live values of every
// analysed report; the update-check choice and a pen display's low-lag switch.

#include "agent/devicelink/MultiDriverData.h"
#include "agent/pages/profiles/DiagnosisValues.h"
#include "agent/widgets/PentabletDialog.h"

namespace Ui {
class DiagnosisFunction;
}

namespace quill {

class DiagnosisFunction : public PentabletDialog
{
    Q_OBJECT
public:
    explicit DiagnosisFunction(QWidget *owner);
    ~DiagnosisFunction() override;

    void InitLanguageUI();
    void UpdateBoardSelection();
    void ReflashDeviceItem();
    void UpSystemVersion(QString text);
    void UpDriverVersion(QString driverText, QString configText);
    void UpdateCheckUpdateDriver(bool hide);
    void SetLogLagModeBoxState(bool checked, int slot);
    void UpdataXYZ(tagMultiDriverData record);
    // The live values are those of the product the box names: another
    // device's reports would show one device's pen under another's name.
    bool ShowsReportsOf(const CTablet &device) const;

    Ui::DiagnosisFunction *form() const { return ui; }
    int selectedSlot() const { return m_nSelectedSlot; }

signals:
    void CheckUpdateDriver(bool hide);

public slots:
    void on_DiagnosisDevicecomboBox_currentIndexChanged(const QString &name);
    void on_AutomaticUpdateCheckBox_toggled(bool checked);
    void on_LogLagMode_stateChanged(int state);

private:
    Ui::DiagnosisFunction *ui;
    diagnosis::LiveState m_live;
    QString m_strPen;
    QString m_strInvert;
    QString m_strPenTablet;
    QString m_strKeyvane;
    int m_nSelectedSlot = 0;
};

} // namespace quill
