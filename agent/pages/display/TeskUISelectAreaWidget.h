#pragma once
// The picture of a display with its mapped area on the pen-display page.

#include <QWidget>

namespace quill {

class TeskUISelectAreaWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TeskUISelectAreaWidget(QWidget *parent = nullptr);
};

} // namespace quill
