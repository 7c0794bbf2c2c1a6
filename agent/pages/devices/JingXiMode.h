#pragma once
// The precision-mode window: a frame over one display inside which the pen
// works at a finer scale. It shows itself when made.

#include <QRect>
#include <QWidget>

namespace quill {

class JingXiMode : public QWidget
{
    Q_OBJECT
public:
    JingXiMode(QRect rect, QWidget *parent = nullptr);

    QRect modeRect() const { return m_rect; }

signals:
    // The area the devices in precision mode are mapped to.
    void GetModeRect(QRect rect);
    void CloseJingxiMode();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRect m_rect;
};

} // namespace quill
