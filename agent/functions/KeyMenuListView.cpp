/*
 * Builds the menu tree of assignable functions for one mode and reports the user's choice as a
 * function id with its group. CreateMenuList fills the top level and then the submenus, and the
 * actions it creates go into one table, m_entries, which later look-ups by id or by action scan.
 * SetIsTskFlag has to come before that build, because the flag is read while the tablet submenu is
 * filled. A click comes back through OnActionKeyStoke as MenuSelected.
 */
#include "KeyMenuListView.h"
#include "agent/widgets/TranslucentWindow.h"

#include "agent/store/AssignmentData.h"
#include "agent/store/GlobalData.h"

#include <QAction>
#include <QIcon>
#include <QListView>
#include <QMenu>

namespace quill {

namespace {

// A missing language file or key gives an empty text.
QString actionText(int id)
{
    return assignment::functionText(id);
}

} // namespace

KeyMenuListView::KeyMenuListView(QWidget *parent) : QWidget(parent)
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    useTranslucencyCutToPaint(this);
    m_pView = new QListView(this);
    m_pMenu = new QMenu(m_pView);
    m_pMenu->setMinimumWidth(234);
    m_pMenu->setObjectName(QStringLiteral("KeyMenu"));
}

QMenu *KeyMenuListView::makeSubmenu(int titleId)
{
    // addMenu does not take ownership of a submenu, so this widget is its parent and deletes it.
    auto *sub = new QMenu(this);
    sub->setObjectName(QStringLiteral("KeyMenu"));
    sub->setTitle(actionText(titleId));
    return sub;
}

// Appends an entry at m_nLast + 1; an empty text is replaced by the one looked up for the id. The
// menu is stored so that CheckSelected can tell top-level entries from those in a submenu.
void KeyMenuListView::CreateActionToMenu(short group, short id, const QString &text, QMenu *menu)
{
    if (m_nLast + 1 >= kEntries)
        return; // no mode comes near; a full table takes nothing more
    Entry &entry = m_entries[size_t(++m_nLast)];
    entry.action = new QAction(text.isEmpty() ? actionText(id) : text, this);
    entry.action->setCheckable(true);
    entry.id = id;
    entry.group = group;
    entry.menu = menu;
    menu->addAction(entry.action);
}

// Call it once per object: a second call would append to the same table and connect the signal
// again. CreateFirstClassMenu has to run first, since it creates the submenus the other four fill.
void KeyMenuListView::CreateMenuList(int mode)
{
    m_nMode = mode;
    CreateFirstClassMenu();
    CreateMouseClicksMenu();
    CreateTabletMenu();
    CreateNavigationMenu();
    CreateApplicationsMenu();
    // QMenu also emits triggered for actions chosen in its submenus, so one connection covers the
    // whole tree.
    connect(m_pMenu, &QMenu::triggered, this, &KeyMenuListView::OnActionKeyStoke);
}

void KeyMenuListView::CreateFirstClassMenu()
{
    const int m = m_nMode;
    auto addMouse = [this] {
        m_pMouseMenu = makeSubmenu(1);
        if (m_pMouseMenu->title().isEmpty())
            m_pMouseMenu->setTitle(QStringLiteral("Mouse Clicks"));
        m_pMenu->addMenu(m_pMouseMenu);
    };
    if (m == 0 || m == 1 || m == 2 || m == 4 || m == 5)
        addMouse();
    CreateActionToMenu(2, 2, QString(), m_pMenu);
    // The index of id 2, the fallback of CheckSelected. A submenu takes no table slot, so this is
    // 0 even when the mouse submenu was added before it.
    m_nDefault = m_nLast;
    CreateActionToMenu(3, 3, QString(), m_pMenu);
    if (m < 7 || m == 8) {
        m_pTabletMenu = makeSubmenu(4);
        m_pMenu->addMenu(m_pTabletMenu);
    }
    m_pNavigationMenu = makeSubmenu(5);
    m_pMenu->addMenu(m_pNavigationMenu);
    m_pApplicationsMenu = makeSubmenu(6);
    m_pMenu->addMenu(m_pApplicationsMenu);
    // Modes 6 and 7 get no mouse submenu at all; the pointer stays null and CreateMouseClicksMenu
    // returns early.
    if (m == 3 || m == 8)
        addMouse();
    CreateActionToMenu(7, 7, QString(), m_pMenu);
    CreateActionToMenu(9, 9, QString(), m_pMenu);
    m_pMenu->addSeparator();
    CreateActionToMenu(10, 10, QString(), m_pMenu);
}

