#pragma once
// One device tile of the home page: for now an empty place holder in the tile grid.

#include <QWidget>

namespace quill {

class HomePenInfoWidget : public QWidget
{
    Q_OBJECT
public:
    explicit HomePenInfoWidget(QWidget *parent = nullptr);
};

} // namespace quill
