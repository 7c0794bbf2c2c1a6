#pragma once
// The user colour mode of a pen display: RGB channels or a colour
// temperature, gamma, brightness, contrast and a note. Every change is
// previewed on the display through SetCustomRgb; the dialog itself stores
// nothing and talks to no device.

#include "agent/widgets/PentabletDialog.h"

#include <QRegExpValidator>

namespace Ui {
class ModePreference;
}

namespace quill {

class ModePreference : public PentabletDialog
{
    Q_OBJECT
public:
    explicit ModePreference(QWidget *owner);
    ~ModePreference() override;

    Ui::ModePreference *ui;

    void LoadRGBAndBCG(short r, short g, short b, short brightness, short contrast, float gamma);
    void LoadNotes(QString notes, short temperature);
    short ReadRGBAndBCG(short &r, short &g, short &b, short &brightness, short &contrast, float &gamma);
    void ReadNotes(QString &notes, short &temperature);
    // True once the user picked an entry of the mode box.
    bool bSetColorValue() const { return m_bModeChosen; }

signals:
    void SetCustomRgb(int code, int value);

public slots:
    void on_IndexChanged(int index);
    void on_ColorTemperatureIndexChanged(int index);
    void on_TeskRedQSliderValueChanged(int v);
    void on_TeskGreenQSliderValueChanged(int v);
    void on_TeskBlueQSliderValueChanged(int v);
    void on_TeskBrightQSliderValueChanged(int v);
    void on_TeskContrastQSliderValueChanged(int v);
    void on_PSlider3_valueChanged(int v);
    void on_PValue4_textEdited(const QString &text);
    void on_PLabelTextEdit_textChanged();
    void on_ModePreferenceMin_clicked();
    void on_ModePreferenceMax_clicked();
    void on_btn_cancel_gray_clicked();
    void on_btn_ok_black_clicked();

private:
    void InitLanguage();
    void onCustomChange();

    short m_nMode = 0;
    bool m_bModeChosen = false;
    bool m_bNotesStamped = false;
    QRegExpValidator m_gammaValidator;
};

} // namespace quill
