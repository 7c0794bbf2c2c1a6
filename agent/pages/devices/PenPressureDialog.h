#pragma once
// The pen's pressure dialog: the pen tip's and the eraser's curves, each with
// a seven-step slider and a test canvas, and the tilt, click-mode and
// double-click settings. It changes no settings itself: it reports every
// change at once, and the window keeps or restores the values when it closes.

#include "agent/pages/devices/QPressAdjustWedget.h"
#include "agent/widgets/PentabletDialog.h"

#include <cstdint>

class QButtonGroup;
class QGraphicsScene;

namespace Ui {
class PenPressureDialog;
}

namespace quill {

class CPenDrawWidget;

// The press-and-hold values as the pen record keeps them.
struct tagPressHold
{
    int32_t HoverClick = 0;   // id of the click-mode button: 0 hover click, 1 hover click then tap
    uint8_t PressHold = 0;    // nonzero: a press and hold gives a right click
    float Speed = 1;          // 1 to 9
    float Duration = 1;       // 1 to 9
    float Distance = 1;       // double-click distance, 1 to 5
};

// The address of the help article on pen tilt, a setting of the agent.
QString PenTiltHelpAddress();

class PenPressureDialog : public PentabletDialog
{
    Q_OBJECT
public:
    explicit PenPressureDialog(QWidget *owner);
    ~PenPressureDialog() override;

    void SetApplyButtonVisable(bool allowed);
    void SetPenPoint(tagPressBezier curve, int level);
    void SetEraserPoint(tagPressBezier curve);
    void SetPenTiltValue(float factor);
    void SetPenOtherFeatures(tagPressHold hold);
    void SetTitleLabelText(QString text, int pen);
    // Writes the pen tip's curve into `out`; returns the pen tip's level.
    int GetPenPressure(tagPressBezier *out);

    int penIndex() const { return m_nPenIndex; }
    bool isEraserTab() const { return m_bEraserTab; }
    CPenDrawWidget *currentCanvas() const { return m_pCurrentCanvas; }
    Ui::PenPressureDialog *form() const { return ui; }

signals:
    void PenPressureChange(PRESSBEZIER curve);
    void EraserPressureChange(PRESSBEZIER curve);
    void PenPressureApply(PRESSBEZIER curve);
    void PenTiltChange(float factor);
    void HideDialog();
    void PenHoverClick(int mode);
    void PenPressHoldFlag(bool on);
    void PenDoubleClickDistance(float distance);
    void PenRightMouseSpeed(float speed);
    void PenRightMouseDuration(float duration);

public slots:
    void onCloseDialog();
    void onPageStartBtnClicked();
    void onRadioClicked(int id);

private slots:
    void on_PenPressDTabWidget_currentChanged(int index);
    void on_horizontalSlider_pen_valueChanged(int level);
    void on_horizontalSlider_eraser_valueChanged(int level);
    void on_ApplySettingpushButton_clicked();
    void on_SleepTimeSlider_valueChanged(int value);
    void on_PressHoldCheckBox_clicked();
    void on_SpeedSlider_valueChanged(int value);
    void on_DurationSlider_valueChanged(int value);
    void on_PenDoubleClickSlider_valueChanged(int value);
    void on_PressSensitivityChange(PRESSBEZIER curve);
    void on_PressSensitivityChange2(PRESSBEZIER curve);

private:
    void InitLanguageUI();
    void InitAxisLabels();
    void ShowPenPicture(int level);
    void SetPressHoldSpeedDurationEnable(bool on);
    void setHelpShown(bool shown);

    Ui::PenPressureDialog *ui;
    int m_nPenIndex = 0;
    CPenDrawWidget *m_pCurrentCanvas = nullptr;
    bool m_bEraserTab = false;
    bool m_bApplyAllowed = false;
    QButtonGroup *m_pClickMode = nullptr;
};

} // namespace quill
