#pragma once
// The pressure curve editor: a 250 x 250 box with a grid and the curve, a
// square handle for the control point, and two sliders along the bottom and
// top edges for where the curve starts and ends. Every finished change is
// reported with the whole curve.

#include "common/PenNode.h"

#include <QPoint>
#include <QWidget>

class QLabel;
class QSlider;

using PRESSBEZIER = quill::tagPressBezier;
Q_DECLARE_METATYPE(PRESSBEZIER)

namespace quill {

class QPressAdjustWedget : public QWidget
{
    Q_OBJECT
public:
    explicit QPressAdjustWedget(QWidget *parent = nullptr);
    ~QPressAdjustWedget() override;

    void SetPoints(tagPressBezier curve);
    // A level outside -3 to 3 keeps the curve; the editor is redrawn anyway.
    void SetPressSensitivityLv(short level);
    void updatePoint();

    tagPressBezier curve() const { return m_Curve; }
    QPoint startPoint() const { return m_P0; }
    QPoint controlPoint() const { return m_P1; }
    QPoint endPoint() const { return m_P2; }
    QLabel *handle() const { return m_pHandle; }
    QSlider *startSlider() const { return m_pSliderP0; }
    QSlider *endSlider() const { return m_pSliderP2; }

signals:
    void PressSensitivityChange(PRESSBEZIER curve);

private slots:
    void on_p0slidervaulechanged(int value);
    void on_p2slidervaulechanged(int value);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRect box() const;
    void computeAnchors();

    QSlider *m_pSliderP0 = nullptr;
    QSlider *m_pSliderP2 = nullptr;
    QLabel *m_pHandle = nullptr;
    QLabel *m_pBox = nullptr;
    tagPressBezier m_Curve{0, 0.5f, 0.5f, 1};
    QPoint m_P0, m_P1, m_P2;
    bool m_bDragging = false;
    QPoint m_LastMouse;
};

} // namespace quill