void KeyMenuListView::CreateMouseClicksMenu()
{
    if (!m_pMouseMenu)
        return;
    for (short id : {101, 102, 103, 104, 105})
        CreateActionToMenu(1, id, QString(), m_pMouseMenu);
}

void KeyMenuListView::CreateTabletMenu()
{
    if (!m_pTabletMenu)
        return;
    const int m = m_nMode;
    const bool always = m == 0 || m == 4 || m == 8;
    // The flag adds 409, 412 and 413 in modes 1, 2 and 5, but only 412 and 413 in mode 6. Mode 3
    // gets none of the three.
    const bool flagged = m_bTskFlag && (m == 1 || m == 2 || m == 5);
    CreateActionToMenu(4, 401, QString(), m_pTabletMenu);
    CreateActionToMenu(4, 402, QString(), m_pTabletMenu);
    if (always || flagged)
        CreateActionToMenu(4, 409, QString(), m_pTabletMenu);
    for (short id : {403, 404, 405, 407})
        CreateActionToMenu(4, id, QString(), m_pTabletMenu);
    if (always || flagged || (m_bTskFlag && m == 6)) {
        CreateActionToMenu(4, 412, QString(), m_pTabletMenu);
        CreateActionToMenu(4, 413, QString(), m_pTabletMenu);
    }
}

void KeyMenuListView::CreateNavigationMenu()
{
    const int m = m_nMode;
    if ((m >= 0 && m <= 5) || m == 8) {
        CreateActionToMenu(5, 501, QString(), m_pNavigationMenu);
        CreateActionToMenu(5, 502, QString(), m_pNavigationMenu);
        // Mode 5 trades 517 for 515 and 516, giving it twelve entries here against eleven in the
        // other modes of this branch.
        if (m != 5)
            CreateActionToMenu(5, 517, QString(), m_pNavigationMenu);
        for (short id : {503, 504, 505, 506, 514, 507, 508, 509})
            CreateActionToMenu(5, id, QString(), m_pNavigationMenu);
        if (m == 5) {
            CreateActionToMenu(5, 515, QString(), m_pNavigationMenu);
            CreateActionToMenu(5, 516, QString(), m_pNavigationMenu);
        }
    } else if (m == 6) {
        for (short id : {501, 502, 503, 504, 505, 506, 507, 508, 509, 514})
            CreateActionToMenu(5, id, QString(), m_pNavigationMenu);
    }
}

void KeyMenuListView::CreateApplicationsMenu()
{
    CreateActionToMenu(6, 601, QString(), m_pApplicationsMenu);
    if (m_nMode != 5)
        CreateActionToMenu(6, 607, QString(), m_pApplicationsMenu);
    CreateActionToMenu(6, 608, QString(), m_pApplicationsMenu);
}

const KeyMenuListView::Entry *KeyMenuListView::find(short id) const
{
    for (int i = 0; i <= m_nLast; ++i)
        if (m_entries[size_t(i)].id == id)
            return &m_entries[size_t(i)];
    return nullptr;
}

QAction *KeyMenuListView::actionOf(short id) const
{
    const Entry *entry = find(id);
    return entry ? entry->action : nullptr;
}

void KeyMenuListView::CheckSelected(int id)
{
    const Entry *entry = find(short(id));
    if (!entry) {
        // An id this mode did not create checks the default entry instead. In an empty table
        // m_nLast is -1, below m_nDefault, and nothing is checked.
        if (m_nLast >= m_nDefault && m_entries[size_t(m_nDefault)].action)
            m_entries[size_t(m_nDefault)].action->setChecked(true);
        return;
    }
    entry->action->setChecked(true);
    // A check mark inside a closed submenu is out of sight, so the submenu's own row gets an icon.
    if (entry->menu != m_pMenu)
        entry->menu->setIcon(QIcon(QStringLiteral(":/image/Res/menu_check.png")));
}

QString KeyMenuListView::GetActionString(short id) const
{
    const Entry *entry = find(id);
    return entry ? entry->action->text() : QString();
}

void KeyMenuListView::OnActionKeyStoke(QAction *action)
{
    // The entry is found by its action, so two entries with the same text
    // (or none, without a language file) each report themselves.
    for (int i = 0; i <= m_nLast; ++i) {
        const Entry &entry = m_entries[size_t(i)];
        if (entry.action && entry.action == action) {
            emit MenuSelected(entry.action->text(), entry.group, entry.id);
            return;
        }
    }
}

} // namespace quill
