#pragma once
// Whether every caption of a window shows its whole text: the ink of each
// text (its glyphs' bounding rectangle, laid out as the widget lays it out
// with its own font) lies inside the room the widget gives it and inside the
// widgets around it. Labels, push buttons, check boxes and radio buttons,
// line edits (and so spin boxes with their prefixes and suffixes), tab
// captions and the entries of a menu shown.

#include <QStringList>

class QWidget;

namespace quill::shots {

// One line per text that does not fit: its widget's object name, its text,
// the rectangle of its ink and the room it has.
QStringList cutTexts(const QWidget *window);

// `make screenshots --cut-text`: the cut texts of each picture taken, by the
// picture's name.
void collectCutTexts(bool on);
bool collectingCutTexts();
QStringList &cutTextReport();

} // namespace quill::shots
