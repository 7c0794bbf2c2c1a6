#pragma once
// The rubber-band selector of the two area editors: a drag on it reports the
// dragged rectangle in its parent's pixels and in its own. A click without a
// move reports nothing.

#include <QPoint>
#include <QRect>
#include <QWidget>

class QRubberBand;

namespace quill {

class QRubber : public QWidget
{
    Q_OBJECT
public:
    explicit QRubber(QWidget *parent);

signals:
    void RubberRectChange(QRect parentRect, QRect localRect);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRubberBand *m_band;
    QPoint m_startPoint;
    QRect m_rubberRect;
    bool m_moved = false;
};

} // namespace quill
