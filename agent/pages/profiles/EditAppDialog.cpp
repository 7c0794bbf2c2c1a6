#include "agent/pages/profiles/EditAppDialog.h"

namespace quill {

EditAppDialog::EditAppDialog(QWidget *parent) : PentabletDialog(parent)
{
    setObjectName(QStringLiteral("EditAppDialog"));
}

void EditAppDialog::SetDisplayName(QString defaultName, QString name, QString notes)
{
    m_default = defaultName;
    m_name = name;
    m_notes = notes;
}

void EditAppDialog::confirm(const QString &name, const QString &notes)
{
    m_name = name;
    m_notes = notes;
    emit EditApplicationNameNotes(name, notes);
    accept();
}

} // namespace quill
