#pragma once
// Whether every caption of a window shows its whole text: each label's text,
// measured with the label's own font, fits the label's rectangle and the
// rectangles of the widgets around it, descenders included.

#include <QStringList>

class QWidget;

namespace quill::shots {

// One line per label whose text does not fit: its object name, its text,
// the room the text needs and the room it has.
QStringList cutTexts(const QWidget *window);

// `make screenshots --cut-text`: the cut texts of each picture taken, by the
// picture's name.
void collectCutTexts(bool on);
bool collectingCutTexts();
QStringList &cutTextReport();

} // namespace quill::shots
