#pragma once
// A label that opens the keyboard-layout help article when released with
// the left button.

#include <QLabel>

namespace quill::guide {

class MyClickLabel : public QLabel
{
    Q_OBJECT
public:
    explicit MyClickLabel(QWidget *parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

} // namespace quill::guide
