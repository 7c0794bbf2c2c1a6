/*
 * Builds a one-entry menu and turns the triggered action back into the entry's kind. The action is
 * matched by its text alone, so entries need distinct texts.
 */
#include "agent/pages/devices/HomeItemCustomizeMunulist.h"
#include "agent/widgets/TranslucentWindow.h"

#include "agent/store/GlobalData.h"

#include <QListView>
#include <QMenu>

namespace quill {

namespace {
// HomePenInfoWidget.cpp compares the reported kind with its own constant of this name, so the two
// values must stay equal.
constexpr int kRenameEntry = 1;
constexpr int kMenuMinimumWidth = 158;
} // namespace

HomeItemCustomizeMunulist::HomeItemCustomizeMunulist(QWidget *parent)
    : QWidget(parent)
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    useTranslucencyCutToPaint(this);
    m_pView = new QListView(this);
    // The menu belongs to the view and the view to this widget, so destroying this object deletes
    // the menu too.
    m_pMenu = new QMenu(m_pView);
    m_pMenu->setObjectName(QStringLiteral("HomeCustomizeMenu"));
    m_pMenu->setMinimumWidth(kMenuMinimumWidth);
    QString text = CGlobalData::LanguageText(QStringLiteral("EditDeviceName.title"));
    if (text.isEmpty())
        text = QStringLiteral("Edit Device Name");
    m_entries.append({text, kRenameEntry});
    for (const Entry &entry : m_entries)
        m_pMenu->addAction(entry.text);
    connect(m_pMenu, &QMenu::triggered, this, &HomeItemCustomizeMunulist::OnActionKeyStoke);
}

void HomeItemCustomizeMunulist::OnActionKeyStoke(QAction *action)
{
    if (!action)
        return;
    for (const Entry &entry : m_entries) {
        if (entry.text == action->text()) {
            emit MenuSelected(entry.text, entry.kind);
            return;
        }
    }
}

} // namespace quill
