/*
 * Underlines its text like a link and hands the help page's address to openWebPage when the left
 * button is released.
 */
#include "guide/MyClickLabel.h"

#include "guide/WebPages.h"

#include <QMouseEvent>

namespace quill::guide {

MyClickLabel::MyClickLabel(QWidget *parent) : QLabel(parent)
{
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    setAlignment(Qt::AlignCenter);
}

void MyClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        openWebPage(keyboardHelpPage());
}

} // namespace quill::guide
