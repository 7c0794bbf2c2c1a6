/*
 * Two string helpers without state: one separates a display name from the file name behind it, the
 * other replaces characters unfit for a file name.
 */
#include "agent/pages/profiles/SettingsTransfer.h"

namespace quill {

void SplitCreatedInName(const QString &createdIn, const QString &appName, QString &appRename, QString &appTureName)
{
    appRename.clear();
    const int dot = createdIn.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || createdIn.left(dot) == appName) {
        appTureName = createdIn;
        return;
    }
    // For "Draw(draw.exe)" and appName "Draw", mid(5) gives "draw.exe)" and the cut at the last
    // parenthesis leaves "draw.exe".
    appTureName = createdIn.mid(appName.size() + 1);
    const int close = appTureName.lastIndexOf(QLatin1Char(')'));
    if (close > 0)
        appTureName.truncate(close);
    appRename = appName;
}

QString SafeFileName(const QString &name)
{
    QString safe = name;
    for (QChar &c : safe) {
        if (c == QLatin1Char('/') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    return safe;
}

} // namespace quill
