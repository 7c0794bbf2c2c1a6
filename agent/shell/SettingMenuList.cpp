/*
 * Builds a popup menu of fixed actions and reports the chosen one by index. The constructor
 * creates the actions in Entry order and then connects the menu's triggered signal. exec() blocks
 * while the menu is open; a choice reaches OnActionKeyStoke, which finds the action's place in
 * m_actions and emits MenuSelected.
 */
#include "agent/shell/SettingMenuList.h"
#include "agent/widgets/TranslucentWindow.h"

#include "agent/widgets/LanguageText.h"

#include <QListView>
#include <QMenu>

namespace quill {

SettingMenuList::SettingMenuList(QWidget *parent) : QWidget(parent)
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    useTranslucencyCutToPaint(this);
    m_list = new QListView(this);
    m_menu = new QMenu(m_list);
    m_menu->setObjectName(QStringLiteral("SettingMenu"));
    m_menu->setMinimumWidth(211);
    CreateConfiguration();
    connect(m_menu, &QMenu::triggered, this, &SettingMenuList::OnActionKeyStoke);
}

void SettingMenuList::CreateConfiguration()
{
    // Has to stay in the order of Entry: the index picks the text, the action and the translation
    // key. Keys count from 1, so Export, index 1, uses "SettingMenu.2".
    static const char *const english[EntryCount] = {"Delete Selected Application", "Export User Settings",
                                                     "Import User Settings",        "Reset All to Default",
                                                     "Pair Device to Dongle",       "Diagnostics"};
    for (int i = 0; i < EntryCount; ++i) {
        m_actions[i] = new QAction(
            languageText(QStringLiteral("SettingMenu.%1").arg(i + 1), QString::fromLatin1(english[i])), m_menu);
        m_actions[i]->setData(i);
    }
    m_menu->addAction(m_actions[DeleteApp]);
    m_menu->addSeparator();
    m_menu->addAction(m_actions[Export]);
    m_menu->addAction(m_actions[Import]);
    m_menu->addSeparator();
    m_menu->addAction(m_actions[ResetAll]);
    m_menu->addSeparator();
    m_menu->addAction(m_actions[Pair]);
    m_menu->addSeparator();
    m_menu->addAction(m_actions[Diagnostics]);
}

void SettingMenuList::DisableRemoveAppaction(bool disable)
{
    if (disable)
        m_actions[DeleteApp]->setEnabled(false);
}

void SettingMenuList::RemoveAppaction(bool remove)
{
    // The action only leaves the menu. m_menu still owns it as its parent, so action(DeleteApp)
    // stays valid.
    if (remove)
        m_menu->removeAction(m_actions[DeleteApp]);
}

void SettingMenuList::exec(const QPoint &at)
{
    m_menu->exec(at);
}

void SettingMenuList::OnActionKeyStoke(QAction *action)
{
    // Two entries can share a translation: the entry's own index decides.
    for (int i = 0; i < EntryCount; ++i) {
        if (m_actions[i] == action) {
            emit MenuSelected(action->text(), i);
            return;
        }
    }
}

} // namespace quill
