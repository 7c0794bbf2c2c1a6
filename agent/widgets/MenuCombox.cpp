/*
 * Replaces the combo box's own list with a menu that is built anew on each mouse press from the
 * stored entries. A choice travels from the menu's triggered signal through OnActionKeyStoke and
 * MenuSelected to MenuSelectedAction, which updates the box and informs listeners. The entries are
 * kept apart from the combo rows, so a title is a row but never appears in the menu.
 */
#include "agent/widgets/MenuCombox.h"
#include "agent/widgets/TranslucentWindow.h"

#include <QDebug>
#include <QListView>
#include <QMenu>
#include <QSignalBlocker>

namespace quill {

MenuComboBoxList::MenuComboBoxList(QWidget *parent)
    : QWidget(parent)
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    useTranslucencyCutToPaint(this);
    view = new QListView(this);
    listMenu = new QMenu(view);
    listMenu->setObjectName(QStringLiteral("MenuComboBoxList"));
    listMenu->setMinimumWidth(200);
    connect(listMenu, &QMenu::triggered, this, &MenuComboBoxList::OnActionKeyStoke);
}

MenuComboBoxList::~MenuComboBoxList() = default;

void MenuComboBoxList::CreateMenuListItem(QStringList texts)
{
    // Only the first 10 texts are offered, whatever the table could hold.
    for (int i = 0; i < texts.size() && i < kOfferedEntries; ++i)
        CreateActionToMenu(static_cast<short>(i), texts[i]);
}

void MenuComboBoxList::CreateActionToMenu(short value, QString text)
{
    // An empty text takes no slot, but later values still count it: "A", "", "C" fill slots 0 and
    // 1 with the values 0 and 2.
    if (text.isEmpty())
        return;
    if (lastEntry + 1 >= kTableSize) {
        qWarning() << "menu list is full; entry" << text << "is not offered";
        return;
    }
    auto *action = new QAction(text, this);
    ++lastEntry;
    entries[lastEntry] = {action, value};
    listMenu->addAction(action);
}

void MenuComboBoxList::SetCheckedItem(QString text)
{
    // Only the first match is ticked; a title that is not an entry leaves the menu without a tick.
    for (int i = 0; i <= lastEntry; ++i) {
        if (entries[i].action->text() == text) {
            entries[i].action->setCheckable(true);
            entries[i].action->setChecked(true);
            return;
        }
    }
}

void MenuComboBoxList::OnActionKeyStoke(QAction *action)
{
    // Found by the action itself, so that two entries with one text each
    // report their own position.
    for (int i = 0; i <= lastEntry; ++i) {
        if (entries[i].action == action) {
            emit MenuSelected(action->text(), entries[i].value);
            return;
        }
    }
}

MenuCombox::MenuCombox(QWidget *parent)
    : QComboBox(parent)
{
    // Qt knows the state as ":enabled"; a rule for ":enable" is dropped whole.
    setStyleSheet(QStringLiteral("QComboBox:enabled{font-size: 14px;font-weight: bold;color: #3B3B3C;}"));
}

MenuCombox::~MenuCombox() = default;

void MenuCombox::addMenuItem(const QString &text)
{
    entries.append(text);
    addItem(text);
}

void MenuCombox::setTitleText(QString text)
{
    // Adding the first row or changing the current one would emit index signals; listeners should
    // not see a title as a choice.
    const QSignalBlocker blocker(this);
    addItem(text);
    setCurrentText(text);
}

void MenuCombox::ClearMenuItem()
{
    entries.clear();
    clear();
}

void MenuCombox::setMenuCoordinateOffset(int x, int y)
{
    offsetX = x;
    offsetY = y;
}

void MenuCombox::setCurIndex(int index)
{
    if (index < 0 || index >= entries.size())
        return;
    // Selects by text, since rows and entries can differ once a title is added; of two equal texts
    // the first row is chosen.
    setCurrentText(entries[index]);
    emit MenuComboxActiveItem(index);
}

void MenuCombox::MenuSelectedAction(QString, int index)
{
    // The index is a position in the entries, so it fits the rows only while titles come after
    // them.
    setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt keeps for choices by the user.
    emit activated(index);
    emit MenuComboxActiveItem(index);
}

void MenuCombox::mousePressEvent(QMouseEvent *)
{
    MenuComboBoxList list;
    list.CreateMenuListItem(entries);
    list.menu()->setMinimumWidth(qMax(200, width()));
    list.SetCheckedItem(currentText());
    // With both offsets 0 the menu's top left corner meets the bottom left corner of the box.
    const QPoint at = mapToGlobal(QPoint(0, 0)) + QPoint(offsetX, height() + offsetY);
    connect(&list, &MenuComboBoxList::MenuSelected, this, &MenuCombox::MenuSelectedAction, Qt::DirectConnection);
    // Blocks until the menu closes. The list lives on the stack, so the choice has to be
    // delivered, by the direct connection, before this function returns.
    list.menu()->exec(at);
}

} // namespace quill
