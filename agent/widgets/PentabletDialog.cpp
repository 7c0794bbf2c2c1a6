/*
 * Gives the dialogs their frameless window and moves it by hand, as there is no title bar to drag.
 * A press in the top band starts a drag, each move shifts the window by the distance since the
 * last event, and any release ends it. Having no Qt parent, the dialog is not deleted with its
 * owner.
 */
#include "agent/widgets/PentabletDialog.h"

#include "agent/widgets/TranslucentWindow.h"

#include <QMouseEvent>

namespace quill {

namespace {
constexpr int kDragBandHeight = 80;
}

PentabletDialog::PentabletDialog(QWidget *owner_)
    : QDialog(nullptr)
{
    lastGlobalPos = QPoint(0, 0);
    useTranslucencyWhereComposited(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint);
    owner = owner_;
    dragging = false;
}

PentabletDialog::~PentabletDialog() = default;

void PentabletDialog::ShowDialogInCenter()
{
    if (!owner)
        return;
    // Uses the dialog's present size, so resize first. An owner at x 100 and 800 wide puts a 590
    // wide dialog at 100 + 105 = 205.
    const QPoint p = owner->mapToGlobal(QPoint(0, 0));
    // Integer halves truncate toward zero, as C++ division does.
    move(p.x() + (owner->width() - width()) / 2, p.y() + (owner->height() - height()) / 2);
}

void PentabletDialog::SetQGraphicsDropShadowEffect(QWidget *)
{
}

void PentabletDialog::mousePressEvent(QMouseEvent *event)
{
    if (event->localPos().toPoint().y() >= kDragBandHeight) {
        dragging = false;
        return;
    }
    dragging = true;
    lastGlobalPos = event->screenPos().toPoint();
}

void PentabletDialog::mouseReleaseEvent(QMouseEvent *)
{
    dragging = false;
}

void PentabletDialog::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging)
        return;
    // Screen coordinates are needed because local ones shift as the window moves.
    const QPoint global = event->screenPos().toPoint();
    move(pos() + (global - lastGlobalPos));
    lastGlobalPos = global;
}

} // namespace quill
