/*
 * Defines the state the guide's classes share, and looks up interface texts with the English
 * wording as fallback for missing or empty entries.
 */
#include "guide/GlobalData.h"

#include "agent/store/GlobalData.h"

#include <QSettings>

namespace quill::guide {

CTablet *CGlobalData::TabletArray[kGuideSlots] = {};
QRect CGlobalData::ScreenArray[kScreenEntries];
int CGlobalData::ScreenNum = 0;
QSettings *CGlobalData::Language_Config = nullptr;
// Bound to the agent's own list, so changes made through either name show in both.
QStringList &CGlobalData::g_Applist = quill::CGlobalData::g_Applist;
QRecursiveMutex CGlobalData::XMLMutex;
bool CGlobalData::WriteSettings = true;

QString CGlobalData::Text(const QString &key, const QString &english)
{
    if (!Language_Config)
        return english;
    const QString value = Language_Config->value(key).toString();
    return value.isEmpty() ? english : value;
}

} // namespace quill::guide
