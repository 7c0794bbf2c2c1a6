/*
 * Shows a list of texts as checkable menu rows and reports the chosen one with its row number.
 * setContextString fills the menu and the parallel entry table, which must come before
 * CheckSelected; a triggered action is looked up in that table and passed on through MenuSelected.
 */
#include "agent/pages/profiles/ExportComAppList.h"
#include "agent/widgets/TranslucentWindow.h"

#include <QAction>
#include <QListView>
#include <QMenu>

namespace quill {

ExportComAppList::ExportComAppList(QWidget *parent) : QWidget(parent)
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    useTranslucencyCutToPaint(this);
    m_pView = new QListView(this);
    m_pMenu = new QMenu(m_pView);
    m_pMenu->setObjectName(QStringLiteral("ExportComAppListMenu"));
    m_pMenu->setMinimumWidth(277);
    connect(m_pMenu, &QMenu::triggered, this, &ExportComAppList::OnActionKeyStoke);
}

ExportComAppList::~ExportComAppList() = default;

void ExportComAppList::setContextString(const QStringList &texts)
{
    m_iLastIndex = -1;
    // The first empty text ends the list, and later ones are not added. As no row is skipped,
    // entry i holds row i, which CheckSelected relies on.
    for (int i = 0; i < texts.size() && i < kMaxRows; ++i) {
        if (!CreateActionToMenu(short(i), texts.at(i)))
            break;
    }
}

bool ExportComAppList::CreateActionToMenu(short row, QString text)
{
    if (text.isEmpty() || m_iLastIndex + 1 >= kMaxRows)
        return false;
    auto *action = new QAction(text, m_pMenu);
    action->setCheckable(true);
    ++m_iLastIndex;
    m_entries[m_iLastIndex] = {action, row};
    m_pMenu->addAction(action);
    return true;
}

void ExportComAppList::OnActionKeyStoke(QAction *action)
{
    // The entry of this very action: two rows may show the same text.
    for (int i = 0; i <= m_iLastIndex; ++i) {
        if (m_entries[i].action == action) {
            emit MenuSelected(action->text(), m_entries[i].row);
            return;
        }
    }
}

void ExportComAppList::CheckSelected(int row)
{
    // Before the list is filled m_iLastIndex is -1, so no row passes and no null action is
    // touched.
    if (row >= 0 && row <= m_iLastIndex)
        m_entries[row].action->setChecked(true);
}

} // namespace quill
