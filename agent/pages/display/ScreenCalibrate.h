#pragma once
// Pen calibration: a full-screen window on the pen display's screen shows a
// crosshair at five targets in turn; from the five taps it computes the four
// factors the driver applies to the pen position.
//
// The factors in force are never lost: during the taps the driver alone gets
// (1, 1, 1, 1) (sign_DriverCalibrate); the settings take only the fifth tap's
// result (sign_ScreenCalibrate); leaving before that, by Escape, by closing
// or because the device changed, gives the driver the factors in force again.

#include "agent/pages/display/PenDisplayLogic.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QVector>
#include <QWidget>

namespace Ui {
class ScreenCalibrate;
}

namespace quill {

class ScreenCalibrate : public QWidget
{
    Q_OBJECT
public:
    explicit ScreenCalibrate(QWidget *parent = nullptr);
    ~ScreenCalibrate() override;

    Ui::ScreenCalibrate *ui;

    // The factors in force before the start.
    void GetPreferFKXY(float kx, float ky, float xlc, float ylc);
    // Starts, or starts again, on `screen`; false (nothing shown or sent) for a
    // screen too small to hold the targets.
    bool SetScreenArea(QRect screen);

    const QVector<QPoint> &targets() const { return m_targets; }
    const QVector<QRect> &hitSquares() const { return m_squares; }
    int nextTarget() const { return m_nNext; }
    bool collecting() const { return m_bCollecting; }
    QWidget *crosshair() const { return m_pPicture; }

signals:
    // The measured factors (fifth tap) or the earlier ones (CANCEL): stored.
    void sign_ScreenCalibrate(float kx, float ky, float xlc, float ylc);
    // Factors for the driver only, the settings keep theirs.
    void sign_DriverCalibrate(float kx, float ky, float xlc, float ylc);

public slots:
    void on_ScreenCalibrateRetryBtn_clicked();
    void on_ScreenCalibrateCancelBtn_clicked();
    void on_ScreenCalibrateOKBtn_clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void ShowOver(const QRect &screen);
    void Restart();
    void CalculationFun();
    void PlaceCrosshair();

    QWidget *m_pPicture = nullptr;
    QVector<QPoint> m_points;
    QVector<QPoint> m_targets;
    QVector<QRect> m_squares;
    int m_nNext = 0;
    bool m_bCollecting = false;
    // Taps are under way: the driver holds (1, 1, 1, 1), the settings do not.
    bool m_bPending = false;
    QString m_strTips1;
    QString m_strTips2;
    pendisplay::CalibrationFactors m_saved;
    pendisplay::CalibrationFactors m_inForce;
};

} // namespace quill
