#pragma once
// The frameless windows draw their look inside a window larger than it: a
// panel in a transparent margin, a round menu, a note, a frame around a
// screen. The X server shows a window's transparent pixels black where no
// compositing manager runs, and a compositing manager draws its shadow around
// the whole window, margin included, so it stands off the panel. Every such
// window is therefore cut to its shape (X Shape); it is translucent only where
// a compositing manager runs, and opaque elsewhere. Nothing sets
// Qt::WA_TranslucentBackground on a window by itself.
//
// Window opacity has the same limit: without a compositing manager the window
// is drawn opaque, so a window the user looks through at the desktop would
// hide it. Such a window follows the second rule below; nothing sets a
// window opacity by itself.

class QPainter;
class QRect;
class QWidget;

namespace quill {

// Call in the window's constructor, before it is first shown. The window is
// cut to `panel`'s rectangle; null takes the largest child shown when the
// window is shown.
void useTranslucencyWhereComposited(QWidget *window, QWidget *panel = nullptr);

// For windows whose shape is what they paint (a ring, a round menu, a text):
// the window is cut to the pixels it and its children paint (where a
// compositing manager runs, to their bounding rectangle), kept up to date as
// it is drawn anew.
void useTranslucencyCutToPaint(QWidget *window);

// For windows the user looks through at the desktop (a screen dimmed while
// two corners are clicked on it, an area laid over a screen). Where a
// compositing manager runs, the window takes `opacity` as its window opacity.
// Elsewhere the window stays opaque and draws the desktop itself: each time
// it is shown it takes a picture of the screens it lies on, before it is on
// them, which paintDesktopBehind() lays under its own painting, drawn anew
// wherever the window moves.
void useDesktopBehindWhereNotComposited(QWidget *window, double opacity = 1.0);

// Shows a window of the rule above. Without a compositing manager it is
// shown once the windows of this program that were just closed are off the
// screen and what they uncovered of its other windows is drawn again, so
// that its picture of the desktop holds none of them; elsewhere at once.
void showOverDesktop(QWidget *window);

// Draws the part of the window's picture of the desktop under `area`
// (window coordinates, at the window's place now) and returns true; false,
// drawing nothing, where a compositing manager runs or no picture was taken.
bool paintDesktopBehind(QPainter &painter, const QWidget *window, const QRect &area);

// The rectangle around every pixel `widget` and its children paint, however
// faintly (widget coordinates); empty where nothing is painted.
QRect paintedBounds(QWidget *widget);

// Whether the window follows the rules above: it was given one of the calls,
// it is translucent only by the first two and only where a compositing
// manager runs, and it takes a window opacity only by the third and only
// there.
bool followsTranslucencyRule(const QWidget *window);

} // namespace quill
