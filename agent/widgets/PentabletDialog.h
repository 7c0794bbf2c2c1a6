#pragma once
// The window of every dialog and message box of the agent: parentless,
// frameless, translucent where a compositor runs and above other windows, centred on the widget that
// opened it, and dragged by its top 80 pixels with any mouse button.

#include <QDialog>
#include <QPoint>
#include <QPointer>

namespace quill {

class PentabletDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PentabletDialog(QWidget *owner);
    ~PentabletDialog() override;

    // Moves the dialog over its owner's centre; nothing with a null owner.
    void ShowDialogInCenter();
    // Kept for the subclasses' construction order; the panel gets no effect.
    void SetQGraphicsDropShadowEffect(QWidget *panel);

    QWidget *ownerWidget() const { return owner; }
    bool isDragging() const { return dragging; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    // Watched: an owner destroyed while its dialog lives leaves it in place.
    QPointer<QWidget> owner;
    bool dragging = false;
    QPoint lastGlobalPos;
};

} // namespace quill
