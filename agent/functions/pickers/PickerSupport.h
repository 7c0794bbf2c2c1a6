#pragma once
// What the two key pickers share: the lines that show an assignment, the
// dialog that defines one, and the catalog menu opened at the box.

#include <QString>

#include <functional>

class QDialog;
class QObject;
class QWidget;

namespace quill {

class KeyMenuListView;

namespace picker {

// The text of a data field of `size` bytes, read up to its NUL or its end.
QString fieldText(const char *data, int size);

struct Lines
{
    QString first;
    QString second;
};

// The two lines of an assignment. `catalogText` is the catalog's name of
// the id; `storedModifierTexts` makes a modifier assignment start from its
// stored texts (the numbered box) rather than the catalog name.
Lines assignmentLines(short id, const QString &data, const QString &catalogText, bool storedModifierTexts);

// Runs the dialog of function `id` (2, 3 or 601) on `data`; true with the
// new data when the user confirmed it. Any other id gives empty data at
// once. `connectClose` ties the box's dismiss signal to the dialog.
bool editAssignment(QWidget *owner, short id, QString &data, bool breakLabel,
                    const std::function<void(QDialog *)> &connectClose);

// Opens the catalog's menu above `box` when it fits between the box and the
// screen's top, else below it, and runs it until it hides.
void execMenuAt(QWidget *box, KeyMenuListView &view);

// Hands the entry chosen in the catalog's menu to `chosen` once the menu has
// closed, unless the box's count of let-gos, `letGo`, has grown by then: the
// device the box showed is leaving, or another is shown, and the choice
// would land on that one.
void passChoiceOn(KeyMenuListView &view, QObject *box, const int &letGo,
                  const std::function<void(const QString &, short, short)> &chosen);

} // namespace picker
} // namespace quill
