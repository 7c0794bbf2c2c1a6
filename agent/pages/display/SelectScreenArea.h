#pragma once
// The translucent overlay on which the user clicks two corners of a screen
// area on the screens themselves. It closes after the second corner, or on
// Escape without a result, and is deleted then.

#include <QPoint>
#include <QRect>
#include <QWidget>

namespace Ui {
class SelectScreenArea;
}

namespace quill {

class SelectScreenArea : public QWidget
{
    Q_OBJECT
public:
    explicit SelectScreenArea(QWidget *parent = nullptr);
    ~SelectScreenArea() override;

    // Covers `r` (global pixels) and shows itself.
    void SetScreenArea(QRect r);

signals:
    void SetScreenRect(QRect rect);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Ui::SelectScreenArea *ui;
    QPoint m_firstCorner;
    QRect m_selectedRect;
    bool m_waitingForFirstCorner = true;
};

} // namespace quill
