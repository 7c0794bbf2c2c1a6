#include "agent/pages/profiles/DialogEnumProcess.h"

namespace quill {

DialogEnumProcess::DialogEnumProcess(QWidget *parent) : PentabletDialog(parent)
{
    setObjectName(QStringLiteral("DialogEnumProcess"));
}

int DialogEnumProcess::GetAppCopyOption(QString &from) const
{
    from = m_from;
    return m_option;
}

void DialogEnumProcess::setChoice(const QString &path, int option, const QString &from)
{
    m_path = path;
    m_option = option;
    m_from = from;
}

} // namespace quill
