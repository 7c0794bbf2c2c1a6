#pragma once
// The application picker: which application to add and which profile it
// starts from. For now it holds the choice; its list and form come with the
// application profiles.

#include "agent/widgets/PentabletDialog.h"

#include <QStringList>

namespace quill {

class DialogEnumProcess : public PentabletDialog
{
    Q_OBJECT
public:
    explicit DialogEnumProcess(QWidget *parent);

    void setAppList(const QStringList &listed) { m_listed = listed; }
    // 1 the application's default settings, 2 the settings for all other
    // applications, 3 a copy of the application `from` names.
    int GetAppCopyOption(QString &from) const;
    QString GetProcessPath() const { return m_path; }

    void setChoice(const QString &path, int option, const QString &from = QString());
    const QStringList &appList() const { return m_listed; }

private:
    QStringList m_listed;
    QString m_path;
    QString m_from;
    int m_option = 1;
};

} // namespace quill
