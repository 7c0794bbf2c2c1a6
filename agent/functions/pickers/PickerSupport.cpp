/*
 * Turns stored assignment data into the two lines a picker shows, and carries a menu choice on to
 * new data. A box connects with passChoiceOn first and then calls execMenuAt, which blocks until
 * the menu hides; the choice arrives afterwards and its handler can call editAssignment. The
 * caller's data string is replaced only when no dialog was cancelled.
 */
#include "PickerSupport.h"

#include "DefineModifiersDialog.h"
#include "KeyStrokeDialog.h"
#include "RunApplicationDialog.h"
#include "agent/functions/KeyMenuListView.h"
#include "agent/store/AssignmentData.h"

#include <QMenu>

#include <memory>

namespace quill::picker {

QString fieldText(const char *data, int size)
{
    return assignment::readField(data, size_t(size));
}

// Empty data, or a modifier string with an unexpected field count, leaves the catalog text first
// and the second line empty.
Lines assignmentLines(short id, const QString &data, const QString &catalogText, bool storedModifierTexts)
{
    Lines lines{catalogText, QString()};
    if (data.isEmpty())
        return lines;
    const QStringList parts = assignment::fields(data);
    if (id == assignment::kKeyStrokeForm) {
        lines.first = assignment::displayName(id, data);
        lines.second = assignment::shownKeysText(parts.value(2));
    } else if (id == assignment::kModifiersForm && parts.size() == assignment::kModifiersFields) {
        if (storedModifierTexts)
            lines.first = parts[1];
        if (!parts[2].isEmpty())
            lines.first = lines.second = assignment::displayName(id, data);
    } else if (id == assignment::kRunApplicationId) {
        lines.second = assignment::displayName(id, data);
    }
    return lines;
}

bool editAssignment(QWidget *owner, short id, QString &data, bool breakLabel,
                    const std::function<void(QDialog *)> &connectClose)
{
    QString result;
    if (id == 601) {
        auto dialog = std::make_unique<RunApplicationDialog>(owner);
        // Tied before exec(), so a dismissal while it runs closes the dialog, which counts as a
        // cancel and leaves data untouched.
        connectClose(dialog.get());
        dialog->LoadDataForDialog(data);
        dialog->ShowDialogInCenter();
        if (dialog->exec() != QDialog::Accepted)
            return false;
        dialog->GetAppRunData(result);
    } else if (id == 3) {
        auto dialog = std::make_unique<DefineModifiersDialog>(owner);
        connectClose(dialog.get());
        dialog->LoadDataForDialog(data);
        dialog->ShowDialogInCenter();
        if (dialog->exec() != QDialog::Accepted)
            return false;
        dialog->GetKeyStrokeData(result);
    } else if (id == 2) {
        auto dialog = std::make_unique<KeyStrokeDialog>(owner);
        connectClose(dialog.get());
        dialog->LoadDataForDialog(data);
        if (breakLabel)
            dialog->SetBreakLabelVisable(true);
        dialog->ShowDialogInCenter();
        if (dialog->exec() != QDialog::Accepted)
            return false;
        QString keys;
        dialog->GetKeyStrokeData(result, keys);
    }
    data = result;
    return true;
}

void execMenuAt(QWidget *box, KeyMenuListView &view)
{
    QMenu *menu = view.menu();
    const QPoint p = box->mapToGlobal(QPoint(0, 0));
    const int height = menu->sizeHint().height();
    // Global y grows downwards: a menu 300 high over a box at y 500 opens at 200 and ends at the
    // box's top edge, while for a box at 200 it opens just under it.
    const int top = height < p.y() ? p.y() - height : p.y() + box->height();
    menu->exec(QPoint(p.x(), top));
}

void passChoiceOn(KeyMenuListView &view, QObject *box, const int &letGo,
                  const std::function<void(const QString &, short, short)> &chosen)
{
    const int atOpening = letGo;
    // letGo is captured by reference and read on delivery, so it must live as long as box, the
    // connection's context. If it was 3 at opening and is 4 by then, the choice is dropped.
    QObject::connect(
        &view, &KeyMenuListView::MenuSelected, box,
        [&letGo, atOpening, chosen](const QString &text, short group, short id) {
            if (letGo == atOpening)
                chosen(text, group, id);
        },
        Qt::QueuedConnection);
}

} // namespace quill::picker
