/*
 * Builds pop-up menus from numbered entries and turns a triggered action back into its id. The
 * derived constructors fill the menu through addEntry, which puts each action in the menu and in
 * m_entries; QMenu::triggered then leads to OnActionKeyStoke, which looks the action up there and
 * emits MenuSelected. The table is the only link from action to id, so an action added to the menu
 * directly is not reported.
 */
#include "DialPopupMenus.h"
#include "agent/widgets/TranslucentWindow.h"

#include "agent/widgets/LanguageText.h"

#include <QAction>
#include <QListView>
#include <QMenu>

namespace quill {

DialPopupMenu::DialPopupMenu(QWidget *parent, int capacity, int minimumWidth, const QString &menuName,
                             const QString &keyPrefix)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), m_nCapacity(capacity), m_strKeyPrefix(keyPrefix)
{
    useTranslucencyCutToPaint(this);
    m_pListView = new QListView(this);
    // The menu belongs to the list view and that to this widget, so deleting this object also
    // destroys the menu.
    m_pMenu = new QMenu(m_pListView);
    m_pMenu->setMinimumWidth(minimumWidth);
    m_pMenu->setObjectName(menuName);
    connect(m_pMenu, &QMenu::triggered, this, &DialPopupMenu::OnActionKeyStoke);
}

QAction *DialPopupMenu::addEntry(int16_t id, QString text, QMenu *target)
{
    // Entries of submenus take up this room too; separators and submenu titles do not.
    if (int(m_entries.size()) >= m_nCapacity)
        return nullptr;
    if (text.isEmpty())
        text = languageText(m_strKeyPrefix + QString::number(id));
    // The action belongs to this object, not to the menu, so taking it off the menu does not
    // delete it and the pointer in m_entries stays valid.
    auto *action = new QAction(text, this);
    m_entries.push_back({action, id});
    (target ? target : m_pMenu)->addAction(action);
    return action;
}

QMenu *DialPopupMenu::addSubmenu(const QString &title, int minimumWidth)
{
    // A child of the menu: its entries' triggers reach the menu's own
    // triggered() too, also when an action is triggered without the pointer.
    QMenu *submenu = m_pMenu->addMenu(title);
    submenu->setObjectName(m_pMenu->objectName());
    if (minimumWidth > 0)
        submenu->setMinimumWidth(minimumWidth);
    return submenu;
}

void DialPopupMenu::OnActionKeyStoke(QAction *action)
{
    for (const Entry &entry : m_entries) {
        if (entry.action == action) {
            emit MenuSelected(action->text(), entry.id);
            return;
        }
    }
}

// Read from the menu, not from the table: removed entries are missing, and a submenu shows as its
// title without its entries.
QStringList DialPopupMenu::shownTexts() const
{
    QStringList texts;
    for (QAction *action : m_pMenu->actions())
        texts << (action->isSeparator() ? QString() : action->text());
    return texts;
}

QAction *DialPopupMenu::actionFor(int16_t id) const
{
    for (const Entry &entry : m_entries)
        if (entry.id == id)
            return entry.action;
    return nullptr;
}

// ---- Function menu ----------------------------------------------------------------

ZoomComboList::ZoomComboList(QWidget *parent)
    : DialPopupMenu(parent, 6, 232, QStringLiteral("ZoomComboListMenu"), QStringLiteral("RemoteRing."))
{
    // The order here is the order in the menu. The id also picks the text: id 4 looks up
    // RemoteRing.4.
    static const struct
    {
        short id;
        const char *english;
    } entries[] = {{2, "Zoom"}, {1, "Scroll"}, {3, "Rotate"}, {4, "Keystroke..."}, {5, "Disable"}};
    for (const auto &e : entries)
        CreateActionToMenu(e.id, languageText(QStringLiteral("RemoteRing.%1").arg(e.id), QString::fromLatin1(e.english)));
    menu()->addSeparator();
    CreateActionToMenu(6, languageText(QStringLiteral("RemoteRing.6"), QStringLiteral("Reset to Default")));
}

void ZoomComboList::CreateActionToMenu(short id, QString text)
{
    addEntry(id, text);
}

// ---- Options menu -----------------------------------------------------------------

DialClickSeqSettiOptionMenuList::DialClickSeqSettiOptionMenuList(QString name, QWidget *parent)
    : DialPopupMenu(parent, 5, 231, QStringLiteral("RemoteCustomizeMenu"), QStringLiteral("RemoteOptionMenu.")),
      m_strName(name)
{
    const QString rename = languageText(QStringLiteral("RemoteOptionMenu.11"), QStringLiteral("Rename"));
    CreateActionToMenu(11, rename + QStringLiteral(" \"") + m_strName + QLatin1Char('"'));
    CreateActionToMenu(3, languageText(QStringLiteral("RemoteOptionMenu.3"), QStringLiteral("Disable")));
    menu()->addSeparator();
    CreateActionToMenu(5, languageText(QStringLiteral("RemoteOptionMenu.5"), QStringLiteral("Enable")));
    menu()->addSeparator();
    CreateActionToMenu(10, languageText(QStringLiteral("RemoteOptionMenu.10"), QStringLiteral("Reset All Sets to Defaults")));
}

void DialClickSeqSettiOptionMenuList::CreateActionToMenu(short id, QString text)
{
    addEntry(id, text);
}

// True gives 1 x 2 + 3 = 5, the Enable entry; false gives 3, Disable. Nothing puts an entry back,
// so calling this with both states on one menu removes both.
void DialClickSeqSettiOptionMenuList::SetCurrerntTabState(bool enabled)
{
    if (QAction *action = actionFor(int16_t(enabled * 2 + 3)))
        menu()->removeAction(action);
}

} // namespace quill
