#pragma once
// Precision mode: a click-through overlay over the screen under the cursor
// that dims everything but a 320 x 225 frame around the cursor. The frame is
// placed once, when the window is made; its precision area, in the driver's
// coordinates, is emitted once, on the next turn of the event loop, after the
// opener has connected to it.

#include <QPoint>
#include <QRect>
#include <QWidget>

namespace quill {

class JingXiMode : public QWidget
{
    Q_OBJECT
public:
    explicit JingXiMode(QRect screen, QWidget *parent = nullptr);
    ~JingXiMode() override;

    QPoint framePosition() const { return m_frame; }
    QRect modeRect() const { return m_modeRect; }

signals:
    void GetModeRect(QRect rect);
    void CloseJingxiMode();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QRect m_screen;
    QPoint m_cursor;
    QPoint m_frame;
    QRect m_modeRect;
};

} // namespace quill
