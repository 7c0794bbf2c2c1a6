/*
 * Opens a help note on a mouse press and closes it when the note stops being the active window.
 * The press calls setButtonStatus(true), which places, shows and activates the note; on losing
 * activation the note calls back with false. mouseHeld links the two paths, since it makes
 * hideNote do nothing while the button is held down. The note is a child object of the button and
 * is deleted with it.
 */
#include "agent/widgets/TipsToolButton.h"

#include "resources/ArtResources.h"

#include "agent/widgets/TipsWidget.h"

#include <QEvent>

namespace quill {

TipsToolButton::TipsToolButton(QWidget *parent)
    : QToolButton(parent)
{
    initArtResources();
    tips = new TipsWidget(this);
    // The note opens under the pointer; a Tab stop here would lead nowhere
    // and show no mark.
    setFocusPolicy(Qt::NoFocus);
    installEventFilter(this);
    setPressIcons(QStringLiteral(":/image/Res/Help-Info.png"), QStringLiteral(":/image/Res/Help-Info-Inactive.png"));
}

TipsToolButton::~TipsToolButton() = default;

void TipsToolButton::setPressIcons(QString active, QString inactive)
{
    activeIcon = active;
    inactiveIcon = inactive;
    const int png = inactive.lastIndexOf(QStringLiteral(".png"));
    // "Help-Info-Inactive.png" gives "Help-Info-Inactive_disabled.png"; a path without ".png" just
    // gets the ending appended.
    disabledIcon = (png >= 0 ? inactive.left(png) : inactive) + QStringLiteral("_disabled.png");
    showIcon(inactiveIcon);
}

void TipsToolButton::showIcon(const QString &path)
{
    shownIcon = path;
    setIcon(QIcon(path));
}

void TipsToolButton::SetTipsWidgetPos(int x, int y)
{
    offset = QPoint(x, y);
}

void TipsToolButton::SetTipsText(QString text, bool rich)
{
    tips->SetTipsContext(text, rich);
}

void TipsToolButton::SetTipsWidgetSize(int width, int height)
{
    tips->SetTipsSize(width, height);
}

void TipsToolButton::setButtonStatus(bool shown)
{
    pressed = shown;
    if (shown) {
        showIcon(activeIcon);
        // The note is a window of its own and needs screen coordinates: a button at (300, 200)
        // with the default offset opens it at (294, 216).
        tips->move(mapToGlobal(QPoint(0, 0)) + offset);
        tips->show();
        // Closing depends on the note losing activation, so it has to be active first.
        tips->activateWindow();
        return;
    }
    hideNote();
}

void TipsToolButton::OnHideDialog()
{
    pressed = false;
    hideNote();
}

void TipsToolButton::hideNote()
{
    // A press on the button itself deactivates the note; the press shows it
    // again, so it is not hidden in between.
    if (mouseHeld)
        return;
    showIcon(inactiveIcon);
    tips->hide();
}

bool TipsToolButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::EnabledChange)
        showIcon(isEnabled() ? inactiveIcon : disabledIcon);
    return QToolButton::eventFilter(watched, event);
}

// The base handler is not called, so a mouse press does not lead to the usual pressed and clicked
// signals. mouseHeld is set before the note is shown.
void TipsToolButton::mousePressEvent(QMouseEvent *)
{
    mouseHeld = true;
    setButtonStatus(true);
}

void TipsToolButton::mouseReleaseEvent(QMouseEvent *)
{
    mouseHeld = false;
}

} // namespace quill
