#pragma once
// The settings window's state for the application strip: the selected
// application and the dialog that edits its name and notes.

#include <QPointer>
#include <QString>

namespace quill {
class EditAppDialog;
}

namespace quill::pages {

struct AppsArea
{
    int m_nSelectedApp = 1;
    QString m_strSelectedAppPath;
    QPointer<EditAppDialog> m_pEditAppDialog;
};

} // namespace quill::pages
