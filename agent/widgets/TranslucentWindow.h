#pragma once
// The frameless windows draw their look inside a window larger than it: a
// panel in a transparent margin, a round menu, a note, a frame around a
// screen. The X server shows a window's transparent pixels black where no
// compositing manager runs, and a compositing manager draws its shadow around
// the whole window, margin included, so it stands off the panel. Every such
// window is therefore cut to its shape (X Shape); it is translucent only where
// a compositing manager runs, and opaque elsewhere. Nothing sets
// Qt::WA_TranslucentBackground on a window by itself.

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

// Whether the window follows the rule above: it was given one of the calls
// and is translucent only where a compositing manager runs.
bool followsTranslucencyRule(const QWidget *window);

} // namespace quill
