// The remote page's answers to its dial-mode tiles: the glow while a tile is
// hovered and the editing of a tile's mode when it is clicked. Until the
// dial-mode editor joins the page, a tile only lights its own frame.

#include "RemoteWidget.h"

#include <QDebug>

namespace quill {

void RemoteWidget::onDialSeqWidgetHover(QString style)
{
    Q_UNUSED(style)
}

void RemoteWidget::onDialSeqWidgetLeave()
{
}

void RemoteWidget::onDialSeqWidgetMousePress(int id)
{
    qDebug() << "onDialSeqWidgetMousePress" << id;
}

} // namespace quill
