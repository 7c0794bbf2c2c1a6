#pragma once
// The radial menu's ring: eight sectors around a dead centre, painted as pie
// slices, hovered and pressed by the mouse. Sector 0 lies between 9 o'clock
// and half past ten and the numbers grow clockwise.

#include <QWidget>

#include <array>

namespace quill {

class RadialWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDeadCentre = 28;
    static constexpr int kNone = 9;

    explicit RadialWidget(QWidget *parent = nullptr);

    // The sector under (x, y) for a ring of `radius`; -1 in the dead centre.
    static int HitSector(double radius, int x, int y);

    short currentSector() const { return m_nCurrent; }
    int state() const { return m_nState; }
    int lastHover() const { return m_nLastHover; }
    // Paints so far; a test counts repaints with it.
    int paintCount() const { return m_nPaints; }

    void gradientArc(QPainter *painter, int radius, int startAngle, int span, int arcHeight, unsigned colour);

signals:
    void ItemClicked(short sector);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    double m_dRadius = 200;
    short m_nCurrent = 0;
    int m_nState = 0;
    std::array<int, 8> m_StartAngles = {135, 90, 45, 0, 315, 270, 225, 180};
    int m_nLastHover = 0;
    int m_nPaints = 0;
};

} // namespace quill
