#pragma once
// An application's display name and notes. For now it holds them; its form
// comes with the application profiles.

#include "agent/widgets/PentabletDialog.h"

namespace quill {

class EditAppDialog : public PentabletDialog
{
    Q_OBJECT
public:
    explicit EditAppDialog(QWidget *parent);

    void SetDisplayName(QString defaultName, QString name, QString notes);
    // Confirms the shown name and notes.
    void confirm(const QString &name, const QString &notes);
    QString defaultName() const { return m_default; }
    QString displayName() const { return m_name; }
    QString notes() const { return m_notes; }

signals:
    void EditApplicationNameNotes(QString name, QString notes);

private:
    QString m_default;
    QString m_name;
    QString m_notes;
};

} // namespace quill
