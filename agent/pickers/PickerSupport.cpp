/*
 * Turns an assignment's id and its data, parts divided by "|", into the two lines a picker shows,
 * runs the dialog that edits that data, and places a popup menu beside its box. The ids 2, 3 and
 * 601 have part layouts of their own: assignmentLines reads them, and editAssignment opens the
 * dialog that belongs to each. The caller's data changes only once a dialog is accepted.
 */
#include "PickerSupport.h"

#include "DefineModifiersDialog.h"
#include "agent/functions/KeyMenuListView.h"
#include "KeyStrokeDialog.h"
#include "RunApplicationDialog.h"
#include "agent/widgets/LanguageText.h"

#include <QMenu>

#include <cstring>
#include <memory>

namespace quill::picker {

namespace {

QString modifierText(int code)
{
    switch (code) {
    case 2: return QStringLiteral("Option");
    case 3: return QStringLiteral("Control");
    case 10: return QStringLiteral("Command");
    // Other codes are looked up 300 higher, so 5 reads "Actions.305"; text that is no number
    // arrives as 0.
    default: return languageText(QStringLiteral("Actions.%1").arg(code + 300));
    }
}

QString shownName(const QString &name)
{
    if (!name.contains(QLatin1String("*#")))
        return name;
    return languageText(QStringLiteral("Custom.") + name, name);
}

} // namespace

QString fieldText(const char *data, int size)
{
    if (!data)
        return QString();
    // A field filled to its last byte has no terminating zero; strnlen stops at size then.
    return QString::fromUtf8(data, int(strnlen(data, size_t(size))));
}

Lines assignmentLines(short id, const QString &data, const QString &catalogText, bool storedModifierTexts)
{
    Lines lines{catalogText, QString()};
    if (data.isEmpty())
        return lines;
    const QStringList parts = data.split(QLatin1Char('|'));
    if (id == 2) {
        // value() gives an empty string for a part that is missing, so short data needs no check.
        // Without a name the keys stand in, and 16 characters or more are cut to 15.
        const QString name = shownName(parts.value(1));
        const QString keys = parts.value(2);
        lines.second = keys;
        lines.first = !name.isEmpty() ? name : (keys.size() >= 16 ? keys.left(15) : keys);
    } else if (id == 3 && parts.size() == 3) {
        if (storedModifierTexts)
            lines.first = parts[1];
        if (!parts[2].isEmpty()) {
            QStringList names;
            for (const QString &code : parts[2].split(QLatin1Char('+')))
                names << modifierText(code.toInt());
            // The codes win over the stored text: "2+10" puts "Option+Command" on both lines.
            lines.first = lines.second = names.join(QLatin1Char('+'));
        }
    } else if (id == 601) {
        lines.second = parts.value(2);
    }
    return lines;
}

bool editAssignment(QWidget *owner, short id, QString &data, bool breakLabel,
                    const std::function<void(QDialog *)> &connectClose)
{
    QString result;
    if (id == 601) {
        auto dialog = std::make_unique<RunApplicationDialog>(owner);
        // Must come before exec, which does not return until the dialog is closed.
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
    // Above the box if the menu fits there, else below: a menu 200 high, for a box 30 high at y
    // 150, opens at 180.
    const int top = height < p.y() ? p.y() - height : p.y() + box->height();
    menu->exec(QPoint(p.x(), top));
}

} // namespace quill::picker
