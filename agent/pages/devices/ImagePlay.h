#pragma once
// The home page's banner: for now an empty strip the window places.

#include <QWidget>

namespace quill {

class ImagePlay : public QWidget
{
    Q_OBJECT
public:
    explicit ImagePlay(QWidget *parent = nullptr);
};

} // namespace quill
