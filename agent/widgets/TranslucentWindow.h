#pragma once
// The frameless windows draw their look on a panel inside a transparent
// margin (room for a shadow and round corners). A compositing manager shows
// the desktop through that margin; without one the X server shows its
// transparent pixels black, a black frame around every box. There such a
// window paints opaque and is cut to its panel.

class QWidget;

namespace quill {

// Call in the window's constructor, before it is first shown, instead of
// setting Qt::WA_TranslucentBackground. `panel` is the window's outer panel;
// null takes the largest child shown when the window is shown.
void useTranslucencyWhereComposited(QWidget *window, QWidget *panel = nullptr);

} // namespace quill
